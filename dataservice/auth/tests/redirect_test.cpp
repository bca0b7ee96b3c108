#include "auth/redirect.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::auth {
namespace {

TEST(Redirect, OnlyThePagesOwnOriginsAreAccepted) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"domivel://app", true},
        {"domivel://app/", true},
        {"domivel://app/reset-password", true},
        {"domivel://app/reset-password?x=1#y", true},
        {"http://127.0.0.1:54321", true},
        {"http://127.0.0.1:54321/reset-password", true},
        {"http://localhost:54321/reset-password", true},
        {"http://127.0.0.1:54321?next=1", true},
        // Look-alikes and tricks.
        {"domivel://application", false},
        {"domivel://app.evil.example/", false},
        {"domivel://app@evil.example/", false},
        {"domivel://app:80/", false},
        {"http://127.0.0.1:5432/", false},
        {"http://127.0.0.1:543210/", false},
        {"http://127.0.0.1:54321@evil.example/", false},
        {"http://127.0.0.1:54321.evil.example/", false},
        {"http://127.0.0.1:54321//evil.example/", false},
        {"http://127.0.0.1:54321\\@evil.example", false},
        {"https://127.0.0.1:54321/", false},
        {"http://localhost.evil.example:54321/", false},
        {"https://evil.example/", false},
        {"//evil.example/", false},
        {"/reset-password", false},
        {"javascript:alert(1)", false},
        {"http://127.0.0.1:54321/ok\r\nSet-Cookie: x", false},
        {"http://127.0.0.1:54321/a b", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_allowed_redirect(c.url, 54321), c.allowed) << c.url;
    }
}

TEST(Redirect, RefusedTargetsFallBackToTheServiceAddress) {
    EXPECT_EQ(safe_redirect("https://evil.example/", 54321), "http://127.0.0.1:54321/");
    EXPECT_EQ(safe_redirect("", 8080), "http://127.0.0.1:8080/");
    EXPECT_EQ(safe_redirect("domivel://app/reset-password", 8080), "domivel://app/reset-password");
    // The port is the one the service is bound to.
    EXPECT_EQ(safe_redirect("http://127.0.0.1:54321/reset-password", 8080), "http://127.0.0.1:8080/");
}

}  // namespace
}  // namespace domivel::dataservice::auth
