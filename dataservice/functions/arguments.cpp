/*
 * Validates and converts the named JSON arguments of server functions. check_arguments first
 * matches the argument names against a Signature. The typed readers then pull single values,
 * treating JSON null like an absent key and raising RestError with PostgreSQL-style codes for
 * values of the wrong type. require_signed_in checks the caller separately.
 */
#include "functions/arguments.hpp"

#include "rest/pg_values.hpp"
#include "rest/rest_error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace domivel::dataservice::functions {
namespace {

bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Null counts as absent here, while check_arguments uses contains, so a required argument sent as
// null passes the name check but reads as nullopt.
const nlohmann::json* present(const nlohmann::json& args, std::string_view name) {
    const auto found = args.find(std::string(name));
    if (found == args.end() || found->is_null()) return nullptr;
    return &*found;
}

rest::RestError invalid_input(std::string_view type, std::string_view value) {
    return rest::RestError(400, "22P02", "invalid input syntax for type " + std::string(type) +
                                             ": \"" + std::string(value) + "\"");
}

}  // namespace

void check_arguments(const Signature& signature, const nlohmann::json& args) {
    // A body that is not an object, such as an array, never matches and leaves keys empty, so the
    // message says "without parameters".
    bool matches = args.is_object();
    std::string keys;
    if (matches) {
        // nlohmann::json objects iterate in key order, so keys lists the given names sorted, e.g.
        // "a, p_owner".
        for (const auto& [key, value] : args.items()) {
            keys += (keys.empty() ? "" : ", ") + key;
            if (!listed(signature.required, key) && !listed(signature.optional, key)) matches = false;
        }
        for (const auto& name : signature.required) {
            if (!args.contains(name)) matches = false;
        }
    }
    if (matches) return;
    throw rest::RestError(
        404, "PGRST202",
        "Could not find the function public." + signature.name +
            (keys.empty() ? " without parameters" : "(" + keys + ")") + " in the schema cache",
        "Searched for the function public." + signature.name +
            (keys.empty() ? " without parameters" : " with parameters " + keys) +
            ", but no matches were found in the schema cache.");
}

void require_signed_in(const Caller& caller, std::string_view function) {
    // Lets through the service role, or a non-anonymous caller with a user id; anonymous callers
    // get 401, and a role without an id gets 403.
    if (caller.is_service() || (!caller.is_anon() && !caller.user_id.empty())) return;
    throw rest::RestError(caller.is_anon() ? 401 : 403, "42501",
                          "permission denied for function " + std::string(function));
}

std::optional<std::string> text_argument(const nlohmann::json& args, std::string_view name) {
    const nlohmann::json* value = present(args, name);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // Non-string values become compact JSON text, e.g. true becomes "true"; invalid UTF-8 is
    // replaced instead of throwing.
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> uuid_argument(const nlohmann::json& args, std::string_view name) {
    const nlohmann::json* value = present(args, name);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
        throw invalid_input("uuid", value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return rest::parse_uuid(value->get<std::string>());
}

std::optional<std::int64_t> integer_argument(const nlohmann::json& args, std::string_view name) {
    const nlohmann::json* value = present(args, name);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Whole floats such as 3.0 convert to 3. The 9.0e15 bound stays below 2^53, where a double
        // still holds every whole number exactly. 2.5, infinities and larger values are refused.
        if (std::isfinite(number) && number == std::floor(number) &&
            std::abs(number) < 9.0e15) {
            return static_cast<std::int64_t>(number);
        }
        throw invalid_input("integer", value->dump());
    }
    if (value->is_string()) return rest::parse_integer(value->get<std::string>());
    // Booleans, arrays and objects are refused.
    throw invalid_input("integer", value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace domivel::dataservice::functions
