// The realtime change feed of the service: change capture in the database, the hub that
// delivers committed changes, and a Phoenix session for each WebSocket.
#pragma once

#include "auth/access_check.hpp"
#include "core/caller.hpp"
#include "db/database.hpp"
#include "realtime/change_hub.hpp"
#include "realtime/change_journal.hpp"
#include "realtime/phoenix_session.hpp"
#include "rest/access_rules.hpp"
#include "schema/catalogue.hpp"
#include "server/websocket.hpp"

#include <memory>
#include <string>
#include <vector>

namespace domivel::dataservice::realtime {

class RealtimeService {
public:
    // Installs the change capture on `db` (the caller holds the connection). `database` gives
    // the hub the connection later, for the read rules. The tables that publish changes are
    // those the rules expose.
    RealtimeService(db::Database& db, rest::AccessRules rules, ChangeHub::DatabaseAccess database,
                    TokenChecker check_token);
    RealtimeService(const RealtimeService&) = delete;
    RealtimeService& operator=(const RealtimeService&) = delete;

    // Call after every use of the connection, still holding it: hands what was committed to
    // the hub. Never throws.
    void after_use(db::Database& db) noexcept;

    // The handler of a new WebSocket whose API key stands for `key_caller`.
    std::shared_ptr<WebSocketHandler> open_session(const Caller& key_caller);

    // Ends delivery; call once the server no longer runs sessions.
    void stop() { hub_.stop(); }

private:
    rest::AccessRules rules_;
    schema::Catalogue catalogue_;
    std::vector<std::string> tables_;
    ChangeJournal journal_;
    ChangeHub hub_;
    SessionContext context_;
};

// Judges the tokens of joins and access_token messages as the REST gateway judges bearer
// tokens: either key stands for its own role; anything else must be a live access token.
TokenChecker make_token_checker(std::string anon_key, std::string service_role_key,
                                std::function<auth::AccessCheck(std::string_view)> check_access_token);

// The expiry (exp claim, unix seconds) of a token that has already been verified.
std::optional<std::int64_t> token_expiry(std::string_view verified_jwt);

}  // namespace domivel::dataservice::realtime
