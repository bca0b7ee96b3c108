/*
 * Tests settings parsing against a fake environment built from a map, and the secrets file in a
 * temporary folder. The map-backed lookup stands in for process_environment, so each case controls
 * exactly which variables are set. The SecretsFile fixture gives each run a folder named after the
 * process id, which is removed before and after every test.
 */
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

namespace domivel::dataservice {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// The lambda captures a copy, so it outlives the temporary map; std::less<> lets find take the
// string_view without building a string.
EnvLookup lookup(const Env& env) {
    return [env](std::string_view name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

// 40 and 48 characters, both above the 32-character minimum.
const std::string long_secret(40, 's');
const std::string service_key(48, 'k');

TEST(Settings, DefaultsComeFromTheUsersDataFolder) {
    // With no DOMIVEL_DATA_DIR and no XDG_DATA_HOME, the folder falls back to HOME/.local/share.
    const auto settings = settings_from_environment(lookup({{"HOME", "/home/marie"}, {"DOMIVEL_ANON_KEY", "anon"}}));
    EXPECT_EQ(settings.data_dir, "/home/marie/.local/share/fr.domivel.locations/data");
    EXPECT_EQ(settings.port, 54321);
    EXPECT_EQ(settings.anon_key, "anon");
    EXPECT_TRUE(settings.jwt_secret.empty());
    EXPECT_TRUE(settings.service_role_key.empty());
    EXPECT_FALSE(settings.email_confirm);
    EXPECT_TRUE(settings.super_admins.empty());

    const auto xdg = settings_from_environment(
        lookup({{"HOME", "/home/marie"}, {"XDG_DATA_HOME", "/data"}, {"DOMIVEL_ANON_KEY", "anon"}}));
    EXPECT_EQ(xdg.data_dir, "/data/fr.domivel.locations/data");
}

TEST(Settings, EveryVariableIsRead) {
    const auto settings = settings_from_environment(lookup({
        {"DOMIVEL_DATA_DIR", "/tmp/domivel-data"},
        {"DOMIVEL_PORT", "0"},
        {"DOMIVEL_ANON_KEY", "anon-key"},
        {"DOMIVEL_JWT_SECRET", long_secret},
        {"DOMIVEL_SERVICE_ROLE_KEY", service_key},
        {"DOMIVEL_SUPER_ADMINS", " Admin@Example.fr, ,boss@example.fr "},
        {"DOMIVEL_EMAIL_CONFIRM", "on"},
        {"DOMIVEL_STORAGE_MAX_BYTES", "1024"},
        {"DOMIVEL_JOB_INTERVAL_SECONDS", " 60 "},
    }));
    EXPECT_EQ(settings.data_dir, "/tmp/domivel-data");
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.jwt_secret, long_secret);
    EXPECT_EQ(settings.service_role_key, service_key);
    // The blank item between commas is dropped, surrounding spaces are trimmed, and addresses are
    // lower-cased.
    EXPECT_EQ(settings.super_admins, (std::vector<std::string>{"admin@example.fr", "boss@example.fr"}));
    EXPECT_TRUE(settings.is_super_admin("ADMIN@example.FR"));
    EXPECT_FALSE(settings.is_super_admin("other@example.fr"));
    EXPECT_TRUE(settings.email_confirm);
    EXPECT_EQ(settings.storage_max_bytes, 1024u);
    // " 60 " is trimmed before the digit check.
    EXPECT_EQ(settings.job_interval_seconds, 60u);
}

TEST(Settings, BadValuesAreRefusedWithTheVariablesName) {
    struct Case {
        Env env;
        // A substring that the error message must contain.
        const char* names;
    };
    const Case cases[] = {
        {{{"DOMIVEL_PORT", "65536"}}, "DOMIVEL_PORT"},
        {{{"DOMIVEL_PORT", "-1"}}, "DOMIVEL_PORT"},
        {{{"DOMIVEL_PORT", "80a"}}, "DOMIVEL_PORT"},
        {{{"DOMIVEL_PORT", "999999999999"}}, "DOMIVEL_PORT"},
        {{{"DOMIVEL_JWT_SECRET", "short"}}, "DOMIVEL_JWT_SECRET"},
        {{{"DOMIVEL_SERVICE_ROLE_KEY", "short"}}, "DOMIVEL_SERVICE_ROLE_KEY"},
        {{{"DOMIVEL_SERVICE_ROLE_KEY", std::string(40, 'a')}, {"DOMIVEL_ANON_KEY", std::string(40, 'a')}},
         "DOMIVEL_SERVICE_ROLE_KEY"},
        {{{"DOMIVEL_EMAIL_CONFIRM", "maybe"}}, "DOMIVEL_EMAIL_CONFIRM"},
        {{{"DOMIVEL_ANON_KEY", "has space"}}, "DOMIVEL_ANON_KEY"},
        {{{"DOMIVEL_STORAGE_MAX_BYTES", "0"}}, "DOMIVEL_STORAGE_MAX_BYTES"},
        {{{"DOMIVEL_STORAGE_MAX_BYTES", "abc"}}, "DOMIVEL_STORAGE_MAX_BYTES"},
        {{{"DOMIVEL_STORAGE_MAX_BYTES", "2000000000"}}, "DOMIVEL_STORAGE_MAX_BYTES"},
        {{{"DOMIVEL_JOB_INTERVAL_SECONDS", "0"}}, "DOMIVEL_JOB_INTERVAL_SECONDS"},
        {{{"DOMIVEL_JOB_INTERVAL_SECONDS", "604801"}}, "DOMIVEL_JOB_INTERVAL_SECONDS"},
        {{{"DOMIVEL_JOB_INTERVAL_SECONDS", "99999999999999999999"}}, "DOMIVEL_JOB_INTERVAL_SECONDS"},
    };
    for (const auto& c : cases) {
        Env env = c.env;
        // emplace does not overwrite, so a case's own DOMIVEL_ANON_KEY is kept; the data dir is
        // given so HOME is not needed.
        env.emplace("DOMIVEL_DATA_DIR", "/tmp/x");
        env.emplace("DOMIVEL_ANON_KEY", "anon");
        try {
            settings_from_environment(lookup(env));
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "accepted " << c.names;
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos) << error.what();
        }
    }
}

TEST(Settings, FlagsAndAddressLists) {
    for (const char* on : {"1", "true", "YES", " on "}) EXPECT_EQ(parse_flag(on), true) << on;
    for (const char* off : {"", "0", "false", "No", "off"}) EXPECT_EQ(parse_flag(off), false) << off;
    // "2" is neither an on word nor an off word.
    EXPECT_EQ(parse_flag("2"), std::nullopt);
    EXPECT_EQ(parse_email_list(""), std::vector<std::string>{});
    EXPECT_EQ(parse_email_list("A@b.fr"), std::vector<std::string>{"a@b.fr"});
}

class SecretsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; leftovers from an earlier run are
        // removed.
        dir_ = std::filesystem::temp_directory_path() / ("domivel-settings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Settings fresh() {
        Settings settings;
        // Two levels that do not exist yet, so parent folders must be created too.
        settings.data_dir = dir_ / "nested" / "data";
        settings.anon_key = "anon";
        return settings;
    }
    std::filesystem::path dir_;
};

TEST_F(SecretsFile, GeneratedOnceKeptPrivateAndReusedAtTheNextStart) {
    auto first = fresh();
    ensure_data_folder_and_secrets(first);
    EXPECT_GE(first.jwt_secret.size(), 32u);
    EXPECT_GE(first.service_role_key.size(), 32u);
    EXPECT_NE(first.service_role_key, first.anon_key);

    struct stat info {};
    ASSERT_EQ(::stat((first.data_dir / "secrets.json").c_str(), &info), 0);
    // Only the permission bits are compared: 0600 for the file and 0700 for the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(first.data_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto second = fresh();
    // The second start finds the file and reuses both secrets instead of generating new ones.
    ensure_data_folder_and_secrets(second);
    EXPECT_EQ(second.jwt_secret, first.jwt_secret);
    EXPECT_EQ(second.service_role_key, first.service_role_key);
}

TEST_F(SecretsFile, EnvironmentValuesWinOverTheFile) {
    auto generated = fresh();
    ensure_data_folder_and_secrets(generated);
    auto given = fresh();
    given.jwt_secret = long_secret;
    ensure_data_folder_and_secrets(given);
    EXPECT_EQ(given.jwt_secret, long_secret);
    // The JWT secret comes from the settings, while the service key still comes from the file
    // written by the first run.
    EXPECT_EQ(given.service_role_key, generated.service_role_key);
}

TEST_F(SecretsFile, ADamagedFileIsReportedNotOverwritten) {
    auto settings = fresh();
    std::filesystem::create_directories(settings.data_dir);
    std::ofstream(settings.data_dir / "secrets.json") << "{not json";
    // Parsing fails before any write, so the damaged content is left as it was.
    EXPECT_THROW(ensure_data_folder_and_secrets(settings), SettingsError);
    std::ifstream in(settings.data_dir / "secrets.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{not json");
}

}  // namespace
}  // namespace domivel::dataservice
