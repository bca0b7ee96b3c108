// SQL expressions that write values the way the French messages show them. They are built
// from fixed column expressions only, never from request data.
#pragma once

#include <string>
#include <string_view>

namespace domivel::dataservice::rules::sql_text {

// 150000 → "150 000 FCFA" (whole francs, grouped by threes with a narrow no-break space).
inline std::string money(std::string_view expression) {
    return "(replace(printf('%,d', round(" + std::string(expression) +
           ")), ',', char(8239)) || ' FCFA')";
}

// 2026-03-05 → "05/03/2026"; a value that is not a date is shown as stored.
inline std::string date(std::string_view expression) {
    const std::string e(expression);
    return "coalesce(strftime('%d/%m/%Y', " + e + "), " + e + ")";
}

// The tenant's name when the tenant belongs to the same account, else NULL.
inline std::string own_tenant_name(std::string_view tenant_id, std::string_view owner_id) {
    return "(SELECT t.name FROM tenants AS t WHERE t.id = " + std::string(tenant_id) +
           " AND t.user_id = " + std::string(owner_id) + ")";
}

}  // namespace domivel::dataservice::rules::sql_text
