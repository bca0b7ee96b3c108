// The public rows that belong to every account: its `users` row (the profile the page reads at
// sign-in, with the account's role) and its editable `profiles` row. Written in the sign-up
// transaction, so an account never exists without them.
#pragma once

#include "db/database.hpp"

#include <optional>
#include <string_view>

namespace domivel::dataservice::auth {

struct NewAccount {
    std::string_view user_id;
    std::string_view email;
    std::optional<std::string_view> full_name;
    bool super_admin = false;
};

void create_account_rows(db::Database& db, const NewAccount& account);

}  // namespace domivel::dataservice::auth
