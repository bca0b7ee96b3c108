/*
 * Converts client-supplied text and JSON values into db::Value according to a column's schema
 * type, accepting PostgreSQL-style input forms. Bad input is rejected with RestError carrying
 * PostgreSQL SQLSTATE codes (22P02, 22007, 22008, 22003). value_from_json is the JSON entry point:
 * it routes strings through value_from_text, which dispatches to the per-type parsers, and checks
 * numbers and booleans itself. Dates and timestamps are validated field by field and rewritten in
 * fixed text forms, with timestamps shifted to UTC through the day-count pair days_from_civil and
 * civil_from_days.
 */
#include "rest/pg_values.hpp"

#include "rest/rest_error.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace domivel::dataservice::rest {
namespace {

using schema::ColumnType;

RestError invalid_syntax(std::string_view type, std::string_view text) {
    return RestError(400, "22P02",
                     "invalid input syntax for type " + std::string(type) + ": \"" +
                         std::string(text) + "\"");
}

RestError invalid_datetime(std::string_view type, std::string_view text) {
    return RestError(400, "22007",
                     "invalid input syntax for type " + std::string(type) + ": \"" +
                         std::string(text) + "\"");
}

RestError datetime_out_of_range(std::string_view text) {
    return RestError(400, "22008",
                     "date/time field value out of range: \"" + std::string(text) + "\"");
}

// Whitespace is whatever std::isspace accepts, removed from both ends only.
std::string_view trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `n` digits at `pos`.
std::optional<int> digits(std::string_view t, std::size_t& pos, std::size_t n) {
    // On failure pos is left unchanged; it moves past the digits only on success.
    if (pos + n > t.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_digit(t[pos + i])) return std::nullopt;
        value = value * 10 + (t[pos + i] - '0');
    }
    pos += n;
    return value;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; read_date checks the month range before it calls this.
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Treats March as the first month so a leap day falls at the end of the year. Check:
    // 1970-01-01 gives y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil: z = 0 gives 1970-01-01, and negative day counts give earlier dates.
void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

struct DateParts {
    int year, month, day;
};

// YYYY-MM-DD at the start of `t`; pos moves past it. nullopt when the shape is wrong;
// throws 22008 when the shape is right but a field is out of range.
std::optional<DateParts> read_date(std::string_view t, std::size_t& pos, std::string_view whole) {
    auto y = digits(t, pos, 4);
    if (!y || pos >= t.size() || t[pos++] != '-') return std::nullopt;
    auto m = digits(t, pos, 2);
    if (!m || pos >= t.size() || t[pos++] != '-') return std::nullopt;
    auto d = digits(t, pos, 2);
    if (!d) return std::nullopt;
    // Shape is checked before range, so "2023-02-29" or year 0000 throws 22008, while "2023-2-29"
    // just returns nullopt.
    if (*m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m) || *y < 1) {
        throw datetime_out_of_range(whole);
    }
    return DateParts{*y, *m, *d};
}

std::string format_date(int y, int m, int d) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

// Compact dump; invalid UTF-8 is replaced instead of throwing.
std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Checks the numeric grammar by hand, then parses. Text without a fraction or exponent becomes
// int64, and anything else becomes a double: "42" gives 42, "1.5e3" gives 1500.0, "." gives 22P02,
// and "1e400" overflows to infinity and gives 22003.
db::Value parse_numeric(std::string_view original) {
    const std::string_view t = trim(original);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++int_digits;
    bool fractional = false;
    if (i < t.size() && t[i] == '.') {
        fractional = true;
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) throw invalid_syntax("numeric", original);
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        fractional = true;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
        if (exp_digits == 0) throw invalid_syntax("numeric", original);
    }
    if (i != t.size()) throw invalid_syntax("numeric", original);
    const std::string text(t);
    if (!fractional) {
        std::int64_t whole = 0;
        // std::from_chars does not take a leading '+', so it is skipped; text[0] exists because
        // the grammar check required at least one digit.
        const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), whole);
        // An integer too large for int64 fails here and falls through to strtod, becoming a
        // double.
        if (ec == std::errc() && end == text.data() + text.size()) return whole;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) {
        throw RestError(400, "22003", "value overflows numeric format");
    }
    return value;
}

// A lone "+" becomes empty and gives 22P02; "9223372036854775808" parses in shape but overflows
// and gives 22003.
std::int64_t parse_integer(std::string_view original) {
    std::string_view t = trim(original);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec == std::errc::invalid_argument || end != t.data() + t.size()) {
        throw invalid_syntax("integer", original);
    }
    if (ec == std::errc::result_out_of_range) {
        throw RestError(400, "22003",
                        "value \"" + std::string(original) + "\" is out of range for type integer");
    }
    return value;
}

bool parse_boolean(std::string_view original) {
    std::string t(trim(original));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matching is case-insensitive after trimming, so " Yes " is true.
    if (t == "t" || t == "true" || t == "y" || t == "yes" || t == "on" || t == "1") return true;
    if (t == "f" || t == "false" || t == "n" || t == "no" || t == "off" || t == "0") return false;
    throw invalid_syntax("boolean", original);
}

std::string parse_date(std::string_view original) {
    const std::string_view t = trim(original);
    std::size_t pos = 0;
    const auto date = read_date(t, pos, original);
    // A timestamp given for a date keeps its day, as PostgreSQL does.
    if (!date || (pos != t.size() && t[pos] != 'T' && t[pos] != ' ')) {
        throw invalid_datetime("date", original);
    }
    return format_date(date->year, date->month, date->day);
}

std::string parse_timestamptz(std::string_view original) {
    constexpr std::string_view type = "timestamp with time zone";
    const std::string_view t = trim(original);
    std::size_t pos = 0;
    const auto date = read_date(t, pos, original);
    if (!date) throw invalid_datetime(type, original);
    // A bare date means midnight UTC.
    int hour = 0, minute = 0, second = 0, millis = 0, offset_minutes = 0;
    if (pos < t.size() && (t[pos] == 'T' || t[pos] == ' ')) {
        ++pos;
        auto h = digits(t, pos, 2);
        if (!h || pos >= t.size() || t[pos++] != ':') throw invalid_datetime(type, original);
        auto mi = digits(t, pos, 2);
        if (!mi) throw invalid_datetime(type, original);
        hour = *h;
        minute = *mi;
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            auto s = digits(t, pos, 2);
            if (!s) throw invalid_datetime(type, original);
            second = *s;
            if (pos < t.size() && t[pos] == '.') {
                ++pos;
                // Fraction digits are weighted 100, 10, 1; from the fourth digit on the weight is
                // 0, so they are consumed but dropped: ".5" gives 500 ms and ".1239" gives 123 ms.
                int scale = 100, count = 0;
                while (pos < t.size() && is_digit(t[pos])) {
                    millis += (t[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                    ++count;
                }
                if (count == 0) throw invalid_datetime(type, original);
            }
        }
        // 24:00 is allowed only with zero minutes, seconds and milliseconds; second 60 passes here
        // and is clamped next.
        if (hour > 24 || minute > 59 || second > 60 ||
            (hour == 24 && (minute || second || millis))) {
            throw datetime_out_of_range(original);
        }
        if (second == 60) second = 59;  // a leap second is kept within its minute
        if (pos < t.size() && (t[pos] == 'Z' || t[pos] == 'z')) {
            ++pos;
        } else if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
            const int sign = t[pos++] == '-' ? -1 : 1;
            auto oh = digits(t, pos, 2);
            if (!oh) throw invalid_datetime(type, original);
            int om = 0;
            // Offsets may be +hh, +hhmm or +hh:mm; anything after the hours must be exactly two
            // minute digits.
            if (pos < t.size() && t[pos] == ':') ++pos;
            if (pos < t.size()) {
                auto m = digits(t, pos, 2);
                if (!m) throw invalid_datetime(type, original);
                om = *m;
            }
            if (*oh > 15 || om > 59) throw datetime_out_of_range(original);
            offset_minutes = sign * (*oh * 60 + om);
        }
    }
    if (pos != t.size()) throw invalid_datetime(type, original);

    // Local minutes since the epoch, minus the offset, give UTC minutes: 2024-01-01T01:30+02:00 is
    // 90 - 120 = -30 minutes into its day.
    std::int64_t total_minutes =
        days_from_civil(date->year, static_cast<unsigned>(date->month),
                        static_cast<unsigned>(date->day)) * 1440 +
        hour * 60 + minute - offset_minutes;
    // Floor division for negative totals: -30 gives days = -1 and minute_of_day = 1410, which is
    // 23:30 on the previous day.
    const std::int64_t days = total_minutes >= 0 ? total_minutes / 1440
                                                 : -((-total_minutes + 1439) / 1440);
    const auto minute_of_day = static_cast<int>(total_minutes - days * 1440);
    int y, m, d;
    civil_from_days(days, y, m, d);
    // The range is checked after the shift to UTC, so 9999-12-31T23:00-05:00 lands in year 10000
    // and throws 22008.
    if (y < 1 || y > 9999) throw datetime_out_of_range(original);
    char buffer[64];
    // The output is always UTC with exactly three millisecond digits and a +00:00 suffix.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", y, m, d,
                  minute_of_day / 60, minute_of_day % 60, second, millis);
    std::string out(buffer);
    return out;
}

std::string parse_uuid(std::string_view original) {
    std::string_view t = trim(original);
    // Braces are stripped, and the hex digits are collected in lowercase with hyphens skipped; any
    // other character gives 22P02.
    if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
    std::string hex;
    for (char c : t) {
        if (c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw invalid_syntax("uuid", original);
        hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 32) throw invalid_syntax("uuid", original);
    // Hyphens are allowed only between groups of four digits, as PostgreSQL allows.
    std::size_t digits_seen = 0;
    // A hyphen may not come first or last, may not follow another hyphen, and may only come after
    // a multiple of four hex digits.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '-') {
            if (i == 0 || i + 1 == t.size() || t[i - 1] == '-' || digits_seen % 4 != 0) {
                throw invalid_syntax("uuid", original);
            }
        } else {
            ++digits_seen;
        }
    }
    // Always written back in the canonical 8-4-4-4-12 lowercase form.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

db::Value value_from_text(const schema::Column& column, std::string_view text) {
    switch (column.type) {
        case ColumnType::uuid: return parse_uuid(text);
        case ColumnType::numeric: return parse_numeric(text);
        case ColumnType::integer: return parse_integer(text);
        // Booleans are stored as the integers 1 and 0.
        case ColumnType::boolean: return std::int64_t{parse_boolean(text) ? 1 : 0};
        case ColumnType::date: return parse_date(text);
        case ColumnType::timestamptz: return parse_timestamptz(text);
        case ColumnType::jsonb: {
            // Parses without exceptions; the value is re-dumped compactly, so stored JSON text is
            // normalised.
            auto parsed = nlohmann::json::parse(text, nullptr, false);
            if (parsed.is_discarded()) throw invalid_syntax("json", text);
            return json_text(parsed);
        }
        case ColumnType::text:
        case ColumnType::other: break;
    }
    // Text and other columns keep the text exactly as given, untrimmed.
    return std::string(text);
}

db::Value value_from_json(const schema::Column& column, const nlohmann::json& value) {
    // JSON null becomes NULL for any type; a jsonb column stores the compact text of any JSON
    // value, so the string "abc" is stored with its quotes.
    if (value.is_null()) return nullptr;
    const ColumnType type = column.type;
    if (type == ColumnType::jsonb) return json_text(value);
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const bool typed = type != ColumnType::text && type != ColumnType::other;
        // An empty string becomes NULL only for a nullable typed column; on a not-null column it
        // reaches that type's parser and is rejected there (22P02 or 22007).
        if (text.empty() && typed && !column.not_null) return nullptr;
        return value_from_text(column, text);
    }
    switch (type) {
        case ColumnType::text:
        case ColumnType::other:
            // Text columns store booleans as "true" or "false", and numbers, arrays and objects as
            // compact JSON text.
            if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
            return json_text(value);
        case ColumnType::numeric:
            if (value.is_number_integer()) {
                // Unsigned values above INT64_MAX become a double here, while the integer case
                // below rejects them with 22003.
                if (value.is_number_unsigned() &&
                    value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
                    return static_cast<double>(value.get<std::uint64_t>());
                }
                return value.get<std::int64_t>();
            }
            if (value.is_number_float()) return value.get<double>();
            break;
        case ColumnType::integer:
            if (value.is_number_integer()) {
                if (value.is_number_unsigned() &&
                    value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
                    throw RestError(400, "22003", "value \"" + json_text(value) +
                                                      "\" is out of range for type integer");
                }
                return value.get<std::int64_t>();
            }
            if (value.is_number_float()) {
                const double d = value.get<double>();
                // Integral floats such as 3.0 become 3; 3.5 or a magnitude of at least 9.2e18
                // falls through to 22P02.
                if (std::trunc(d) == d && std::fabs(d) < 9.2e18) {
                    return static_cast<std::int64_t>(d);
                }
            }
            break;
        case ColumnType::boolean:
            if (value.is_boolean()) return std::int64_t{value.get<bool>() ? 1 : 0};
            break;
        default: break;
    }
    // Any JSON kind not matched above, e.g. an array for a date or true for a numeric column,
    // gives 22P02 naming the PostgreSQL type.
    throw invalid_syntax(schema::postgres_type_name(type), json_text(value));
}

}  // namespace domivel::dataservice::rest
