// The service's settings, read from the environment, plus the two secrets that live in the
// data folder when the environment does not give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice {

struct Settings {
    std::filesystem::path data_dir;
    std::uint16_t port = 54321;  // 0 picks a free port
    std::string anon_key;
    std::string jwt_secret;        // never printed or logged
    std::string service_role_key;  // never printed or logged
    std::vector<std::string> super_admins;  // lower-case e-mail addresses
    bool email_confirm = false;
    std::size_t storage_max_bytes = 5 * 1024 * 1024;  // largest file one upload may store
    std::uint32_t job_interval_seconds = 3600;  // between runs of the scheduled checks

    bool is_super_admin(std::string_view email) const;
};

struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looks up one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

EnvLookup process_environment();

// Reads DOMIVEL_DATA_DIR, DOMIVEL_PORT, DOMIVEL_ANON_KEY, DOMIVEL_JWT_SECRET,
// DOMIVEL_SERVICE_ROLE_KEY, DOMIVEL_SUPER_ADMINS, DOMIVEL_EMAIL_CONFIRM,
// DOMIVEL_STORAGE_MAX_BYTES and DOMIVEL_JOB_INTERVAL_SECONDS. Secrets that are not
// set stay empty here. Throws SettingsError with a message naming the bad variable.
Settings settings_from_environment(const EnvLookup& env);

// Creates the data folder (mode 0700) and fills the secrets the environment did not give from
// the folder's secrets file, generating and storing them (mode 0600) at first start.
void ensure_data_folder_and_secrets(Settings& settings);

// Parses an on/off flag ("1", "true", "yes", "on" / "0", "false", "no", "off", empty).
std::optional<bool> parse_flag(std::string_view text);

// "a@b.fr, C@D.fr" → {"a@b.fr", "c@d.fr"}; blanks are skipped.
std::vector<std::string> parse_email_list(std::string_view text);

}  // namespace domivel::dataservice
