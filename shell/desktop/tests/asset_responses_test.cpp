// Requests for the private origin answered from a table: the right file and type, or 404.
#include <gtest/gtest.h>

#include "asset_responses.hpp"
#include "fixture_pages.hpp"

namespace domivel::desktop {
namespace {

// One expected answer per URL: status, content type and a piece of text the body must contain.
struct Case {
  const char* url;
  int status;
  const char* content_type;
  const char* body_contains;
};

TEST(RespondToAppRequest, ServesEmbeddedFilesWithTheirTypes) {
  // The origin with or without a slash and an extensionless path all get the index page's text,
  // and the query string in "app.js?v=2" does not stop the file being found.
  const Case cases[] = {
      {"domivel://app/", 200, "text/html", "<title>Fenêtre de test</title>"},
      {"domivel://app/index.html", 200, "text/html", "<title>Fenêtre de test</title>"},
      {"domivel://app/reset-password", 200, "text/html", "<title>Fenêtre de test</title>"},
      {"domivel://app/app.js?v=2", 200, "text/javascript", "localStorage"},
      {"domivel://app", 200, "text/html", "<title>Fenêtre de test</title>"},
  };
  for (const Case& c : cases) {
    const AssetResponse response = respond_to_app_request(fixture_pages(), c.url);
    EXPECT_EQ(response.status, c.status) << c.url;
    EXPECT_EQ(response.content_type, c.content_type) << c.url;
    EXPECT_NE(response.body.find(c.body_contains), std::string::npos) << c.url;
  }
}

TEST(RespondToAppRequest, AnswersNotFoundOutsideOurOrigin) {
  // Look-alike hosts, another scheme, a single slash and an empty URL must each get 404 with a
  // text/plain type.
  for (const char* url : {"domivel://app2/index.html", "domivel://ap/index.html",
                          "https://app/index.html", "domivel:/app/index.html", ""}) {
    const AssetResponse response = respond_to_app_request(fixture_pages(), url);
    EXPECT_EQ(response.status, 404) << url;
    EXPECT_EQ(response.content_type, "text/plain") << url;
  }
}

TEST(RespondToAppRequest, AnswersNotFoundWhenNothingCanServe) {
  // Without index.html there is no fallback page.
  EXPECT_EQ(respond_to_app_request(fixture_without_index(), "domivel://app/").status, 404);
  // A missing file is 404 here because there is no index.html to fall back to.
  EXPECT_EQ(respond_to_app_request(fixture_without_index(), "domivel://app/missing.js").status, 404);
  // A file that exists is still served, so the 404s above come from the missing index and not from
  // a broken table.
  EXPECT_EQ(respond_to_app_request(fixture_without_index(), "domivel://app/only.txt").status, 200);
}

}  // namespace
}  // namespace domivel::desktop
