// Quoting for the few names and fixed texts that must be written into SQL text (table and
// column names from the catalogue, constant strings). Values from requests are bound instead.
#pragma once

#include <string>
#include <string_view>

namespace domivel::dataservice::db {

// "name", with embedded double quotes doubled.
inline std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// 'text', with embedded single quotes doubled.
inline std::string quote_literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + '\'';
}

}  // namespace domivel::dataservice::db
