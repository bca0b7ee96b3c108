// Reading and writing the auth tables. Every function runs on a connection the caller holds
// exclusively; none of them starts a transaction of its own unless it says so.
#pragma once

#include "auth/time_text.hpp"
#include "db/database.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

struct UserRecord {
    std::string id;
    std::string email;  // lower case
    std::string encrypted_password;
    std::string user_metadata = "{}";  // JSON object text
    std::optional<std::string> email_confirmed_at;
    std::optional<std::string> confirmation_sent_at;
    std::optional<std::string> recovery_sent_at;
    std::optional<std::string> last_sign_in_at;
    std::string created_at;
    std::string updated_at;
};

std::optional<UserRecord> find_user_by_email(db::Database& db, std::string_view email);
std::optional<UserRecord> find_user_by_id(db::Database& db, std::string_view id);
void insert_user(db::Database& db, const UserRecord& user);
void set_password(db::Database& db, std::string_view user_id, std::string_view hash, TimePoint now);
void set_user_metadata(db::Database& db, std::string_view user_id, std::string_view json, TimePoint now);
void confirm_email(db::Database& db, std::string_view user_id, TimePoint now);
void record_sign_in(db::Database& db, std::string_view user_id, TimePoint now);

enum class MailKind { confirmation, recovery };
void record_mail_sent(db::Database& db, std::string_view user_id, MailKind kind, TimePoint now);

// ---- sessions and refresh tokens ----

std::string create_session(db::Database& db, std::string_view user_id, TimePoint now);
bool session_exists(db::Database& db, std::string_view session_id);
void delete_session(db::Database& db, std::string_view session_id);
// All sessions of the user; with `keep_session`, all but that one.
void delete_user_sessions(db::Database& db, std::string_view user_id,
                          std::optional<std::string_view> keep_session = std::nullopt);

// Returns the new token's text; only its digest is stored.
std::string issue_refresh_token(db::Database& db, std::string_view session_id, std::string_view user_id,
                                std::optional<std::int64_t> parent_id, TimePoint now);

struct RefreshTokenRecord {
    std::int64_t id = 0;
    std::string session_id;
    std::string user_id;
    bool revoked = false;
};
std::optional<RefreshTokenRecord> find_refresh_token(db::Database& db, std::string_view token);
void revoke_refresh_token(db::Database& db, std::int64_t id, TimePoint now);
// Drops the session's tokens revoked before `before`: a long session refreshes every hour, and
// only recent rotations matter for reuse detection.
void forget_revoked_refresh_tokens(db::Database& db, std::string_view session_id, TimePoint before);
void touch_session(db::Database& db, std::string_view session_id, TimePoint now);

// ---- single-use tokens of e-mailed links ----

enum class LinkPurpose { recovery, confirmation };

// Creates a token valid for `lifetime` and voids the user's earlier unused ones of the purpose.
std::string create_link_token(db::Database& db, std::string_view user_id, LinkPurpose purpose,
                              TimePoint now, std::chrono::seconds lifetime);

// The user id when `token` is a known, unused, unexpired token of `purpose`; marks it used.
std::optional<std::string> consume_link_token(db::Database& db, std::string_view token,
                                              LinkPurpose purpose, TimePoint now);

}  // namespace domivel::dataservice::auth
