/*
 * Checks the URL helpers against hand-written inputs. It covers percent_decode with and without
 * '+' read as a space, and its refusal of short, non-hex and NUL escapes. It covers parse_query
 * keeping order, repeats and empty values, and form_encode output that decodes back to its input.
 */
#include "server/url.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice {
namespace {

TEST(Url, PercentDecodingOfQueriesAndPaths) {
    struct Case {
        const char* input;
        bool plus_is_space;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a+b%26c%3Dd%2C%C3%A9", true, "a b&c=d,é"},
        {"a+b", false, "a+b"},
        {"%2B", true, "+"},
        {"100%25", true, "100%"},
        {"%", true, std::nullopt},
        {"%4", true, std::nullopt},
        {"%zz", true, std::nullopt},
        {"%00", true, std::nullopt},
        {"", true, ""},
    };
    // Streaming the input into the failure message names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input, c.plus_is_space), c.expected) << c.input;
}

TEST(Url, QueryParametersKeepOrderRepeatsAndEmptyValues) {
    const auto params = parse_query("grant_type=password&scope=&x&a=1&a=2&redirect_to=domivel%3A%2F%2Fapp%2Freset-password");
    ASSERT_TRUE(params);
    const QueryParams expected = {{"grant_type", "password"}, {"scope", ""}, {"x", ""}, {"a", "1"}, {"a", "2"},
                                  {"redirect_to", "domivel://app/reset-password"}};
    EXPECT_EQ(*params, expected);
    EXPECT_EQ(query_value(*params, "a"), "1");
    EXPECT_EQ(query_value(*params, "missing"), std::nullopt);
    EXPECT_FALSE(parse_query("a=%G1"));
    // A query made only of separators gives three empty pairs, all skipped, so the result is an
    // empty list rather than nullopt.
    EXPECT_EQ(parse_query("&&")->size(), 0u);
}

TEST(Url, FormEncodingRoundTrips) {
    const std::string text = "Email link is invalid or has expired & more=é/+";
    const auto encoded = form_encode(text);
    // find_first_of tests single bytes, so each byte of the UTF-8 'é' must also be gone from the
    // encoded text.
    EXPECT_EQ(encoded.find_first_of(" &=/é"), std::string::npos);
    EXPECT_EQ(percent_decode(encoded, true), text);
    // Unreserved characters pass through unchanged; only the space becomes '+'.
    EXPECT_EQ(form_encode("a-b_c.d~e f"), "a-b_c.d~e+f");
}

}  // namespace
}  // namespace domivel::dataservice
