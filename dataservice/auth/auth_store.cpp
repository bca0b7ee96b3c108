/*
 * Wraps the SQL on four auth tables: users, sessions, refresh tokens and single-use link tokens.
 * Each function prepares its statement on the caller's connection, binds positional parameters and
 * steps it. Random tokens are handed back to the caller as text, and only their SHA-256 hex digest
 * is stored; lookups hash the presented text the same way. Timestamps are written as iso_timestamp
 * text, except that link-token expiry is kept as unix seconds so it can be compared as a number.
 */
#include "auth/auth_store.hpp"

#include "auth/crypto.hpp"

namespace domivel::dataservice::auth {
namespace {

// The order here fixes the column indices read_user uses (0 to 9) and the ?1 to ?10 slots in
// insert_user; reordering one means reordering all three.
constexpr std::string_view user_columns =
    "id, email, encrypted_password, user_metadata, email_confirmed_at, confirmation_sent_at, "
    "recovery_sent_at, last_sign_in_at, created_at, updated_at";

// A SQL NULL becomes nullopt, so an unset timestamp is kept apart from an empty string.
std::optional<std::string> optional_text(const db::Statement& statement, int column) {
    if (statement.column_is_null(column)) return std::nullopt;
    return std::string(statement.column_text(column));
}

// Reads at most the first row and returns nullopt when the query yields none.
std::optional<UserRecord> read_user(db::Statement& statement) {
    if (!statement.step()) return std::nullopt;
    UserRecord user;
    user.id = statement.column_text(0);
    user.email = statement.column_text(1);
    user.encrypted_password = statement.column_text(2);
    user.user_metadata = statement.column_text(3);
    user.email_confirmed_at = optional_text(statement, 4);
    user.confirmation_sent_at = optional_text(statement, 5);
    user.recovery_sent_at = optional_text(statement, 6);
    user.last_sign_in_at = optional_text(statement, 7);
    user.created_at = statement.column_text(8);
    user.updated_at = statement.column_text(9);
    return user;
}

// Binds the values to ?1, ?2, … in list order, so the SQL's numbered slots must match the list
// order, not the order they appear in the text. It steps once and ignores the result, which suits
// only statements that need no row read back.
void run(db::Database& db, std::string_view sql, std::initializer_list<db::Value> values) {
    auto statement = db.prepare(sql);
    int index = 1;
    for (const auto& value : values) statement.bind(index++, value);
    statement.step();
}

// Any purpose other than recovery is stored as "confirmation". create_link_token and
// consume_link_token both go through this mapping, so their purpose column values agree.
std::string_view purpose_name(LinkPurpose purpose) {
    return purpose == LinkPurpose::recovery ? "recovery" : "confirmation";
}

}  // namespace

std::optional<UserRecord> find_user_by_email(db::Database& db, std::string_view email) {
    auto statement = db.prepare("SELECT " + std::string(user_columns) + " FROM auth_users WHERE email = ?1");
    statement.bind(1, email);
    return read_user(statement);
}

std::optional<UserRecord> find_user_by_id(db::Database& db, std::string_view id) {
    auto statement = db.prepare("SELECT " + std::string(user_columns) + " FROM auth_users WHERE id = ?1");
    statement.bind(1, id);
    return read_user(statement);
}

void insert_user(db::Database& db, const UserRecord& user) {
    auto statement = db.prepare("INSERT INTO auth_users (" + std::string(user_columns) +
                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Absent optional timestamps are bound as SQL NULL rather than as empty text.
    const auto bind_optional = [&](int index, const std::optional<std::string>& value) {
        if (value) statement.bind(index, std::string_view(*value));
        else statement.bind(index, nullptr);
    };
    statement.bind(1, std::string_view(user.id));
    statement.bind(2, std::string_view(user.email));
    statement.bind(3, std::string_view(user.encrypted_password));
    statement.bind(4, std::string_view(user.user_metadata));
    bind_optional(5, user.email_confirmed_at);
    bind_optional(6, user.confirmation_sent_at);
    bind_optional(7, user.recovery_sent_at);
    bind_optional(8, user.last_sign_in_at);
    statement.bind(9, std::string_view(user.created_at));
    statement.bind(10, std::string_view(user.updated_at));
    statement.step();
}

// The id comes first in the list because it is ?1, even though the SQL mentions ?2 and ?3 before
// it.
void set_password(db::Database& db, std::string_view user_id, std::string_view hash, TimePoint now) {
    run(db, "UPDATE auth_users SET encrypted_password = ?2, updated_at = ?3 WHERE id = ?1",
        {std::string(user_id), std::string(hash), iso_timestamp(now)});
}

void set_user_metadata(db::Database& db, std::string_view user_id, std::string_view json, TimePoint now) {
    run(db, "UPDATE auth_users SET user_metadata = ?2, updated_at = ?3 WHERE id = ?1",
        {std::string(user_id), std::string(json), iso_timestamp(now)});
}

// coalesce keeps the first confirmation time. If a user confirmed at 10:00 opens a link again at
// 11:00, email_confirmed_at stays 10:00 and only updated_at becomes 11:00.
void confirm_email(db::Database& db, std::string_view user_id, TimePoint now) {
    run(db,
        "UPDATE auth_users SET email_confirmed_at = coalesce(email_confirmed_at, ?2), updated_at = ?2 "
        "WHERE id = ?1",
        {std::string(user_id), iso_timestamp(now)});
}

// Only last_sign_in_at changes; updated_at is left as it was.
void record_sign_in(db::Database& db, std::string_view user_id, TimePoint now) {
    run(db, "UPDATE auth_users SET last_sign_in_at = ?2 WHERE id = ?1",
        {std::string(user_id), iso_timestamp(now)});
}

// Each kind sets its own column, so a recovery mail leaves confirmation_sent_at untouched.
void record_mail_sent(db::Database& db, std::string_view user_id, MailKind kind, TimePoint now) {
    run(db,
        kind == MailKind::recovery
            ? "UPDATE auth_users SET recovery_sent_at = ?2 WHERE id = ?1"
            : "UPDATE auth_users SET confirmation_sent_at = ?2 WHERE id = ?1",
        {std::string(user_id), iso_timestamp(now)});
}

// The session id is a fresh random UUID made here and returned, so the caller can tie tokens to
// it.
std::string create_session(db::Database& db, std::string_view user_id, TimePoint now) {
    std::string id = random_uuid();
    run(db, "INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?1, ?2, ?3)",
        {id, std::string(user_id), iso_timestamp(now)});
    return id;
}

// True as soon as one row exists; the selected value itself is never read.
bool session_exists(db::Database& db, std::string_view session_id) {
    auto statement = db.prepare("SELECT 1 FROM auth_sessions WHERE id = ?1");
    statement.bind(1, session_id);
    return statement.step();
}

void delete_session(db::Database& db, std::string_view session_id) {
    run(db, "DELETE FROM auth_sessions WHERE id = ?1", {std::string(session_id)});
}

// With keep_session set, the id <> ?2 clause spares that one session, for example the one making
// the request.
void delete_user_sessions(db::Database& db, std::string_view user_id,
                          std::optional<std::string_view> keep_session) {
    if (keep_session) {
        run(db, "DELETE FROM auth_sessions WHERE user_id = ?1 AND id <> ?2",
            {std::string(user_id), std::string(*keep_session)});
    } else {
        run(db, "DELETE FROM auth_sessions WHERE user_id = ?1", {std::string(user_id)});
    }
}

// parent_id is NULL for a session's first token, and otherwise holds the id of the token this one
// replaces. created_at and updated_at both take ?5, so a new token's updated_at is its issue time.
std::string issue_refresh_token(db::Database& db, std::string_view session_id, std::string_view user_id,
                                std::optional<std::int64_t> parent_id, TimePoint now) {
    std::string token = random_token(32);
    const std::string stamp = iso_timestamp(now);
    run(db,
        "INSERT INTO auth_refresh_tokens (token_hash, session_id, user_id, parent_id, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        {sha256_hex(token), std::string(session_id), std::string(user_id),
         parent_id ? db::Value(*parent_id) : db::Value(nullptr), stamp});
    return token;
}

// The presented text is hashed before lookup. A revoked record is still returned with revoked set,
// so the caller can tell an already rotated token from an unknown one.
std::optional<RefreshTokenRecord> find_refresh_token(db::Database& db, std::string_view token) {
    auto statement = db.prepare(
        "SELECT id, session_id, user_id, revoked FROM auth_refresh_tokens WHERE token_hash = ?1");
    statement.bind(1, sha256_hex(token));
    if (!statement.step()) return std::nullopt;
    RefreshTokenRecord record;
    record.id = statement.column_int64(0);
    record.session_id = statement.column_text(1);
    record.user_id = statement.column_text(2);
    record.revoked = statement.column_int64(3) != 0;
    return record;
}

// updated_at becomes the revocation time, which forget_revoked_refresh_tokens compares against.
void revoke_refresh_token(db::Database& db, std::int64_t id, TimePoint now) {
    run(db, "UPDATE auth_refresh_tokens SET revoked = 1, updated_at = ?2 WHERE id = ?1",
        {id, iso_timestamp(now)});
}

// Only revoked tokens of this session are deleted; live ones stay whatever their age. The cutoff
// is compared against updated_at as the text iso_timestamp writes.
void forget_revoked_refresh_tokens(db::Database& db, std::string_view session_id, TimePoint before) {
    run(db, "DELETE FROM auth_refresh_tokens WHERE session_id = ?1 AND revoked = 1 AND updated_at < ?2",
        {std::string(session_id), iso_timestamp(before)});
}

// Sets refreshed_at only.
void touch_session(db::Database& db, std::string_view session_id, TimePoint now) {
    run(db, "UPDATE auth_sessions SET refreshed_at = ?2 WHERE id = ?1",
        {std::string(session_id), iso_timestamp(now)});
}

// Marking earlier unused tokens as used means only the newest link of a purpose still works. The
// following delete removes any token whose expires_at is over a day in the past. For example, with
// now at unix 1,000,000 it removes expires_at below 913,600.
std::string create_link_token(db::Database& db, std::string_view user_id, LinkPurpose purpose,
                              TimePoint now, std::chrono::seconds lifetime) {
    const std::string stamp = iso_timestamp(now);
    run(db,
        "UPDATE auth_one_time_tokens SET used_at = ?3 "
        "WHERE user_id = ?1 AND purpose = ?2 AND used_at IS NULL",
        {std::string(user_id), std::string(purpose_name(purpose)), stamp});
    // Used and expired tokens are of no further use; keep the table small.
    run(db, "DELETE FROM auth_one_time_tokens WHERE expires_at < ?1",
        {unix_seconds(now) - 24 * 3600});
    // 32 random bytes give 43 base64url characters. expires_at is now plus lifetime in unix
    // seconds; with a lifetime of 3600 and now at 1,000,000 it is 1,003,600.
    std::string token = random_token(32);
    run(db,
        "INSERT INTO auth_one_time_tokens (token_hash, user_id, purpose, created_at, expires_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        {sha256_hex(token), std::string(user_id), std::string(purpose_name(purpose)), stamp,
         unix_seconds(now + lifetime)});
    return token;
}

// Checking and marking happen in one UPDATE … RETURNING, so a token yields a user id at most once.
// expires_at > now means a token is refused from its expiry second on.
std::optional<std::string> consume_link_token(db::Database& db, std::string_view token,
                                              LinkPurpose purpose, TimePoint now) {
    auto statement = db.prepare(
        "UPDATE auth_one_time_tokens SET used_at = ?4 "
        "WHERE token_hash = ?1 AND purpose = ?2 AND used_at IS NULL AND expires_at > ?3 "
        "RETURNING user_id");
    statement.bind(1, sha256_hex(token));
    statement.bind(2, purpose_name(purpose));
    statement.bind(3, unix_seconds(now));
    statement.bind(4, iso_timestamp(now));
    // An unknown, wrong-purpose, already used or expired token all give the same nullopt.
    if (!statement.step()) return std::nullopt;
    std::string user_id(statement.column_text(0));
    // Steps through any further rows so the statement has run to its end before it is dropped.
    while (statement.step()) {
    }
    return user_id;
}

}  // namespace domivel::dataservice::auth
