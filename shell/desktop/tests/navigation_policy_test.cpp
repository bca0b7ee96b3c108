// Which URLs stay in the window, which go to the system, which are refused.
#include <gtest/gtest.h>

#include "navigation_policy.hpp"
#include "shell_config.hpp"

namespace domivel::desktop {
namespace {

struct Case {
  const char* url;
  NavigationTarget expected;
};

// Lets gtest print a failing parameter as its quoted URL.
void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class NavigationPolicyTest : public testing::TestWithParam<Case> {
 protected:
  // Built from the compiled-in pattern, so these cases test the pattern the program ships with.
  NavigationPolicy policy{shell_config().external_open_pattern};
};

TEST_P(NavigationPolicyTest, Classifies) {
  EXPECT_EQ(policy.classify(GetParam().url), GetParam().expected) << GetParam().url;
}

constexpr auto in_window = NavigationTarget::load_in_window;
constexpr auto outside = NavigationTarget::open_externally;
constexpr auto refused = NavigationTarget::refuse;

// Our origin counts only when the host "app" is followed by the end, "/", "?" or "#", also behind
// "blob:"; a port, a longer host or a blob of another origin is refused.
INSTANTIATE_TEST_SUITE_P(
    OwnOrigin, NavigationPolicyTest,
    testing::Values(Case{"domivel://app/index.html", in_window},
                    Case{"domivel://app/reset-password#access_token=x&type=recovery", in_window},
                    Case{"domivel://app", in_window},
                    Case{"domivel://app?x=1", in_window},
                    Case{"blob:domivel://app/6f1c2a9e-1111-4a4a-9c9c-0123456789ab", in_window},
                    Case{"about:blank", in_window},
                    // Look-alikes of our origin are someone else's.
                    Case{"domivel://app.evil.example/index.html", refused},
                    Case{"domivel://app:8080/index.html", refused},
                    Case{"domivel://apps/index.html", refused},
                    Case{"blob:https://example.com/6f1c2a9e", refused},
                    Case{"blob:domivel://application/x", refused}));

INSTANTIATE_TEST_SUITE_P(
    ExternalLinks, NavigationPolicyTest,
    testing::Values(Case{"mailto:contact@example.com", outside},
                    Case{"tel:0102030405", outside},
                    Case{"https://example.com/aide", outside},
                    Case{"http://127.0.0.1:54321/auth/v1/verify?token=x", outside},
                    // The pattern wants a word character and at least one more character.
                    Case{"mailto:", refused},
                    Case{"mailto:a", refused},
                    Case{"tel:+221770000000", refused},  // "+" is not a word character
                    Case{"https://", refused},
                    Case{"https:///etc/passwd", refused},
                    Case{"HTTPS://example.com", refused},
                    Case{"ftp://example.com/file", refused}));

// A dropped file's URL, script and data URLs, about pages other than blank and srcdoc, and the
// empty URL are refused; the leading space fails the pattern's "^" anchor.
INSTANTIATE_TEST_SUITE_P(
    Refused, NavigationPolicyTest,
    testing::Values(Case{"file:///home/user/Documents/bail.pdf", refused},  // a dropped file
                    Case{"javascript:alert(1)", refused},
                    Case{"data:text/html,<h1>x</h1>", refused},
                    Case{"about:config", refused},
                    Case{"", refused},
                    Case{" https://example.com", refused}));

// A leading "/" in the path is dropped so the origin's slash is not doubled, and an empty path
// gives the origin with its slash.
TEST(AppUrl, JoinsThePathToTheOrigin) {
  EXPECT_EQ(app_url("index.html"), "domivel://app/index.html");
  EXPECT_EQ(app_url("/index.html"), "domivel://app/index.html");
  EXPECT_EQ(app_url(""), "domivel://app/");
}

}  // namespace
}  // namespace domivel::desktop
