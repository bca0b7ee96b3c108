/*
 * Decodes form-encoded query strings: parse_form splits on '&', splits each part on its first '=',
 * percent-decodes key and value separately with '+' as space, then requires both to be valid
 * UTF-8. percent_decode keeps malformed escapes as literal text. is_valid_utf8 checks the decoded
 * bytes rather than the raw input, so escaped bytes are checked too.
 */
#include "rest/query_string.hpp"

#include "rest/rest_error.hpp"

namespace domivel::dataservice::rest {
namespace {

// -1 marks a non-hex digit, which makes the caller keep the escape as written.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' needs two more characters: "%2C" becomes ',' while "%zz" or a "%4" at the end is
        // copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // A '+' produced by "%2B" is never turned into a space, because decoded escapes skip this
        // line.
        out += (c == '+' && plus_is_space) ? ' ' : c;
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) ||
            (extra == 3 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // Using <= lets an empty query run once; empty parts from "&&" or a trailing '&' are skipped.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view part = query.substr(start, end - start);
        if (!part.empty()) {
            // Only the first '=' splits, so "a=b=c" gives the value "b=c".
            const std::size_t eq = part.find('=');
            std::string key = percent_decode(part.substr(0, eq), true);
            std::string value =
                eq == std::string_view::npos ? std::string() : percent_decode(part.substr(eq + 1), true);
            if (!is_valid_utf8(key) || !is_valid_utf8(value)) {
                throw parse_error("The query string is not valid UTF-8");
            }
            pairs.emplace_back(std::move(key), std::move(value));
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace domivel::dataservice::rest
