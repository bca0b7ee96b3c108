#include "auth/emails.hpp"
#include "auth/outbox.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace domivel::dataservice::auth {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("domivel-outbox-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(OutboxTest, DeliversOneCompleteMessagePerFile) {
    const Outbox outbox(folder_ / "outbox");
    const auto when = std::chrono::system_clock::from_time_t(1767607200);  // 2026-01-05 10:00:00 UTC
    const std::string link = "http://127.0.0.1:54321/auth/v1/verify?token=abc&type=recovery&redirect_to=x";
    const auto first = outbox.deliver(recovery_email("marie@example.fr", link), when);
    const auto second = outbox.deliver(recovery_email("marie@example.fr", link), when);
    EXPECT_NE(first, second);

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "outbox")) {
        EXPECT_EQ(entry.path().extension(), ".eml") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 2u);

    const std::string text = read_file(first);
    EXPECT_NE(text.find("From: Domivel <no-reply@domivel.local>\r\n"), std::string::npos);
    EXPECT_NE(text.find("To: marie@example.fr\r\n"), std::string::npos);
    EXPECT_NE(text.find("Date: Mon, 05 Jan 2026 10:00:00 +0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    // Non-ASCII subjects are encoded words; the body stays readable UTF-8.
    EXPECT_NE(text.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nBonjour,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n" + link + "\r\n"), std::string::npos) << "the link must stand on its own line";
    EXPECT_NE(text.find("réinitialisation"), std::string::npos);
}

TEST_F(OutboxTest, HeaderValuesCannotBeSplitIntoNewHeaders) {
    EmailMessage message{"a@b.fr\r\nBcc: victim@example.fr", "Sujet\r\nX-Injected: 1", "corps"};
    const auto text = Outbox::render(message, std::chrono::system_clock::now(), "id");
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(text.find("\r\nX-Injected:"), std::string::npos);
}

}  // namespace
}  // namespace domivel::dataservice::auth
