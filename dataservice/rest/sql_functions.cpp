/*
 * Provides the SQL functions the REST statements call on a SQLite connection. domivel_like and
 * domivel_ilike match LIKE-style patterns over decoded code points: % stands for any run, _ for
 * one character, and a backslash escapes the next character. domivel_ilike first applies a small
 * case fold to both sides. domivel_json_members and domivel_json_array build JSON text from values
 * that are already JSON. register_sql_functions must run on the connection before any statement
 * using these names is prepared.
 */
#include "rest/sql_functions.hpp"

namespace domivel::dataservice::rest {
namespace {

// Decodes UTF-8; invalid bytes stand for themselves so matching never fails on them.
std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes; e.g. 0xc3 0xa9 gives extra 1 and
        // code (0xc3 & 0x1f) << 6 | (0xa9 & 0x3f) = 0xe9.
        std::size_t extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        char32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0f : extra == 1 ? c & 0x1f : c;
        // A sequence cut off by the end of the text falls back to the lone lead byte, so the
        // continuation reads never pass the end.
        if (extra && i + extra >= text.size()) {
            extra = 0;
            code = c;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (cc & 0x3f);
        }
        // On a bad continuation byte only the lead byte is consumed; the following byte is decoded
        // on its own in the next pass.
        if (!valid) extra = 0, code = c;
        out += code;
        i += extra + 1;
    }
    return out;
}

char32_t lower(char32_t c) {
    // Only the ranges below are mapped, one code point to one; anything else comes back unchanged.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xc0) return c;
    if ((c >= 0xc0 && c <= 0xde && c != 0xd7)) return c + 32;  // Latin-1: À…Þ
    // In these pair ranges the uppercase form has the even or odd code as shown, e.g. 0x100 | 1 =
    // 0x101, and in 0x139…0x148 odd 0x139 becomes 0x13a.
    if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;  // Ā…ķ pairs
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;  // Ĺ…ň
    if (c >= 0x14a && c <= 0x177) return c | 1;                 // Ŋ…ŷ
    if (c == 0x178) return 0xff;                                // Ÿ
    if (c >= 0x179 && c <= 0x17e) return (c & 1) ? c + 1 : c;  // Ź…ž
    if (c == 0x152) return 0x153;                               // Œ
    if (c >= 0x391 && c <= 0x3ab && c != 0x3a2) return c + 32;  // Greek
    // 0x410…0x42f shift by 32 to 0x430…0x44f, while 0x400…0x40f shift by 80 to 0x450…0x45f.
    if (c >= 0x410 && c <= 0x42f) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40f) return c + 80;
    return c;
}

// Iterative matching with one backtracking point (the last %), so patterns from requests can
// neither recurse deeply nor run unbounded: past the step budget the row does not match.
bool match(const std::u32string& v, const std::u32string& p) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t vi = 0, pi = 0, star_p = none, star_v = 0;
    long budget = 10'000'000;
    while (vi < v.size()) {
        if (--budget < 0) return false;
        // A run of % collapses to one; star_p and star_v let a later mismatch retry with that %
        // absorbing one more value character.
        if (pi < p.size() && p[pi] == U'%') {
            while (pi < p.size() && p[pi] == U'%') ++pi;
            star_p = pi;
            star_v = vi;
            continue;
        }
        if (pi < p.size()) {
            // A backslash escapes the next pattern character; a trailing backslash is matched as a
            // literal backslash.
            const bool escaped = p[pi] == U'\\' && pi + 1 < p.size();
            const char32_t literal = escaped ? p[pi + 1] : p[pi];
            if ((!escaped && p[pi] == U'_') || v[vi] == literal) {
                ++vi;
                pi += escaped ? 2 : 1;
                continue;
            }
        }
        // With value "abc" and pattern "a%c": 'a' matches, % sets star_p 2 and star_v 1, 'b' fails
        // against 'c' so vi becomes 2, then 'c' matches and the loop ends with pi 3, a match.
        if (star_p == none) return false;
        pi = star_p;
        vi = ++star_v;
    }
    while (pi < p.size() && p[pi] == U'%') ++pi;
    return pi == p.size();
}

void like_function(sqlite3_context* context, int, sqlite3_value** args, bool fold) {
    // Either operand NULL gives NULL, as SQL's LIKE does, rather than 0.
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto text = [](sqlite3_value* v) {
        // The text is fetched before the byte count so the count refers to the UTF-8 text just
        // obtained; a null pointer is read as empty.
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::string_view(data ? data : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    sqlite3_result_int(context, like_match(text(args[0]), text(args[1]), fold) ? 1 : 0);
}

void append_json_string(sqlite3_str* out, const unsigned char* text, int size) {
    static constexpr char hex[] = "0123456789abcdef";
    sqlite3_str_appendchar(out, 1, '"');
    int start = 0;
    for (int i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        sqlite3_str_append(out, reinterpret_cast<const char*>(text) + start, i - start);
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        if (c == '"' || c == '\\') {
            const char pair[] = {'\\', static_cast<char>(c)};
            sqlite3_str_append(out, pair, 2);
        } else {
            sqlite3_str_append(out, escaped, 6);
        }
        start = i + 1;
    }
    sqlite3_str_append(out, reinterpret_cast<const char*>(text) + start, size - start);
    sqlite3_str_appendchar(out, 1, '"');
}

void append_raw(sqlite3_str* out, sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_str_append(out, "null", 4);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // The value is taken as finished JSON text and is not escaped; NULL becomes JSON null.
    sqlite3_str_append(out, text ? text : "", sqlite3_value_bytes(value));
}

void finish(sqlite3_context* context, sqlite3_str* out) {
    // sqlite3_str records any allocation failure; the partial text is then freed and the result is
    // out-of-memory.
    if (sqlite3_str_errcode(out) != SQLITE_OK) {
        sqlite3_free(sqlite3_str_finish(out));
        sqlite3_result_error_nomem(context);
        return;
    }
    // The length is read first because sqlite3_str_finish releases the builder; SQLite takes the
    // buffer and frees it with sqlite3_free.
    const int size = sqlite3_str_length(out);
    sqlite3_result_text(context, sqlite3_str_finish(out), size, sqlite3_free);
}

// domivel_json_members(object, key, raw, key, raw…): the object's text with the members
// appended, each value already JSON text (NULL → null).
void json_members(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto* object = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    // argc must be odd: the object plus whole key/value pairs.
    if (!object || size < 2 || object[size - 1] != '}' || argc % 2 == 0) {
        sqlite3_result_error(context, "domivel_json_members needs an object and key/value pairs", -1);
        return;
    }
    sqlite3_str* out = sqlite3_str_new(sqlite3_context_db_handle(context));
    // The closing brace is dropped and written back after the new members; e.g. {"a":1} with key b
    // and NULL yields {"a":1,"b":null}.
    sqlite3_str_append(out, object, size - 1);
    // Only the two-character text {} counts as having no members, so no comma goes before the
    // first pair.
    bool empty = size == 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!empty) sqlite3_str_appendchar(out, 1, ',');
        empty = false;
        append_json_string(out, sqlite3_value_text(argv[i]), sqlite3_value_bytes(argv[i]));
        sqlite3_str_appendchar(out, 1, ':');
        append_raw(out, argv[i + 1]);
    }
    sqlite3_str_appendchar(out, 1, '}');
    finish(context, out);
}

// domivel_json_array(value): aggregate of JSON texts into one array, in the order the rows come.
void json_array_step(sqlite3_context* context, int, sqlite3_value** argv) {
    // SQLite zeroes the aggregate context when it first allocates it, so a null builder marks the
    // first row, which opens the array.
    auto** slot = static_cast<sqlite3_str**>(sqlite3_aggregate_context(context, sizeof(sqlite3_str*)));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*slot) {
        *slot = sqlite3_str_new(sqlite3_context_db_handle(context));
        sqlite3_str_appendchar(*slot, 1, '[');
    } else {
        sqlite3_str_appendchar(*slot, 1, ',');
    }
    append_raw(*slot, argv[0]);
}

void json_array_final(sqlite3_context* context) {
    // Size 0 does not allocate, so a group that saw no rows has no context and gets [].
    auto** slot = static_cast<sqlite3_str**>(sqlite3_aggregate_context(context, 0));
    if (!slot || !*slot) {
        sqlite3_result_text(context, "[]", 2, SQLITE_STATIC);
        return;
    }
    sqlite3_str_appendchar(*slot, 1, ']');
    finish(context, *slot);
    *slot = nullptr;
}

}  // namespace

std::u32string fold_case(std::u32string text) {
    for (char32_t& c : text) c = lower(c);
    return text;
}

// Both sides are folded, so upper and lower case match in either direction.
bool like_match(std::string_view value, std::string_view pattern, bool fold) {
    std::u32string v = decode(value);
    std::u32string p = decode(pattern);
    if (fold) {
        v = fold_case(std::move(v));
        p = fold_case(std::move(p));
    }
    return match(v, p);
}

void register_sql_functions(db::Database& db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    auto add = [&](const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
        // Registers a two-argument scalar function and throws through db::throw_error on failure.
        const int rc = sqlite3_create_function_v2(db.handle(), name, 2, flags, nullptr, fn,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) db::throw_error(db.handle(), rc);
    };
    // Argument count -1 accepts any number of arguments; json_members rejects wrong counts when
    // called.
    int rc = sqlite3_create_function_v2(db.handle(), "domivel_json_members", -1, flags, nullptr,
                                        json_members, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function_v2(db.handle(), "domivel_json_array", 1,
                                        SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nullptr,
                                        json_array_step, json_array_final, nullptr);
    }
    if (rc != SQLITE_OK) db::throw_error(db.handle(), rc);
    // Capture-less lambdas convert to the plain function pointer add takes, fixing fold to false
    // or true.
    add("domivel_like", [](sqlite3_context* c, int n, sqlite3_value** a) { like_function(c, n, a, false); });
    add("domivel_ilike", [](sqlite3_context* c, int n, sqlite3_value** a) { like_function(c, n, a, true); });
}

}  // namespace domivel::dataservice::rest
