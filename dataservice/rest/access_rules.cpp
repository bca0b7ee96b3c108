/*
 * Builds the fixed per-table access predicates as SQL text templates and fills in their
 * placeholders. standard() assembles a list of TableRules and hands it to AccessRules: most
 * entries come from owned_table, and payments, activity_logs, users, profiles, subscription_plans
 * and app_settings get adjusted or hand-written entries. find looks a table up by name, and
 * expand_predicate turns the {row} and {uid} tokens into the caller-supplied alias and placeholder
 * text.
 */
#include "rest/access_rules.hpp"

namespace domivel::dataservice::rest {
namespace {

// Produces the owner test as a template, e.g. owned_by("user_id") gives {row}."user_id" = {uid};
// the column name is spliced between double quotes as given.
std::string owned_by(std::string_view column) {
    return "{row}.\"" + std::string(column) + "\" = {uid}";
}

// True when the caller's own users row has role 'super_admin'; its {uid} is expanded along with
// the predicate it is embedded in.
const std::string is_super_admin =
    "EXISTS (SELECT 1 FROM \"users\" AS admin WHERE admin.\"id\" = {uid} "
    "AND admin.\"role\" = 'super_admin')";

// A register the account owns outright: every operation on its own rows only.
TableRules owned_table(std::string table, std::string owner_column) {
    // One predicate string is shared by read, insert, update and delete, so each operation sees
    // only rows whose owner column equals the caller.
    const std::string own = owned_by(owner_column);
    TableRules rules;
    rules.table = std::move(table);
    rules.read = own;
    rules.insert_check = own;
    rules.update_using = own;
    rules.delete_using = own;
    rules.owner_columns = {std::move(owner_column)};
    return rules;
}

}  // namespace

AccessRules AccessRules::standard() {
    std::vector<TableRules> tables;
    for (const char* table : {"properties", "tenants", "contracts", "notifications"}) {
        tables.push_back(owned_table(table, "user_id"));
    }
    for (const char* table : {"rooms", "room_bookings", "room_payments", "team_members",
                              "app_customization"}) {
        tables.push_back(owned_table(table, "owner_id"));
    }

    // The super administrator also sees the paid rent of every account (platform revenue).
    TableRules payments = owned_table("payments", "user_id");
    // Only read is widened; insert, update and delete keep the owner-only predicates from
    // owned_table, and the parentheses keep the owner test grouped ahead of the OR.
    payments.read = "(" + owned_by("user_id") + ") OR ({row}.\"status\" = 'paid' AND " +
                    is_super_admin + ")";
    tables.push_back(std::move(payments));

    // The activity log is append-only.
    TableRules activity = owned_table("activity_logs", "owner_id");
    // Resetting to nullopt removes update and delete for signed-in callers, while read and insert
    // stay owner-only.
    activity.update_using.reset();
    activity.delete_using.reset();
    tables.push_back(std::move(activity));

    // The account's own row; only its name may be changed, never its role.
    TableRules users;
    users.table = "users";
    users.read = owned_by("id");
    users.update_using = owned_by("id");
    users.writable_columns = std::vector<std::string>{"full_name"};
    tables.push_back(std::move(users));

    // Own profile; the super administrator reads them all. The subscription columns change
    // only through grant_subscription.
    TableRules profiles;
    profiles.table = "profiles";
    profiles.read = "(" + owned_by("id") + ") OR " + is_super_admin;
    profiles.update_using = owned_by("id");
    profiles.writable_columns = std::vector<std::string>{
        "full_name", "phone", "avatar_url", "notification_settings", "updated_at"};
    tables.push_back(std::move(profiles));

    TableRules plans;
    plans.table = "subscription_plans";
    // "1" is an always-true SQL predicate: any signed-in caller reads every plan, and with no
    // write predicates the table is read-only to them.
    plans.read = "1";
    tables.push_back(std::move(plans));

    TableRules settings;
    settings.table = "app_settings";
    // Read and update both require super_admin; with no insert or delete predicate, those
    // operations stay closed even to that role.
    settings.read = is_super_admin;
    settings.update_using = is_super_admin;
    settings.writable_columns =
        std::vector<std::string>{"app_name", "logo_url", "footer_text", "updated_at"};
    tables.push_back(std::move(settings));

    return AccessRules(std::move(tables));
}

// Linear scan with exact, case-sensitive comparison; returns a pointer into tables_, valid while
// this AccessRules lives, or nullptr for an unknown table.
const TableRules* AccessRules::find(std::string_view table) const {
    for (const TableRules& rules : tables_) {
        if (rules.table == table) return &rules;
    }
    return nullptr;
}

std::string expand_predicate(std::string_view predicate, std::string_view row_alias,
                             std::string_view uid_placeholder) {
    std::string out;
    out.reserve(predicate.size() + 16);
    // Left to right, each position is tested against the two five-character tokens, otherwise one
    // character is copied; inserted text is not rescanned. E.g. {row}."id" = {uid} with alias t0
    // and placeholder ?3 gives t0."id" = ?3.
    for (std::size_t i = 0; i < predicate.size();) {
        if (predicate.substr(i, 5) == "{row}") {
            out += row_alias;
            i += 5;
        } else if (predicate.substr(i, 5) == "{uid}") {
            out += uid_placeholder;
            i += 5;
        } else {
            out += predicate[i++];
        }
    }
    return out;
}

}  // namespace domivel::dataservice::rest
