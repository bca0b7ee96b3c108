// The named arguments of a server function, checked the way PostgREST resolves a call: names
// that do not match the function's parameters mean no such function (PGRST202); values that
// do not fit the parameter's type get PostgreSQL's errors.
#pragma once

#include "core/caller.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice::functions {

struct Signature {
    std::string name;
    std::vector<std::string> required;
    std::vector<std::string> optional;
};

// Throws RestError PGRST202 when an argument is unknown or a required one is missing.
void check_arguments(const Signature& signature, const nlohmann::json& args);

// Throws RestError 42501 unless the caller is signed in or the service role.
void require_signed_in(const Caller& caller, std::string_view function);

// A text argument; nullopt for null or absent. Numbers and booleans are taken as their text.
std::optional<std::string> text_argument(const nlohmann::json& args, std::string_view name);

// A uuid argument in canonical form; nullopt for null or absent, 22P02 when malformed.
std::optional<std::string> uuid_argument(const nlohmann::json& args, std::string_view name);

// A whole-number argument; nullopt for null or absent, 22P02 when not a whole number.
std::optional<std::int64_t> integer_argument(const nlohmann::json& args, std::string_view name);

}  // namespace domivel::dataservice::functions
