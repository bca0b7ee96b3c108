/*
 * Inserts a new account's users row, which carries its role, and its profiles row, both keyed by
 * the auth user id. signup calls this inside its transaction, so a failed insert undoes the whole
 * account.
 */
#include "auth/accounts.hpp"

namespace domivel::dataservice::auth {
namespace {

// An absent name binds NULL rather than an empty string.
void bind_name(db::Statement& statement, int index, const std::optional<std::string_view>& name) {
    if (name) statement.bind(index, *name);
    else statement.bind(index, nullptr);
}

}  // namespace

void create_account_rows(db::Database& db, const NewAccount& account) {
    auto users = db.prepare("INSERT INTO users (id, email, full_name, role) VALUES (?1, ?2, ?3, ?4)");
    users.bind(1, account.user_id);
    users.bind(2, account.email);
    bind_name(users, 3, account.full_name);
    users.bind(4, account.super_admin ? "super_admin" : "owner");
    users.step();

    auto profiles = db.prepare("INSERT INTO profiles (id, email, full_name) VALUES (?1, ?2, ?3)");
    profiles.bind(1, account.user_id);
    profiles.bind(2, account.email);
    bind_name(profiles, 3, account.full_name);
    profiles.step();
}

}  // namespace domivel::dataservice::auth
