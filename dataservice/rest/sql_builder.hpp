// Builds one SQL statement with numbered parameters. Values never enter the SQL text: they
// are bound; identifiers come from the schema catalogue and are quoted.
#pragma once

#include "db/database.hpp"
#include "db/sql_quote.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice::rest {

class SqlBuilder {
public:
    // Adds a parameter and returns its placeholder, e.g. "?3".
    std::string bind(db::Value value) {
        params_.push_back(std::move(value));
        std::string placeholder = "?";
        placeholder += std::to_string(params_.size());
        return placeholder;
    }

    // The caller's user id, bound once however often a rule uses it.
    std::string caller_id(std::string_view user_id) {
        if (caller_placeholder_.empty()) caller_placeholder_ = bind(std::string(user_id));
        return caller_placeholder_;
    }

    // A fresh table alias: t0, t1, …
    std::string next_alias() {
        std::string alias = "t";
        alias += std::to_string(aliases_++);
        return alias;
    }

    const std::vector<db::Value>& params() const noexcept { return params_; }

    // Binds every parameter to a statement prepared from the text built with this builder.
    void bind_all(db::Statement& statement) const {
        for (std::size_t i = 0; i < params_.size(); ++i) {
            statement.bind(static_cast<int>(i + 1), params_[i]);
        }
    }

    static std::string quote(std::string_view identifier) { return db::quote_identifier(identifier); }

private:
    std::vector<db::Value> params_;
    std::string caller_placeholder_;
    int aliases_ = 0;
};

}  // namespace domivel::dataservice::rest
