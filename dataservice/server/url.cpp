/*
 * Percent-decodes URL text, splits form-encoded query strings into ordered name/value pairs, and
 * form-encodes text. parse_query splits on '&' and on the first '=', then runs each half through
 * percent_decode with '+' as a space, so one bad escape fails the whole query. query_value scans
 * those pairs. form_encode produces text that percent_decode with plus_is_space turns back into
 * its input.
 */
#include "server/url.hpp"

namespace domivel::dataservice {
namespace {

// Returns -1 for a non-hex character so the caller can reject the escape with a single sign test.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    // The output is never longer than the input, because each escape turns three characters into
    // one.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow '%': for "%4" (size 2) at i=0, i+2 is 2, which is not
            // below the size, so the input is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For example, "%2B" gives 2*16+11 = 43, a '+'; a plus reached this way is never
            // turned into a space.
            const char decoded = static_cast<char>(hi * 16 + lo);
            // An encoded NUL is refused, as is a raw NUL below, so a decoded result never contains
            // NUL.
            if (decoded == '\0') return std::nullopt;
            out.push_back(decoded);
            // Skips the two hex digits; the loop's ++i then steps past the last one.
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else if (c == '\0') {
            return std::nullopt;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<QueryParams> parse_query(std::string_view query) {
    QueryParams params;
    std::size_t start = 0;
    // Using <= gives an empty query one pass with an empty pair, which is skipped, so "" parses to
    // no parameters.
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        const std::string_view pair =
            query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            // The split is at the first '=', so "a=b=c" has the value "b=c"; a pair without '='
            // such as "x" becomes name "x" with an empty value.
            auto name = percent_decode(pair.substr(0, eq), true);
            auto value = percent_decode(eq == std::string_view::npos ? std::string_view{}
                                                                     : pair.substr(eq + 1),
                                        true);
            // A bad escape in any name or value rejects the whole query instead of dropping that
            // pair.
            if (!name || !value) return std::nullopt;
            params.emplace_back(std::move(*name), std::move(*value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return params;
}

std::optional<std::string> query_value(const QueryParams& params, std::string_view name) {
    // A linear scan where the first match wins, so "a=1&a=2" gives "1".
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string form_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The unsigned copy keeps bytes at or above 0x80, such as UTF-8 parts, from indexing hex[]
        // with negative values.
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // For example, '&' (0x26) becomes "%26": 0x26 >> 4 is 2 and 0x26 & 0x0F is 6.
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 0x0F]);
        }
    }
    return out;
}

}  // namespace domivel::dataservice
