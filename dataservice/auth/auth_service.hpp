// The sign-in service under /auth/v1: sign-up, password and refresh-token grants, sign-out,
// the current user, password recovery and the e-mailed verification links.
#pragma once

#include "auth/access_check.hpp"
#include "auth/auth_responses.hpp"
#include "auth/auth_store.hpp"
#include "auth/failure_limiter.hpp"
#include "auth/outbox.hpp"
#include "auth/time_text.hpp"
#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "server/http_request.hpp"
#include "server/shared_database.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace domivel::dataservice::auth {

class AuthService {
public:
    AuthService(SharedDatabase& database, const Settings& settings, std::uint16_t port,
                Clock clock = system_clock());

    // A request under /auth/v1 whose apikey the gateway has accepted; `route` is the rest of the
    // path, e.g. "token" or "user".
    HttpAnswer handle(const HttpRequest& request, std::string_view route);

    // GET /auth/v1/verify: the link from an e-mail, opened by a browser without an apikey.
    HttpAnswer follow_link(const HttpRequest& request);

    // Verifies a bearer token (not one of the API keys) and says who it stands for.
    AccessCheck check_access_token(std::string_view token);

private:
    HttpAnswer signup(const HttpRequest& request);
    HttpAnswer token(const HttpRequest& request);
    HttpAnswer password_grant(const HttpRequest& request);
    HttpAnswer refresh_grant(const HttpRequest& request);
    HttpAnswer logout(const HttpRequest& request);
    HttpAnswer get_user(const HttpRequest& request);
    HttpAnswer update_user(const HttpRequest& request);
    HttpAnswer recover(const HttpRequest& request);
    HttpAnswer verify_post(const HttpRequest& request);
    HttpAnswer settings_answer() const;

    struct BearerUser {
        UserRecord user;
        std::string session_id;
    };
    // The signed-in user behind the request's bearer token, or the error to answer.
    std::variant<BearerUser, HttpAnswer> bearer_user(const HttpRequest& request);

    // A new session for `user` (inside the caller's transaction): its tokens and the user as
    // stored after the sign-in was recorded.
    std::pair<IssuedSession, UserRecord> start_session(db::Database& db, const UserRecord& user,
                                                        std::string_view method, TimePoint now);
    std::string access_token(const UserRecord& user, std::string_view session_id,
                             std::string_view method, TimePoint now) const;
    std::string link(std::string_view token, std::string_view type, std::string_view redirect) const;
    std::string redirect_target(const HttpRequest& request) const;

    SharedDatabase& database_;
    const Settings& settings_;
    std::uint16_t port_;
    Clock clock_;
    Outbox outbox_;
    FailureLimiter sign_in_failures_;
    std::string dummy_hash_;  // verified against for unknown e-mails, so timing tells nothing
};

}  // namespace domivel::dataservice::auth
