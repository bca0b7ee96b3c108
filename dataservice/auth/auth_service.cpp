/*
 * Implements the email-and-password sign-in service. handle routes each auth sub-path and HTTP
 * method to a handler and turns any escaped exception into a 500. Handlers parse and validate the
 * JSON body first, then do their database work inside database_.use, mostly in a single
 * transaction, so token creation, mail records and outbox delivery commit or roll back together.
 * start_session creates a session, its first refresh token and a signed access token.
 * refresh_grant rotates refresh tokens within a session, and check_access_token and bearer_user
 * turn a presented JWT into a caller or an error answer.
 */
#include "auth/auth_service.hpp"

#include "auth/accounts.hpp"
#include "auth/crypto.hpp"
#include "auth/email_address.hpp"
#include "auth/emails.hpp"
#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "auth/redirect.hpp"
#include "server/credentials.hpp"
#include "server/url.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace domivel::dataservice::auth {
namespace {

using json = nlohmann::json;

// A password may be at most 1024 bytes. sign_in_failures_ is built with 10 failures per 5-minute
// window. Recovery links last an hour and confirmation links a day. A second link of one purpose
// within 60 seconds is refused or skipped. revoked_token_memory sets the cutoff, now minus seven
// days, passed to forget_revoked_refresh_tokens.
constexpr std::size_t maximum_password_bytes = 1024;
constexpr std::size_t sign_in_failures_allowed = 10;
constexpr std::chrono::seconds sign_in_failure_window{5 * 60};
constexpr std::chrono::seconds recovery_lifetime{3600};
constexpr std::chrono::seconds confirmation_lifetime{24 * 3600};
constexpr std::int64_t seconds_between_emails = 60;
constexpr std::chrono::hours revoked_token_memory{7 * 24};

const char* const invalid_link_message = "Email link is invalid or has expired";

HttpAnswer method_not_allowed() {
    return auth_error(405, "method_not_allowed", "Method not allowed for this endpoint");
}

HttpAnswer unexpected_failure() {
    return auth_error(500, "unexpected_failure", "Unexpected failure, please try again");
}

HttpAnswer invalid_credentials() {
    return auth_error(400, "invalid_credentials", "Invalid login credentials");
}

// The extra object adds weak_password.reasons ["length"] next to the standard error fields.
HttpAnswer weak_password() {
    return auth_error(422, "weak_password", "Password should be at least 6 characters.",
                      {{"weak_password", {{"reasons", json::array({"length"})}}}});
}

// The JSON object of a request body; an empty body counts as {}.
std::variant<json, HttpAnswer> body_object(const HttpRequest& request) {
    // A body of only whitespace takes the same path as an empty one. Parsing runs with exceptions
    // off, so malformed JSON shows up as a discarded value rather than a throw.
    const auto first = std::find_if_not(request.body.begin(), request.body.end(),
                                        [](unsigned char c) { return std::isspace(c); });
    if (first == request.body.end()) return json::object();
    auto parsed = json::parse(request.body, nullptr, false);
    if (parsed.is_discarded()) {
        return auth_error(400, "bad_json", "Could not parse request body as JSON");
    }
    if (!parsed.is_object()) return auth_error(400, "bad_json", "Request body must be a JSON object");
    return parsed;
}

// Returns nullopt both when the field is missing and when it is not a string, so {"email":5} reads
// like an absent email.
std::optional<std::string> string_field(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Checks a new password; nullopt when it is acceptable.
std::optional<HttpAnswer> password_problem(std::string_view password) {
    // The minimum uses password_length against minimum_password_length, while the maximum counts
    // raw bytes. The minimum is checked first, so a too-short text always gets weak_password.
    if (password_length(password) < minimum_password_length) return weak_password();
    if (password.size() > maximum_password_bytes) {
        return auth_error(422, "validation_failed", "Password cannot be longer than 1024 bytes");
    }
    return std::nullopt;
}

QueryParams query_params(const HttpRequest& request) {
    // A query string that parse_query rejects is treated as empty, so its parameters fall back to
    // their defaults instead of failing the request.
    return parse_query(request.query).value_or(QueryParams{});
}

std::string without_fragment(std::string url) {
    if (const auto hash = url.find('#'); hash != std::string::npos) url.resize(hash);
    return url;
}

HttpAnswer see_other(std::string location) {
    HttpAnswer answer;
    // 303 sends the browser on to the Location with a GET.
    answer.status = 303;
    answer.headers.emplace_back("Location", std::move(location));
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.headers.emplace_back("Referrer-Policy", "no-referrer");
    return answer;
}

std::string session_fragment(const IssuedSession& session, std::string_view type) {
    // Produces
    // access_token=...&expires_at=1700003600&expires_in=3600&refresh_token=...&token_type=bearer&type=signup.
    // The tokens and the type are form-encoded because they may hold reserved characters.
    return "access_token=" + form_encode(session.access_token) +
           "&expires_at=" + std::to_string(session.expires_at) +
           "&expires_in=" + std::to_string(access_token_lifetime_seconds) +
           "&refresh_token=" + form_encode(session.refresh_token) + "&token_type=bearer&type=" +
           form_encode(type);
}

std::string error_fragment(std::string_view error, std::string_view code, std::string_view description) {
    return "error=" + form_encode(error) + "&error_code=" + form_encode(code) +
           "&error_description=" + form_encode(description);
}

std::optional<LinkPurpose> purpose_of(std::string_view type) {
    // Both "signup" and "email" mean confirmation. Any other type, including an empty one, yields
    // nullopt and the request is rejected.
    if (type == "recovery") return LinkPurpose::recovery;
    if (type == "signup" || type == "email") return LinkPurpose::confirmation;
    return std::nullopt;
}

// An answer for a duplicate sign-up while confirmation is on: it looks like a fresh sign-up,
// so the endpoint does not reveal which addresses have accounts.
json obfuscated_user(std::string_view email, TimePoint now) {
    // A new random id, empty identities and every stamp set to now, so nothing from the stored
    // account appears except the address the caller sent.
    const std::string stamp = iso_timestamp(now);
    return {{"id", random_uuid()},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", email},
            {"phone", ""},
            {"confirmation_sent_at", stamp},
            {"app_metadata", {{"provider", "email"}, {"providers", json::array({"email"})}}},
            {"user_metadata", json::object()},
            {"identities", json::array()},
            {"created_at", stamp},
            {"updated_at", stamp},
            {"is_anonymous", false}};
}

// Seconds since the latest link of `purpose` was sent to the user, if any.
std::optional<std::int64_t> seconds_since_last_link(db::Database& db, std::string_view user_id,
                                                    std::string_view purpose, std::int64_t lifetime,
                                                    TimePoint now) {
    // The send time is recovered from the newest expiry, because every link of one purpose is
    // created with the same lifetime: sent = expires_at - lifetime. With lifetime 86400,
    // max(expires_at) 1700086400 and now 1700000030, the result is 1700000030 - 1700000000 = 30
    // seconds.
    auto statement = db.prepare(
        "SELECT max(expires_at) FROM auth_one_time_tokens WHERE user_id = ?1 AND purpose = ?2");
    statement.bind(1, user_id);
    statement.bind(2, purpose);
    // max() over no rows still yields one row holding NULL, so a user never sent such a link gets
    // nullopt.
    if (!statement.step() || statement.column_is_null(0)) return std::nullopt;
    return unix_seconds(now) - (statement.column_int64(0) - lifetime);
}

}  // namespace

// dummy_hash_ hashes a random throwaway password once, so password_grant has something to verify
// against even for unknown emails.
AuthService::AuthService(SharedDatabase& database, const Settings& settings, std::uint16_t port, Clock clock)
    : database_(database),
      settings_(settings),
      port_(port),
      clock_(std::move(clock)),
      outbox_(settings.data_dir / "outbox"),
      sign_in_failures_(sign_in_failures_allowed, sign_in_failure_window),
      dummy_hash_(hash_password(random_token(16))) {}

HttpAnswer AuthService::handle(const HttpRequest& request, std::string_view route) {
    const std::string& method = request.method;
    // Each route accepts only its listed methods and answers 405 otherwise, and unknown routes get
    // 404. An exception from any handler is logged with its route and becomes a 500
    // unexpected_failure.
    try {
        if (route == "signup") return method == "POST" ? signup(request) : method_not_allowed();
        if (route == "token") return method == "POST" ? token(request) : method_not_allowed();
        if (route == "logout") return method == "POST" ? logout(request) : method_not_allowed();
        if (route == "user") {
            if (method == "GET") return get_user(request);
            if (method == "PUT") return update_user(request);
            return method_not_allowed();
        }
        if (route == "recover") return method == "POST" ? recover(request) : method_not_allowed();
        if (route == "verify") {
            if (method == "GET") return follow_link(request);
            if (method == "POST") return verify_post(request);
            return method_not_allowed();
        }
        if (route == "settings") return method == "GET" ? settings_answer() : method_not_allowed();
        return auth_error(404, "not_found", "Not found");
    } catch (const std::exception& error) {
        std::cerr << "auth: " << route << " failed: " << error.what() << "\n";
        return unexpected_failure();
    }
}

std::string AuthService::access_token(const UserRecord& user, std::string_view session_id,
                                      std::string_view method, TimePoint now) const {
    // The issuer is the service address for this port plus /auth/v1, and the signature uses the
    // configured JWT secret.
    return sign_jwt(access_token_claims(user, session_id, service_address(port_) + "/auth/v1", method,
                                        unix_seconds(now)),
                    settings_.jwt_secret);
}

std::pair<IssuedSession, UserRecord> AuthService::start_session(db::Database& db, const UserRecord& user,
                                                                std::string_view method, TimePoint now) {
    // The session row must exist before its first refresh token, issued with no parent, because
    // the token table references it. The sign-in is recorded before the user is re-read, so the
    // returned record and token claims reflect what record_sign_in wrote. If the re-read finds
    // nothing, the passed user is used.
    const std::string session_id = create_session(db, user.id, now);
    IssuedSession session;
    session.refresh_token = issue_refresh_token(db, session_id, user.id, std::nullopt, now);
    record_sign_in(db, user.id, now);
    UserRecord stored = find_user_by_id(db, user.id).value_or(user);
    session.access_token = access_token(stored, session_id, method, now);
    // Built from the same now as the exp claim, so 1700000000 gives 1700003600 in both places.
    session.expires_at = unix_seconds(now) + access_token_lifetime_seconds;
    return {std::move(session), std::move(stored)};
}

std::string AuthService::link(std::string_view token, std::string_view type, std::string_view redirect) const {
    // Points back to this service's GET verify route with the raw token, its type and the chosen
    // redirect, each form-encoded.
    return service_address(port_) + "/auth/v1/verify?token=" + form_encode(token) + "&type=" +
           form_encode(type) + "&redirect_to=" + form_encode(redirect);
}

std::string AuthService::redirect_target(const HttpRequest& request) const {
    // redirect_to is read from the query string. An empty string is passed when it is absent, and
    // safe_redirect decides what that or any other value becomes.
    const auto requested = query_value(query_params(request), "redirect_to");
    return safe_redirect(requested.value_or(""), port_);
}

HttpAnswer AuthService::signup(const HttpRequest& request) {
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const json& body = std::get<json>(parsed);

    const auto email_text = string_field(body, "email");
    if (!email_text || email_text->empty()) {
        return auth_error(400, "validation_failed", "To signup, please provide your email");
    }
    // The address is normalised before any lookup or insert, so the lookup and the unique email
    // column see one form per address.
    const auto email = normalise_email(*email_text);
    if (!email) return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
    const auto password = string_field(body, "password");
    if (!password || password->empty()) {
        return auth_error(422, "validation_failed", "Signup requires a valid password");
    }
    if (auto problem = password_problem(*password)) return std::move(*problem);
    // data may be absent or null. Otherwise it must be an object, which becomes the stored
    // user_metadata and may supply a string full_name for the public rows.
    json metadata = json::object();
    if (const auto data = body.find("data"); data != body.end() && !data->is_null()) {
        if (!data->is_object()) return auth_error(400, "validation_failed", "data must be a JSON object");
        metadata = *data;
    }
    std::optional<std::string> full_name;
    if (const auto name = metadata.find("full_name"); name != metadata.end() && name->is_string()) {
        full_name = name->get<std::string>();
    }
    // The redirect, the password hash and the time are all computed before database_.use, so
    // hashing stays outside the database callback.
    const std::string redirect = redirect_target(request);
    const std::string hash = hash_password(*password);
    const TimePoint now = clock_();

    return database_.use([&](db::Database& db) -> HttpAnswer {
        // Existing address: with confirmation off the duplicate is reported. With it on, an
        // unconfirmed account gets a new confirmation link unless one went out under 60 seconds
        // ago. Either way, the caller sees an invented fresh user.
        if (const auto existing = find_user_by_email(db, *email)) {
            if (!settings_.email_confirm) return auth_error(422, "user_already_exists", "User already registered");
            if (!existing->email_confirmed_at) {
                const auto since = seconds_since_last_link(db, existing->id, "confirmation",
                                                           confirmation_lifetime.count(), now);
                // since is nullopt when no link was ever sent. For example, since 45 skips
                // sending, while 60 or more sends a new link.
                if (!since || *since >= seconds_between_emails) {
                    db::Transaction transaction(db);
                    const auto token = create_link_token(db, existing->id, LinkPurpose::confirmation, now,
                                                         confirmation_lifetime);
                    record_mail_sent(db, existing->id, MailKind::confirmation, now);
                    outbox_.deliver(confirmation_email(existing->email, link(token, "signup", redirect)), now);
                    transaction.commit();
                }
            }
            return auth_json(200, obfuscated_user(*email, now));
        }

        // The auth user, its public rows and either its first session or its confirmation link are
        // written in one transaction.
        db::Transaction transaction(db);
        UserRecord user;
        user.id = random_uuid();
        user.email = *email;
        user.encrypted_password = hash;
        user.user_metadata = metadata.dump();
        user.created_at = user.updated_at = iso_timestamp(now);
        // With confirmation off, the account is confirmed at creation and signed straight in. With
        // it on, email_confirmed_at stays empty until a link is used.
        if (!settings_.email_confirm) user.email_confirmed_at = user.created_at;
        insert_user(db, user);
        create_account_rows(db, {user.id, user.email,
                                 full_name ? std::optional<std::string_view>(*full_name) : std::nullopt,
                                 settings_.is_super_admin(user.email)});
        if (!settings_.email_confirm) {
            auto [session, stored] = start_session(db, user, "password", now);
            transaction.commit();
            return auth_json(200, session_json(session, stored));
        }
        const auto token = create_link_token(db, user.id, LinkPurpose::confirmation, now, confirmation_lifetime);
        record_mail_sent(db, user.id, MailKind::confirmation, now);
        outbox_.deliver(confirmation_email(user.email, link(token, "signup", redirect)), now);
        // Re-reading returns the record as the database holds it after the inserts, falling back
        // to the in-memory one if nothing is found.
        const UserRecord stored = find_user_by_id(db, user.id).value_or(user);
        transaction.commit();
        return auth_json(200, user_json(stored));
    });
}

HttpAnswer AuthService::token(const HttpRequest& request) {
    // grant_type comes from the query string, not the body. Any other or missing value is a 400.
    const auto grant = query_value(query_params(request), "grant_type").value_or("");
    if (grant == "password") return password_grant(request);
    if (grant == "refresh_token") return refresh_grant(request);
    return auth_error(400, "unsupported_grant_type",
                      "unsupported_grant_type: only password and refresh_token are supported");
}

HttpAnswer AuthService::password_grant(const HttpRequest& request) {
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const json& body = std::get<json>(parsed);
    const auto email_text = string_field(body, "email");
    if (!email_text || email_text->empty()) {
        return auth_error(400, "validation_failed", "missing email or phone");
    }
    // A missing password counts as empty, so it fails verification like a wrong one instead of
    // getting its own error.
    const auto password = string_field(body, "password").value_or("");
    // The failure counter is keyed by the normalised address, or by the raw text when normalising
    // fails, so texts that normalise alike share one count.
    const std::string key = normalise_email(*email_text).value_or(*email_text);
    const TimePoint now = clock_();
    // A blocked key is refused before the database is read or any password is verified.
    if (sign_in_failures_.is_blocked(key, now)) {
        return auth_error(429, "over_request_rate_limit", "Request rate limit reached");
    }

    const auto stored = database_.use([&](db::Database& db) { return find_user_by_email(db, key); });
    // An unknown address still pays for one verify_password call against dummy_hash_, and it gets
    // the same invalid_credentials answer as a wrong password.
    const bool matches = verify_password(stored ? stored->encrypted_password : dummy_hash_, password);
    if (!stored || !matches) {
        sign_in_failures_.record_failure(key, now);
        return invalid_credentials();
    }
    // The unconfirmed check runs only after the password matched. The failure count is cleared
    // only when the account is also confirmed.
    if (!stored->email_confirmed_at) return auth_error(400, "email_not_confirmed", "Email not confirmed");
    sign_in_failures_.clear(key);

    return database_.use([&](db::Database& db) -> HttpAnswer {
        db::Transaction transaction(db);
        // The user is looked up again inside the transaction, because the first lookup ran in a
        // separate database_.use call and the row may be gone by now.
        const auto user = find_user_by_id(db, stored->id);
        if (!user) return invalid_credentials();
        auto [session, fresh] = start_session(db, *user, "password", now);
        transaction.commit();
        return auth_json(200, session_json(session, fresh));
    });
}

HttpAnswer AuthService::refresh_grant(const HttpRequest& request) {
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const auto presented = string_field(std::get<json>(parsed), "refresh_token").value_or("");
    const auto not_found = [] {
        return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    };
    if (presented.empty()) return not_found();
    const TimePoint now = clock_();

    return database_.use([&](db::Database& db) -> HttpAnswer {
        db::Transaction transaction(db);
        const auto record = find_refresh_token(db, presented);
        if (!record) return not_found();
        if (record->revoked) {
            // A rotated token came back: someone holds a copy. End the whole session.
            delete_session(db, record->session_id);
            transaction.commit();
            return auth_error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        }
        const auto user = find_user_by_id(db, record->user_id);
        if (!user) return not_found();
        // Rotation: the presented token is revoked, forget_revoked_refresh_tokens gets the session
        // and the cutoff now minus seven days, and a child token is issued with the presented
        // token's id as parent. The session is then touched.
        revoke_refresh_token(db, record->id, now);
        forget_revoked_refresh_tokens(db, record->session_id, now - revoked_token_memory);
        IssuedSession session;
        session.refresh_token = issue_refresh_token(db, record->session_id, user->id, record->id, now);
        touch_session(db, record->session_id, now);
        // The new access token always records "password" as the method, whatever method started
        // the session.
        session.access_token = access_token(*user, record->session_id, "password", now);
        session.expires_at = unix_seconds(now) + access_token_lifetime_seconds;
        transaction.commit();
        return auth_json(200, session_json(session, *user));
    });
}

AccessCheck AuthService::check_access_token(std::string_view token) {
    AccessCheck check;
    // verify_jwt checks the token against the shared secret and the current unix time. Its expired
    // and bad_claims results both map to expired, and every other failure maps to malformed.
    const auto verified = verify_jwt(token, settings_.jwt_secret, unix_seconds(clock_()));
    if (!verified) {
        check.detail = verified.detail;
        switch (verified.problem) {
            case JwtProblem::expired:
            case JwtProblem::bad_claims: check.problem = AccessProblem::expired; break;
            default: check.problem = AccessProblem::malformed; break;
        }
        return check;
    }
    const json& claims = verified.claims;
    // A missing or non-string role reads as the empty string, which later fails the authenticated
    // check.
    const auto role = claims.value("role", json()).is_string() ? claims["role"].get<std::string>() : "";
    // service_role and anon tokens return at once, with no user, no session id and no database
    // lookup.
    if (role == "service_role") {
        check.caller.role = Caller::Role::service_role;
        return check;
    }
    if (role == "anon") {
        check.caller.role = Caller::Role::anon;
        return check;
    }
    const auto text_claim = [&](const char* name) {
        const auto it = claims.find(name);
        return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string{};
    };
    const std::string sub = text_claim("sub");
    const std::string session_id = text_claim("session_id");
    // Any other role also lands here. An authenticated token needs a non-empty sub and session_id
    // and some exp claim.
    if (role != "authenticated" || sub.empty() || session_id.empty() || !claims.contains("exp")) {
        check.problem = AccessProblem::bad_claims;
        check.detail = "invalid claim: missing sub, session_id, exp or role claim";
        return check;
    }
    // A valid signature is not enough on its own: the session must still exist, so ending a
    // session makes its access tokens fail here before their exp.
    const bool live = database_.use([&](db::Database& db) { return session_exists(db, session_id); });
    if (!live) {
        check.problem = AccessProblem::session_gone;
        check.detail = "Session from session_id claim in JWT does not exist";
        return check;
    }
    check.caller.role = Caller::Role::authenticated;
    check.caller.user_id = sub;
    check.caller.email = text_claim("email");
    check.session_id = session_id;
    return check;
}

std::variant<AuthService::BearerUser, HttpAnswer> AuthService::bearer_user(const HttpRequest& request) {
    const auto token = bearer_token_of(request);
    if (!token) return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
    // The configured anon and service-role keys are refused outright with the missing-sub message,
    // before any verification.
    if (*token == settings_.anon_key || *token == settings_.service_role_key) {
        return auth_error(403, "bad_jwt", "invalid claim: missing sub claim");
    }
    const AccessCheck check = check_access_token(*token);
    // expired gets a fixed message, while malformed and bad_claims carry check.detail.
    switch (check.problem) {
        case AccessProblem::none: break;
        case AccessProblem::session_gone: return auth_error(403, "session_not_found", check.detail);
        case AccessProblem::expired:
            return auth_error(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired");
        default:
            return auth_error(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + check.detail);
    }
    // A verified token whose role is anon or service_role reaches this point and is refused the
    // same way as the raw keys.
    if (check.caller.role != Caller::Role::authenticated) {
        return auth_error(403, "bad_jwt", "invalid claim: missing sub claim");
    }
    auto user = database_.use([&](db::Database& db) { return find_user_by_id(db, check.caller.user_id); });
    // A live session whose user row is gone gives 404.
    if (!user) return auth_error(404, "user_not_found", "User from sub claim in JWT does not exist");
    return BearerUser{std::move(*user), check.session_id};
}

HttpAnswer AuthService::logout(const HttpRequest& request) {
    auto found = bearer_user(request);
    if (auto* error = std::get_if<HttpAnswer>(&found)) return std::move(*error);
    const auto& [user, session_id] = std::get<BearerUser>(found);
    // scope defaults to global. global ends every session of the user, local only the token's
    // session, and others every session but that one.
    const auto scope = query_value(query_params(request), "scope").value_or("global");
    if (scope != "global" && scope != "local" && scope != "others") {
        return auth_error(400, "validation_failed", "scope must be one of global, local or others");
    }
    database_.use([&](db::Database& db) {
        if (scope == "global") delete_user_sessions(db, user.id);
        else if (scope == "local") delete_session(db, session_id);
        else delete_user_sessions(db, user.id, session_id);
    });
    // Success is a 204 carrying the API-version header and no JSON content type.
    HttpAnswer answer;
    answer.status = 204;
    answer.headers.emplace_back("X-Supabase-Api-Version", std::string(api_version));
    return answer;
}

HttpAnswer AuthService::get_user(const HttpRequest& request) {
    auto found = bearer_user(request);
    if (auto* error = std::get_if<HttpAnswer>(&found)) return std::move(*error);
    return auth_json(200, user_json(std::get<BearerUser>(found).user));
}

HttpAnswer AuthService::update_user(const HttpRequest& request) {
    auto found = bearer_user(request);
    if (auto* error = std::get_if<HttpAnswer>(&found)) return std::move(*error);
    const UserRecord& user = std::get<BearerUser>(found).user;
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const json& body = std::get<json>(parsed);

    // An email field is accepted only when it normalises to the current address. Any change or
    // non-string value is a 422.
    if (const auto email = body.find("email"); email != body.end() && !email->is_null()) {
        const auto wanted = email->is_string() ? normalise_email(email->get<std::string>()) : std::nullopt;
        if (!wanted || *wanted != user.email) {
            return auth_error(422, "validation_failed", "Changing the email address is not supported");
        }
    }
    std::optional<std::string> new_hash;
    if (const auto password = body.find("password"); password != body.end() && !password->is_null()) {
        if (!password->is_string()) return auth_error(422, "validation_failed", "password must be a string");
        const auto text = password->get<std::string>();
        if (auto problem = password_problem(text)) return std::move(*problem);
        // A new password that matches the stored hash is refused, and hashing happens only after
        // every check has passed.
        if (verify_password(user.encrypted_password, text)) {
            return auth_error(422, "same_password", "New password should be different from the old password.");
        }
        new_hash = hash_password(text);
    }
    std::optional<std::string> new_metadata;
    if (const auto data = body.find("data"); data != body.end() && !data->is_null()) {
        if (!data->is_object()) return auth_error(400, "validation_failed", "data must be a JSON object");
        // Merging is shallow: a null value deletes its key and any other value replaces it. For
        // example, stored {"a":1,"b":2} with data {"b":null,"c":3} gives {"a":1,"c":3}.
        auto merged = json::parse(user.user_metadata, nullptr, false);
        if (!merged.is_object()) merged = json::object();
        for (const auto& [key, value] : data->items()) {
            if (value.is_null()) merged.erase(key);
            else merged[key] = value;
        }
        new_metadata = merged.dump();
    }
    const TimePoint now = clock_();
    // Both updates and the re-read share one transaction. A body with neither password nor data
    // just returns the current user.
    return database_.use([&](db::Database& db) -> HttpAnswer {
        db::Transaction transaction(db);
        if (new_hash) set_password(db, user.id, *new_hash, now);
        if (new_metadata) set_user_metadata(db, user.id, *new_metadata, now);
        const auto stored = find_user_by_id(db, user.id);
        transaction.commit();
        if (!stored) return auth_error(404, "user_not_found", "User from sub claim in JWT does not exist");
        return auth_json(200, user_json(*stored));
    });
}

HttpAnswer AuthService::recover(const HttpRequest& request) {
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const auto email_text = string_field(std::get<json>(parsed), "email");
    if (!email_text || email_text->empty()) {
        return auth_error(400, "validation_failed", "Password recovery requires an email");
    }
    const auto email = normalise_email(*email_text);
    if (!email) return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
    const std::string redirect = redirect_target(request);
    const TimePoint now = clock_();

    return database_.use([&](db::Database& db) -> HttpAnswer {
        const auto user = find_user_by_email(db, *email);
        // An unknown address gets the same empty 200 as a known one, so the reply does not reveal
        // which addresses have accounts.
        if (!user) return auth_json(200, json::object());
        const auto since = seconds_since_last_link(db, user->id, "recovery", recovery_lifetime.count(), now);
        // Within 60 seconds of the last recovery link, the remaining wait is reported. For
        // example, since 45 gives "after 15 seconds."
        if (since && *since < seconds_between_emails) {
            return auth_error(429, "over_email_send_rate_limit",
                              "For security purposes, you can only request this after " +
                                  std::to_string(seconds_between_emails - *since) + " seconds.");
        }
        db::Transaction transaction(db);
        // The token, the mail record and the outbox delivery run inside the transaction, which is
        // committed only if none of them throws.
        const auto token = create_link_token(db, user->id, LinkPurpose::recovery, now, recovery_lifetime);
        record_mail_sent(db, user->id, MailKind::recovery, now);
        outbox_.deliver(recovery_email(user->email, link(token, "recovery", redirect)), now);
        transaction.commit();
        return auth_json(200, json::object());
    });
}

HttpAnswer AuthService::follow_link(const HttpRequest& request) {
    // Expected failures redirect to the target with an error fragment. Only exceptions reach the
    // 500 below, logged under verify.
    try {
        const auto params = query_params(request);
        // The target's own fragment is dropped, so the fragment appended below is the only one.
        const std::string redirect =
            without_fragment(safe_redirect(query_value(params, "redirect_to").value_or(""), port_));
        const std::string type = query_value(params, "type").value_or("");
        const std::string token = query_value(params, "token").value_or("");
        const auto purpose = purpose_of(type);
        if (!purpose || token.empty()) {
            return see_other(redirect + "#" +
                             error_fragment("invalid_request", "validation_failed", "Verify requires a token and a type"));
        }
        const TimePoint now = clock_();
        auto session = database_.use([&](db::Database& db) -> std::optional<IssuedSession> {
            db::Transaction transaction(db);
            // Consuming the token, confirming the email and starting the session share one
            // transaction. A link that fails later in this chain is rolled back and not used up.
            const auto user_id = consume_link_token(db, token, *purpose, now);
            if (!user_id) return std::nullopt;
            if (*purpose == LinkPurpose::confirmation) confirm_email(db, *user_id, now);
            const auto user = find_user_by_id(db, *user_id);
            if (!user) return std::nullopt;
            // Recovery links start a session with method "recovery", and confirmation links with
            // "otp".
            auto started = start_session(db, *user, *purpose == LinkPurpose::recovery ? "recovery" : "otp", now);
            transaction.commit();
            return std::move(started.first);
        });
        if (!session) {
            return see_other(redirect + "#" + error_fragment("access_denied", "otp_expired", invalid_link_message));
        }
        // The fragment's type is only recovery or signup, so an "email" link also reports signup.
        return see_other(redirect + "#" + session_fragment(*session, type == "recovery" ? "recovery" : "signup"));
    } catch (const std::exception& error) {
        std::cerr << "auth: verify failed: " << error.what() << "\n";
        return unexpected_failure();
    }
}

HttpAnswer AuthService::verify_post(const HttpRequest& request) {
    auto parsed = body_object(request);
    if (auto* error = std::get_if<HttpAnswer>(&parsed)) return std::move(*error);
    const json& body = std::get<json>(parsed);
    // The token may come as token_hash or token, and token_hash wins when both are strings. type
    // accepts the same values as the link route.
    const auto purpose = purpose_of(string_field(body, "type").value_or(""));
    auto token = string_field(body, "token_hash");
    if (!token) token = string_field(body, "token");
    if (!purpose || !token || token->empty()) {
        return auth_error(400, "validation_failed", "Verify requires a token and a type");
    }
    const TimePoint now = clock_();
    return database_.use([&](db::Database& db) -> HttpAnswer {
        db::Transaction transaction(db);
        const auto user_id = consume_link_token(db, *token, *purpose, now);
        // Any token consume_link_token rejects gets the same 403 otp_expired as a missing user.
        if (!user_id) return auth_error(403, "otp_expired", invalid_link_message);
        if (*purpose == LinkPurpose::confirmation) confirm_email(db, *user_id, now);
        const auto user = find_user_by_id(db, *user_id);
        if (!user) return auth_error(403, "otp_expired", invalid_link_message);
        auto [session, fresh] = start_session(db, *user, *purpose == LinkPurpose::recovery ? "recovery" : "otp", now);
        transaction.commit();
        return auth_json(200, session_json(session, fresh));
    });
}

HttpAnswer AuthService::settings_answer() const {
    // mailer_autoconfirm is the inverse of email_confirm. disable_signup is always false and phone
    // sign-in is always off.
    return auth_json(200, {{"external", {{"email", true}, {"phone", false}}},
                           {"disable_signup", false},
                           {"mailer_autoconfirm", !settings_.email_confirm},
                           {"phone_autoconfirm", false},
                           {"sms_provider", ""},
                           {"saml_enabled", false}});
}

}  // namespace domivel::dataservice::auth
