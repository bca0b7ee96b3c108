/*
 * Holds the one migration that creates the auth tables and hands it out through auth_migrations.
 * Sessions, one-time tokens and refresh tokens are tied to their owner rows by foreign keys
 * declared ON DELETE CASCADE: sessions and one-time tokens to users, and refresh tokens to
 * sessions. Refresh tokens also keep user_id and parent_id as plain columns, so a token's family
 * is traced through parent_id, not through a declared key.
 */
#include "auth/auth_schema.hpp"

#include <array>

namespace domivel::dataservice::auth {
namespace {

// Timestamps are ISO 8601 UTC texts; expiries that are compared are unix seconds.
constexpr std::string_view create_tables = R"sql(
CREATE TABLE auth_users (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    encrypted_password TEXT NOT NULL,
    user_metadata TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(user_metadata)),
    email_confirmed_at TEXT,
    confirmation_sent_at TEXT,
    recovery_sent_at TEXT,
    last_sign_in_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE auth_sessions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES auth_users (id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    refreshed_at TEXT
);
CREATE INDEX auth_sessions_by_user ON auth_sessions (user_id);

-- Tokens of one session form a family: each refresh revokes the presented token and issues its
-- child. Only the SHA-256 of a token is stored.
CREATE TABLE auth_refresh_tokens (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    token_hash TEXT NOT NULL UNIQUE,
    session_id TEXT NOT NULL REFERENCES auth_sessions (id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    parent_id INTEGER,
    revoked INTEGER NOT NULL DEFAULT 0 CHECK (revoked IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX auth_refresh_tokens_by_session ON auth_refresh_tokens (session_id);

CREATE TABLE auth_one_time_tokens (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES auth_users (id) ON DELETE CASCADE,
    purpose TEXT NOT NULL CHECK (purpose IN ('recovery', 'confirmation')),
    created_at TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at TEXT
);
CREATE INDEX auth_one_time_tokens_by_user ON auth_one_time_tokens (user_id, purpose);
)sql";

// Each entry is built from a number, a label and the SQL to run. This array has a single entry,
// version 1.
constexpr std::array<db::Migration, 1> migrations = {{
    {1, "auth tables", create_tables},
}};

}  // namespace

// The span views the namespace-scope constexpr array, so it stays valid for the whole program and
// nothing is copied.
std::span<const db::Migration> auth_migrations() { return migrations; }

}  // namespace domivel::dataservice::auth
