/*
 * Builds the service settings from environment variables and, for the two secrets, from a JSON
 * file in the data folder. settings_from_environment checks each variable it finds and throws
 * SettingsError naming that variable; secrets it is not given stay empty.
 * ensure_data_folder_and_secrets runs on the result afterwards. It creates the folder, reads the
 * stored secrets or generates them, and fills whichever fields are still empty. It rewrites the
 * file through a temporary file only when something was generated.
 */
#include "settings/settings.hpp"

#include "auth/crypto.hpp"
#include "auth/jwt.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef DOMIVEL_DEFAULT_ANON_KEY
#define DOMIVEL_DEFAULT_ANON_KEY ""
#endif

namespace domivel::dataservice {
namespace {

// The minimum length applies to secrets from the environment; a shorter stored value is replaced
// instead of used.
constexpr std::size_t minimum_secret_length = 32;
constexpr const char* secrets_file_name = "secrets.json";

// Going through unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A variable set to the empty string is treated as if it were not set.
std::optional<std::string> non_empty(const EnvLookup& env, std::string_view name) {
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::filesystem::path default_data_dir(const EnvLookup& env) {
    const std::filesystem::path app_folder = "fr.domivel.locations";
    // XDG_DATA_HOME is used only when it is absolute; a relative value falls through to HOME.
    if (const auto xdg = non_empty(env, "XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg) / app_folder / "data";
    }
    if (const auto home = non_empty(env, "HOME")) {
        return std::filesystem::path(*home) / ".local" / "share" / app_folder / "data";
    }
    throw SettingsError("DOMIVEL_DATA_DIR is not set and neither XDG_DATA_HOME nor HOME is");
}

// A whole number from `least` to `most`, digits only; otherwise an error naming the variable.
std::uint64_t parse_bounded(std::string_view text, const char* variable, const char* unit, std::uint64_t least,
                            std::uint64_t most) {
    // At most 12 digits keeps the value below 10^12, so stoull cannot overflow; signs, inner
    // spaces and longer strings fail. For example, "-1" fails the digit test, and "65536" passes
    // it but exceeds 65535.
    const bool digits = !text.empty() && text.size() <= 12 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::uint64_t value = digits ? std::stoull(std::string(text)) : 0;
    if (!digits || value < least || value > most) {
        // The unit carries its own leading space, giving messages such as "must be a number of
        // bytes from 1 to 1073741824".
        throw SettingsError(std::string(variable) + " must be a number" + unit + " from " + std::to_string(least) +
                            " to " + std::to_string(most));
    }
    return value;
}

bool has_control_or_space(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes up to 0x20 cover the space and every C0 control character; 0x7F is DEL.
        return u <= 0x20 || u == 0x7F;
    });
}

// Writes a ".tmp" file beside the target and renames it over the target, so the path holds either
// the old content or the complete new one.
void write_private_file(const std::filesystem::path& path, std::string_view content) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw SettingsError("cannot write " + temporary.string() + ": " + std::strerror(errno));
    // fchmod is needed because open's mode is masked by the umask and ignored when the ".tmp" file
    // already exists.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const auto n = ::write(fd, content.data() + written, content.size() - written);
        // An interrupted write is retried, and a short write loops on for the rest; a write
        // returning 0 counts as failure.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // fsync runs before the rename so the contents are on disk before the file takes the real
    // name.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is always released; putting
    // close first keeps && from skipping it.
    ok = (::close(fd) == 0) && ok;
    // On any failure the temporary file is removed, and the existing file at path is left
    // untouched.
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw SettingsError("cannot write " + path.string());
    }
}

nlohmann::json read_secrets_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    // A missing or unreadable file reads as an empty object, so the first start generates both
    // secrets.
    if (!in) return nlohmann::json::object();
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions off yields a discarded value on bad JSON; such a file is reported
    // and never overwritten.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw SettingsError("the secrets file in the data folder is damaged: " + path.string());
    }
    // Tighten the mode in case someone copied the folder with a permissive umask.
    std::error_code ignored;
    // A failure to change the mode is ignored and does not stop startup.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
    return parsed;
}

std::string stored_text(const nlohmann::json& secrets, const char* key) {
    const auto it = secrets.find(key);
    // A missing or non-string entry reads as empty, which the caller treats as too short and
    // regenerates.
    return it != secrets.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

std::string make_service_role_key(std::string_view jwt_secret) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // Counting 366 days per year makes the span at least ten calendar years.
    constexpr std::int64_t ten_years = 10LL * 366 * 24 * 3600;
    // iat and exp are seconds since the epoch, and the token is signed with the secret passed in.
    return auth::sign_jwt({{"iss", "domivel"}, {"ref", "local"}, {"role", "service_role"},
                           {"iat", now}, {"exp", now + ten_years}},
                          jwt_secret);
}

}  // namespace

bool Settings::is_super_admin(std::string_view email) const {
    // super_admins holds lower-cased addresses from parse_email_list, so lower-casing the query
    // makes the match case-insensitive.
    const std::string wanted = lower(email);
    return std::find(super_admins.begin(), super_admins.end(), wanted) != super_admins.end();
}

EnvLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a NUL-terminated name, which a string_view does not guarantee, hence the
        // copy. A variable set to the empty string is returned as set.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::optional<bool> parse_flag(std::string_view text) {
    // Trimming and lower-casing first means " on " and "YES" are accepted; empty text counts as
    // off.
    const std::string value = lower(trim(text));
    if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
    if (value.empty() || value == "0" || value == "false" || value == "no" || value == "off") return false;
    return std::nullopt;
}

std::vector<std::string> parse_email_list(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Each comma-separated item is trimmed and lower-cased, and empty items are skipped, so " , "
    // gives an empty list.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        // Without a comma the count is npos, which takes the rest of the text.
        const auto item = trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!item.empty()) out.push_back(lower(item));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

Settings settings_from_environment(const EnvLookup& env) {
    Settings settings;
    if (const auto dir = non_empty(env, "DOMIVEL_DATA_DIR")) {
        // A relative DOMIVEL_DATA_DIR is resolved against the working directory at startup.
        settings.data_dir = std::filesystem::absolute(*dir);
    } else {
        settings.data_dir = default_data_dir(env);
    }
    if (const auto port = non_empty(env, "DOMIVEL_PORT")) {
        // 0 is accepted here and means a free port.
        settings.port = static_cast<std::uint16_t>(parse_bounded(trim(*port), "DOMIVEL_PORT", "", 0, 65535));
    }

    settings.anon_key = non_empty(env, "DOMIVEL_ANON_KEY").value_or(DOMIVEL_DEFAULT_ANON_KEY);
    if (settings.anon_key.empty()) {
        throw SettingsError("DOMIVEL_ANON_KEY is not set and no default public key was built in");
    }
    if (has_control_or_space(settings.anon_key)) {
        throw SettingsError("DOMIVEL_ANON_KEY must not contain spaces or control characters");
    }
    if (const auto secret = non_empty(env, "DOMIVEL_JWT_SECRET")) {
        // Only the length of the JWT secret is checked; unlike the keys, it may contain spaces.
        if (secret->size() < minimum_secret_length) {
            throw SettingsError("DOMIVEL_JWT_SECRET must be at least 32 characters long");
        }
        settings.jwt_secret = *secret;
    }
    if (const auto key = non_empty(env, "DOMIVEL_SERVICE_ROLE_KEY")) {
        if (key->size() < minimum_secret_length || has_control_or_space(*key)) {
            throw SettingsError(
                "DOMIVEL_SERVICE_ROLE_KEY must be at least 32 characters, without spaces or control characters");
        }
        // The comparison uses the anon key resolved above, so the anon key must be read first.
        if (*key == settings.anon_key) {
            throw SettingsError("DOMIVEL_SERVICE_ROLE_KEY must differ from the public key");
        }
        settings.service_role_key = *key;
    }
    // Read with env rather than non_empty: a set but empty variable yields an empty list.
    if (const auto admins = env("DOMIVEL_SUPER_ADMINS")) settings.super_admins = parse_email_list(*admins);
    // A set but empty variable parses as off through parse_flag.
    if (const auto confirm = env("DOMIVEL_EMAIL_CONFIRM")) {
        const auto flag = parse_flag(*confirm);
        if (!flag) throw SettingsError("DOMIVEL_EMAIL_CONFIRM must be on or off (1/0, true/false)");
        settings.email_confirm = *flag;
    }
    if (const auto limit = non_empty(env, "DOMIVEL_STORAGE_MAX_BYTES")) {
        // 1 byte up to 1 GiB (2^30 = 1073741824), so "2000000000" is refused.
        settings.storage_max_bytes = parse_bounded(trim(*limit), "DOMIVEL_STORAGE_MAX_BYTES", " of bytes", 1, std::uint64_t{1} << 30);
    }
    if (const auto interval = non_empty(env, "DOMIVEL_JOB_INTERVAL_SECONDS")) {
        settings.job_interval_seconds =
            static_cast<std::uint32_t>(parse_bounded(trim(*interval), "DOMIVEL_JOB_INTERVAL_SECONDS", " of seconds", 1, 7 * 24 * 3600));
    }
    return settings;
}

void ensure_data_folder_and_secrets(Settings& settings) {
    std::error_code error;
    std::filesystem::create_directories(settings.data_dir, error);
    if (error || !std::filesystem::is_directory(settings.data_dir)) {
        throw SettingsError("cannot create the data folder " + settings.data_dir.string());
    }
    // The mode is reset to 0700 even on an existing folder; a failure here is not checked.
    std::filesystem::permissions(settings.data_dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);

    // When the environment gave both secrets, the secrets file is neither read nor created.
    if (!settings.jwt_secret.empty() && !settings.service_role_key.empty()) return;

    const auto path = settings.data_dir / secrets_file_name;
    nlohmann::json secrets = read_secrets_file(path);
    bool changed = false;
    std::string stored_secret = stored_text(secrets, "jwt_secret");
    if (stored_secret.size() < minimum_secret_length) {
        auth::ensure_sodium();
        // ensure_sodium is called before random_token; the new value replaces a missing or short
        // stored secret.
        stored_secret = auth::random_token(48);
        secrets["jwt_secret"] = stored_secret;
        changed = true;
    }
    // A value from the environment wins, and the file keeps its own copy.
    if (settings.jwt_secret.empty()) settings.jwt_secret = stored_secret;

    std::string stored_key = stored_text(secrets, "service_role_key");
    if (stored_key.size() < minimum_secret_length) {
        // The generated key is signed with the stored secret.
        stored_key = make_service_role_key(stored_secret);
        secrets["service_role_key"] = stored_key;
        changed = true;
    }
    if (settings.service_role_key.empty()) settings.service_role_key = stored_key;
    // The file is written only when something was generated, so a valid file is not rewritten at
    // every start.
    if (changed) write_private_file(path, secrets.dump(2) + "\n");
    // Checked after the key is filled, because a stored key could equal the anon key.
    if (settings.service_role_key == settings.anon_key) {
        throw SettingsError("the service_role key must differ from the public key");
    }
}

}  // namespace domivel::dataservice
