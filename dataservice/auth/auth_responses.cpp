/*
 * Builds the JSON bodies and HTTP answers the auth endpoints send: user and session objects,
 * access-token claims and errors. auth_json sets the content-type and API-version headers and
 * serialises the body, and auth_error adds the code and message fields and the error-code header
 * on top of it. session_json embeds user_json. user_json and access_token_claims use the same
 * metadata parsing and the same fixed app_metadata, so a user looks alike in a response and in its
 * token.
 */
#include "auth/auth_responses.hpp"

namespace domivel::dataservice::auth {
namespace {

nlohmann::json metadata_object(std::string_view text) {
    // Parsing does not throw. Stored metadata that is unparsable or not an object, such as "[1]",
    // becomes {}, so user_metadata is always an object.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

nlohmann::json app_metadata() {
    return {{"provider", "email"}, {"providers", nlohmann::json::array({"email"})}};
}

void put_optional(nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

}  // namespace

HttpAnswer auth_error(int status, std::string_view code, std::string_view message, nlohmann::json extra) {
    nlohmann::json body = {{"code", code}, {"error_code", code}, {"msg", message}, {"message", message}};
    // Extra keys are copied over the base fields, so an extra named "code" or "msg" would replace
    // them. weak_password uses this to add its reasons.
    for (auto& [key, value] : extra.items()) body[key] = value;
    HttpAnswer answer = auth_json(status, body);
    answer.headers.emplace_back("x-sb-error-code", std::string(code));
    return answer;
}

HttpAnswer auth_json(int status, const nlohmann::json& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    answer.headers.emplace_back("X-Supabase-Api-Version", std::string(api_version));
    // The replace handler turns invalid UTF-8 into replacement characters instead of throwing
    // during dump.
    answer.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer;
}

nlohmann::json user_json(const UserRecord& user) {
    // Confirmation is read only from whether email_confirmed_at is present, and phone_verified is
    // always false.
    const bool confirmed = user.email_confirmed_at.has_value();
    nlohmann::json identity = {
        {"identity_id", user.id},
        {"id", user.id},
        {"user_id", user.id},
        {"identity_data",
         {{"email", user.email}, {"email_verified", confirmed}, {"phone_verified", false}, {"sub", user.id}}},
        {"provider", "email"},
        {"created_at", user.created_at},
        {"updated_at", user.updated_at},
        {"email", user.email},
    };
    put_optional(identity, "last_sign_in_at", user.last_sign_in_at);

    nlohmann::json out = {
        {"id", user.id},
        {"aud", "authenticated"},
        {"role", "authenticated"},
        {"email", user.email},
        {"phone", ""},
        {"app_metadata", app_metadata()},
        {"user_metadata", metadata_object(user.user_metadata)},
        {"identities", nlohmann::json::array({identity})},
        {"created_at", user.created_at},
        {"updated_at", user.updated_at},
        {"is_anonymous", false},
    };
    // confirmed_at mirrors email_confirmed_at. Unset stamps are left out of the object rather than
    // sent as null.
    put_optional(out, "email_confirmed_at", user.email_confirmed_at);
    put_optional(out, "confirmed_at", user.email_confirmed_at);
    put_optional(out, "confirmation_sent_at", user.confirmation_sent_at);
    put_optional(out, "recovery_sent_at", user.recovery_sent_at);
    put_optional(out, "last_sign_in_at", user.last_sign_in_at);
    return out;
}

nlohmann::json session_json(const IssuedSession& session, const UserRecord& user) {
    return {
        {"access_token", session.access_token},
        {"token_type", "bearer"},
        {"expires_in", access_token_lifetime_seconds},
        {"expires_at", session.expires_at},
        {"refresh_token", session.refresh_token},
        {"user", user_json(user)},
    };
}

nlohmann::json access_token_claims(const UserRecord& user, std::string_view session_id,
                                   std::string_view issuer, std::string_view method,
                                   std::int64_t issued_at) {
    // With issued_at 1700000000, exp is 1700003600, the same 3600-second lifetime that
    // session_json reports as expires_in.
    return {
        {"iss", issuer},
        {"sub", user.id},
        {"aud", "authenticated"},
        {"exp", issued_at + access_token_lifetime_seconds},
        {"iat", issued_at},
        {"email", user.email},
        {"phone", ""},
        {"app_metadata", app_metadata()},
        {"user_metadata", metadata_object(user.user_metadata)},
        {"role", "authenticated"},
        {"aal", "aal1"},
        {"amr", nlohmann::json::array({{{"method", method}, {"timestamp", issued_at}}})},
        {"session_id", session_id},
        {"is_anonymous", false},
    };
}

}  // namespace domivel::dataservice::auth
