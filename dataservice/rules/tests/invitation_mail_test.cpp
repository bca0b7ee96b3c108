/*
 * Tests the text of team_invitation_email and how it cleans outside values, along with
 * MailQueue::deliver_pending against a real outbox folder. Queue rows come from inserting
 * team_members rows on the fixture database. The .eml files written into a temporary folder are
 * read back to see what was sent.
 */
#include "rules/invitation_mail.hpp"

#include "rules_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace domivel::dataservice::rules::testing {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TemporaryFolder {
public:
    // A random number in the name keeps repeated or parallel runs from sharing a folder.
    TemporaryFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("domivel-rules-test-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A missing folder yields no messages, and files without the .eml extension are skipped.
std::vector<std::string> messages_in(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".eml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        out.push_back(text.str());
    }
    return out;
}

// The recipient is lowercased, and role receptionist is shown as Réceptionniste.
TEST(TeamInvitationEmail, NamesTheInviterTheRoleAndTheCode) {
    const auto message = team_invitation_email(
        "Fatou@Example.SN", {{"member_name", "Fatou Sow"}, {"role", "receptionist"},
                             {"token", "abc_DEF-123"}, {"inviter", "Alice Diallo"}});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->to, "fatou@example.sn");
    EXPECT_EQ(message->subject, "Invitation à rejoindre l'équipe de Alice Diallo sur Domivel");
    EXPECT_EQ(message->body,
              "Bonjour Fatou Sow,\n\n"
              "Alice Diallo vous invite à rejoindre son équipe sur Domivel en tant que Réceptionniste.\n"
              "\nVotre code d'invitation :\nabc_DEF-123\n"
              "\nSi vous ne vous attendiez pas à cette invitation, ignorez ce message.\n\nL'équipe Domivel\n");
}

// A CR LF in the name becomes two spaces and a leading newline in the inviter disappears, so no
// text starts a new header line. A non-string role reads as Membre, and with no token the code
// section is left out. Empty addresses, and addresses without an @ or with a line break or space,
// give nullopt.
TEST(TeamInvitationEmail, OutsideTextCannotBreakTheMessage) {
    const auto message = team_invitation_email(
        "x@example.sn", {{"member_name", "Eve\r\nBcc: victim@example.com"},
                         {"inviter", "\nX-Evil: 1"}, {"role", 42}});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->subject, "Invitation à rejoindre l'équipe de X-Evil: 1 sur Domivel");
    EXPECT_EQ(message->body.rfind("Bonjour Eve  Bcc: victim@example.com,\n", 0), 0u) << message->body;
    EXPECT_NE(message->body.find("en tant que Membre."), std::string::npos);
    EXPECT_EQ(message->body.find("code d'invitation"), std::string::npos);  // no token, no code

    for (const char* bad : {"", "pas une adresse", "a@b.fr\r\nBcc: x@y.fr", "a b@c.fr"}) {
        EXPECT_FALSE(team_invitation_email(bad, nlohmann::json::object())) << bad;
    }
}

class MailQueueTest : public RulesTest {
protected:
    // Each invited member inserted here adds one rule_mail_queue row through the database rules.
    void invite(const std::string& email) {
        exec("INSERT INTO team_members (owner_id, full_name, email, invitation_token) "
             "VALUES (?1, 'Membre', ?2, 'tok')", {alice, email});
    }
    TemporaryFolder folder;
    // Members are built in declaration order, so folder exists before the queue takes its path.
    MailQueue queue{auth::Outbox(folder.path() / "outbox")};
};

// The second invite is rolled back with its transaction, so only one message goes out and a second
// delivery finds nothing.
TEST_F(MailQueueTest, SendsWhatCommittedOnceAndNothingOfARollback) {
    invite("fatou@example.sn");
    {
        db::Transaction abandoned(db);
        invite("jamais@example.sn");
    }  // rolled back
    EXPECT_EQ(queue.deliver_pending(db, std::chrono::system_clock::now()), 1);
    EXPECT_EQ(queue.deliver_pending(db, std::chrono::system_clock::now()), 0);
    const auto sent = messages_in(folder.path() / "outbox");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("To: fatou@example.sn\r\n"), std::string::npos);
    EXPECT_EQ(count("SELECT count(*) FROM rule_mail_queue"), 0);
}

// The unusable address is not counted in the result but is still removed from the queue.
TEST_F(MailQueueTest, AnUnusableAddressIsDroppedWithoutStoppingTheOthers) {
    invite("pas une adresse");
    invite("awa@example.sn");
    EXPECT_EQ(queue.deliver_pending(db, std::chrono::system_clock::now()), 1);
    EXPECT_EQ(messages_in(folder.path() / "outbox").size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM rule_mail_queue"), 0);
}

// A regular file sits where the outbox folder should be, so writing fails and the row stays queued
// until a working queue delivers it.
TEST_F(MailQueueTest, AnOutboxThatCannotBeWrittenKeepsTheMessageQueued) {
    invite("fatou@example.sn");
    // A file where the outbox folder should be.
    std::ofstream(folder.path() / "blocked") << "x";
    MailQueue blocked{auth::Outbox(folder.path() / "blocked")};
    EXPECT_EQ(blocked.deliver_pending(db, std::chrono::system_clock::now()), 0);
    EXPECT_EQ(count("SELECT count(*) FROM rule_mail_queue"), 1);
    EXPECT_EQ(queue.deliver_pending(db, std::chrono::system_clock::now()), 1);
}

}  // namespace
}  // namespace domivel::dataservice::rules::testing
