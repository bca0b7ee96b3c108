/*
 * Decides whether an object name is acceptable as a relative file path, and whether a user may
 * write it. name_problem applies whole-name rules first, then walks segment by segment and
 * character by character. It accepts a fixed set of ASCII characters and, through
 * non_ascii_letter_length, well-formed UTF-8 code points from U+00A0 up. It returns the first
 * problem found as text. user_may_write is a separate prefix check on an accepted name.
 */
#include "storage/object_name.hpp"

#include <array>

namespace domivel::dataservice::storage {
namespace {

// "/" is missing from this set because name_problem treats it as the segment separator before
// calling here.
bool is_ascii_allowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view punctuation = " -_.~()+,=@";
    return punctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

// Length of the well-formed UTF-8 sequence for a code point from U+00A0 up at the start of
// `text`, or 0. Overlong forms, surrogates and the C1 controls are refused.
std::size_t non_ascii_letter_length(std::string_view text) {
    // Lead bytes C2–DF start 2-byte sequences, E0–EF 3-byte and F0–F4 4-byte ones; C0, C1, F5 and
    // above, and continuation bytes as leads are refused.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx and adds 6 bits: "é" as C3 A9 gives (0x03 << 6)
        // | 0x29 = 0xE9, length 2.
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    constexpr std::array<char32_t, 4> minimum{0, 0, 0x800, 0x10000};
    // Refuses overlong forms, since E0 80 80 decodes to 0, below 0x800. It also refuses
    // U+0080–U+009F, since C2 80 decodes to 0x80, below 0xA0.
    if (code < minimum[length - 1] || code < 0xA0) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    // Line and paragraph separators and the byte-order mark make names that print misleadingly.
    if (code == 0x2028 || code == 0x2029 || code == 0xFEFF) return 0;
    return length;
}

}  // namespace

std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > max_name_bytes) return "the name is longer than 1024 bytes";
    if (name.front() == '/') return "the name is an absolute path";
    // Any "..", even inside a segment such as "a..b", is refused.
    if (name.find("..") != std::string_view::npos) return "the name contains \"..\"";

    std::size_t segment_start = 0;
    // The loop runs to i == size so that the last segment is checked; "a//b" and a trailing "/"
    // both give an empty segment.
    for (std::size_t i = 0; i <= name.size();) {
        if (i == name.size() || name[i] == '/') {
            const std::size_t length = i - segment_start;
            if (length == 0) return "the name has an empty segment";
            if (length > max_segment_bytes) return "a segment of the name is longer than 255 bytes";
            if (name[segment_start] == '.') return "a segment of the name starts with \".\"";
            segment_start = ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            if (!is_ascii_allowed(c)) return "the name contains a character that is not allowed";
            ++i;
            continue;
        }
        // The index jumps by the whole sequence, so continuation bytes are never tested as ASCII.
        const std::size_t length = non_ascii_letter_length(name.substr(i));
        if (length == 0) return "the name contains a character that is not allowed";
        i += length;
    }
    return std::nullopt;
}

// For user "u1", "avatars/u1-face.png" is allowed, but "avatars/u1-" (nothing after the prefix),
// "avatars/u1-x/y" (deeper) and "avatars/u10-x" (a different id) are not.
bool user_may_write(std::string_view user_id, std::string_view name) {
    if (user_id.empty()) return false;
    for (const std::string_view folder : {std::string_view("avatars/"), std::string_view("logos/logo-")}) {
        std::string prefix(folder);
        prefix += user_id;
        prefix += '-';
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            name.find('/', prefix.size()) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace domivel::dataservice::storage
