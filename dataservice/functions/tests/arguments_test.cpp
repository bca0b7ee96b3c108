/*
 * Unit tests for the argument helpers. They cover name matching against a Signature, the text of
 * the PGRST202 message, and how typed values are converted or refused with PostgreSQL codes. They
 * also cover which callers pass require_signed_in.
 */
#include "functions/arguments.hpp"

#include "rest/rest_error.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::functions {
namespace {

using nlohmann::json;

// Returns the code of a RestError thrown by call, or "" when nothing is thrown; other exceptions
// pass through.
std::string error_code(const std::function<void()>& call) {
    try {
        call();
    } catch (const rest::RestError& e) {
        return e.code;
    }
    return "";
}

TEST(CheckArguments, NamesMustMatchTheSignature) {
    const Signature log{"log_activity", {"p_action_type"}, {"p_entity_name"}};
    struct Case {
        json args;
        const char* code;
    };
    // A required argument sent as null still counts as given. A body with only the optional name,
    // one with an unknown name, an empty object and an array all give PGRST202.
    for (const Case& c : {Case{{{"p_action_type", "create"}}, ""},
                          Case{{{"p_action_type", nullptr}, {"p_entity_name", "x"}}, ""},
                          Case{json::object(), "PGRST202"},
                          Case{{{"p_entity_name", "x"}}, "PGRST202"},
                          Case{{{"p_action_type", "create"}, {"p_other", 1}}, "PGRST202"},
                          Case{json::array(), "PGRST202"}}) {
        EXPECT_EQ(error_code([&] { check_arguments(log, c.args); }), c.code) << c.args.dump();
    }
}

TEST(CheckArguments, TheErrorNamesTheFunctionAndTheArgumentsGiven) {
    try {
        // Keys are listed sorted, so "a" comes before "p_owner" in the message.
        check_arguments({"get_team_stats", {"p_owner_id"}, {}}, {{"p_owner", "x"}, {"a", 1}});
        // Reached only when no error is thrown.
        FAIL();
    } catch (const rest::RestError& e) {
        EXPECT_EQ(e.status, 404);
        EXPECT_EQ(e.message, "Could not find the function public.get_team_stats(a, p_owner) in the schema cache");
    }
}

TEST(TypedArguments, ValuesAreConvertedOrRefusedLikePostgreSQL) {
    const json args = {{"id", "AAAAAAAA-0000-4000-8000-000000000001"},
                       {"bad_id", "nope"},
                       {"number_id", 7},
                       {"limit", 50},
                       {"limit_text", "20"},
                       {"limit_float", 3.0},
                       {"limit_fraction", 2.5},
                       {"nothing", nullptr},
                       {"flag", true}};
    // The uppercase uuid comes back lowercased; a number where a uuid is expected is refused
    // rather than turned into text.
    EXPECT_EQ(uuid_argument(args, "id"), "aaaaaaaa-0000-4000-8000-000000000001");
    EXPECT_EQ(uuid_argument(args, "nothing"), std::nullopt);
    EXPECT_EQ(uuid_argument(args, "absent"), std::nullopt);
    EXPECT_EQ(error_code([&] { uuid_argument(args, "bad_id"); }), "22P02");
    EXPECT_EQ(error_code([&] { uuid_argument(args, "number_id"); }), "22P02");

    EXPECT_EQ(integer_argument(args, "limit"), 50);
    EXPECT_EQ(integer_argument(args, "limit_text"), 20);
    // 3.0 counts as the whole number 3, while 2.5 and "nope" are refused.
    EXPECT_EQ(integer_argument(args, "limit_float"), 3);
    EXPECT_EQ(error_code([&] { integer_argument(args, "limit_fraction"); }), "22P02");
    EXPECT_EQ(error_code([&] { integer_argument(args, "bad_id"); }), "22P02");

    EXPECT_EQ(text_argument(args, "flag"), "true");
    EXPECT_EQ(text_argument(args, "nothing"), std::nullopt);
}

TEST(RequireSignedIn, OnlyAccountsAndTheServiceRole) {
    // A default Caller is refused; an authenticated caller with an id and the service role without
    // one both pass.
    EXPECT_EQ(error_code([] { require_signed_in(Caller{}, "f"); }), "42501");
    EXPECT_EQ(error_code([] { require_signed_in(Caller{Caller::Role::authenticated, "u", "e"}, "f"); }), "");
    EXPECT_EQ(error_code([] { require_signed_in(Caller{Caller::Role::service_role, "", ""}, "f"); }), "");
}

}  // namespace
}  // namespace domivel::dataservice::functions
