/*
 * Wires the realtime feed together. The constructor reads the catalogue, keeps the rule-exposed
 * tables that exist in it, installs the journal's capture on them, and builds the hub and the
 * context every session shares. after_use moves committed changes from the journal to the hub
 * after each use of the connection. make_token_checker and token_expiry judge the tokens that
 * sessions present.
 */
#include "realtime/realtime_service.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace domivel::dataservice::realtime {
namespace {

// A rules table missing from the catalogue is dropped rather than failing construction, so it
// publishes nothing.
std::vector<std::string> published_tables(const rest::AccessRules& rules, const schema::Catalogue& catalogue) {
    std::vector<std::string> tables;
    for (const auto& table : rules.tables()) {
        if (catalogue.table(table.table)) tables.push_back(table.table);
    }
    return tables;
}

}  // namespace

// The initialisers run in member declaration order and depend on it: tables_ reads rules_ and
// catalogue_, and journal_, hub_ and context_ use tables_. Reordering the members in the header
// would hand them unconstructed values.
RealtimeService::RealtimeService(db::Database& db, rest::AccessRules rules,
                                 ChangeHub::DatabaseAccess database, TokenChecker check_token)
    : rules_(std::move(rules)),
      catalogue_(schema::Catalogue::read(db)),
      tables_(published_tables(rules_, catalogue_)),
      journal_(db, catalogue_, tables_),
      hub_(catalogue_, rules_, tables_, std::move(database)),
      context_{hub_, catalogue_, tables_, std::move(check_token)} {}

void RealtimeService::after_use(db::Database& db) noexcept {
    try {
        // With no channels the journal is still taken, only without reading the rows.
        if (auto changes = journal_.take(db, hub_.has_channels())) {
            hub_.publish(std::move(*changes));
            // Runs after publishing, so deleting journal rows stays off the delivery path.
            journal_.forget_taken(db);
        }
    } catch (const std::exception&) {
        // The write itself succeeded; only its change messages are lost.
    }
}

std::shared_ptr<WebSocketHandler> RealtimeService::open_session(const Caller& key_caller) {
    return std::make_shared<PhoenixSession>(context_, key_caller);
}

TokenChecker make_token_checker(std::string anon_key, std::string service_role_key,
                                std::function<auth::AccessCheck(std::string_view)> check_access_token) {
    return [anon_key = std::move(anon_key), service_role_key = std::move(service_role_key),
            check = std::move(check_access_token)](std::string_view token) {
        // The lengths are compared first because sodium_memcmp compares a fixed size. An empty key
        // never matches, so an unset key cannot be matched by an empty token.
        const auto is_key = [&](const std::string& key) {
            return !key.empty() && key.size() == token.size() &&
                   sodium_memcmp(key.data(), token.data(), key.size()) == 0;
        };
        TokenVerdict verdict;
        if (is_key(service_role_key)) {
            verdict.caller = Caller{Caller::Role::service_role, {}, {}};
            return verdict;
        }
        if (is_key(anon_key)) {
            // A default-constructed Caller stands for the anon key.
            verdict.caller = Caller{};
            return verdict;
        }
        const auth::AccessCheck check_result = check(token);
        switch (check_result.problem) {
            case auth::AccessProblem::none:
                verdict.caller = check_result.caller;
                // Only access tokens get an expiry; the two keys leave expires_at empty.
                verdict.expires_at = token_expiry(token);
                break;
            case auth::AccessProblem::expired: verdict.problem = "Token has expired"; break;
            case auth::AccessProblem::session_gone: verdict.problem = "Session has ended"; break;
            // Any other problem passes the checker's detail on to the client.
            default: verdict.problem = "Invalid token: " + check_result.detail; break;
        }
        return verdict;
    };
}

std::optional<std::int64_t> token_expiry(std::string_view verified_jwt) {
    const auto first = verified_jwt.find('.');
    // When there is no first dot, the search starts at npos and finds nothing; first + 1 would
    // wrap to 0 and search from the start.
    const auto second = verified_jwt.find('.', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    // The middle segment: for "h.p.s", first is 1 and second is 3, giving substr(2, 1) = "p".
    const std::string_view encoded = verified_jwt.substr(first + 1, second - first - 1);
    // Decoded base64 is never longer than its text, so this buffer suffices; it is cut to the
    // decoded length below.
    std::string payload(encoded.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(payload.data()), payload.size(), encoded.data(),
                          encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return std::nullopt;
    }
    payload.resize(length);
    const auto claims = nlohmann::json::parse(payload, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    const auto exp = claims.find("exp");
    // Only an integer exp counts; a fractional or string exp gives nullopt.
    if (exp == claims.end() || !exp->is_number_integer()) return std::nullopt;
    return exp->get<std::int64_t>();
}

}  // namespace domivel::dataservice::realtime
