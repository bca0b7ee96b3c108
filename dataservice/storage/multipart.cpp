/*
 * Splits a multipart/form-data request body into parts. form_boundary takes the boundary parameter
 * from a Content-Type value. parse_form scans the body for "--boundary" delimiters, hands each
 * part's header block to read_part_headers, and keeps the content as a view running up to the next
 * CRLF-prefixed delimiter. Parameters such as name, filename and boundary come from
 * header_parameters, and parameter returns the first one that matches. Parsing stops with a
 * FormError at the first malformed piece, and the returned parts are valid only while the body
 * lives.
 */
#include "storage/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice::storage {
namespace {

// Applied both by form_boundary and again by parse_form, so a boundary passed directly is held to
// the same limit.
constexpr std::size_t max_boundary_length = 70;
// A body with a 33rd part is refused as a whole.
constexpr std::size_t max_parts = 32;

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Reads `name=value` parameters after the first ";" of a header value, e.g.
// `form-data; name=""; filename="a b.png"`. Quoted values may escape characters with "\".
std::vector<std::pair<std::string, std::string>> header_parameters(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = value.find(';');
    while (i != std::string_view::npos && i < value.size()) {
        ++i;  // past ";"
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
        const std::size_t eq = value.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key(trim(value.substr(i, eq - i)));
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        i = eq + 1;
        std::string parsed;
        if (i < value.size() && value[i] == '"') {
            ++i;
            while (i < value.size() && value[i] != '"') {
                // A backslash is dropped and the next byte is kept as is, so "a\"b" yields a"b; an
                // unterminated quote runs to the end of the value.
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                parsed.push_back(value[i++]);
            }
            if (i < value.size()) ++i;  // closing quote
            // Anything between the closing quote and the next ";" is skipped.
            i = value.find(';', i);
        } else {
            const std::size_t end = value.find(';', i);
            // An unquoted value runs to the next ";" or to the end of the value, and is then
            // trimmed.
            parsed = std::string(trim(value.substr(i, end == std::string_view::npos ? end : end - i)));
            i = end;
        }
        out.emplace_back(std::move(key), std::move(parsed));
    }
    return out;
}

// Keys were lowercased, so `name` must be given in lowercase; a repeated parameter yields its
// first value.
std::optional<std::string> parameter(std::string_view value, std::string_view name) {
    for (auto& [key, parsed] : header_parameters(value)) {
        if (key == name) return parsed;
    }
    return std::nullopt;
}

// Lines are split on CRLF, and a line without ":" is an error. Headers other than the two below
// are ignored, and a later Content-Disposition overwrites an earlier one. A missing filename
// leaves part.filename as nullopt.
std::optional<FormError> read_part_headers(std::string_view headers, FormPart& part) {
    bool disposition_seen = false;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find("\r\n", start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return FormError{"a part header has no ':'"};
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (iequals(name, "content-disposition")) {
            // The disposition type is the text before the first ";", compared case-insensitively.
            const std::string_view kind = trim(value.substr(0, value.find(';')));
            if (!iequals(kind, "form-data")) return FormError{"a part is not form-data"};
            const auto field = parameter(value, "name");
            if (!field) return FormError{"a part has no field name"};
            part.name = *field;
            part.filename = parameter(value, "filename");
            disposition_seen = true;
        } else if (iequals(name, "content-type")) {
            part.content_type = std::string(value);
        }
    }
    if (!disposition_seen) return FormError{"a part has no Content-Disposition"};
    return std::nullopt;
}

}  // namespace

// "multipart/form-data; boundary=XyZ" gives "XyZ"; any other type, or a boundary that is empty or
// over 70 bytes, gives nullopt.
std::optional<std::string> form_boundary(std::string_view content_type) {
    const std::string_view kind = trim(content_type.substr(0, content_type.find(';')));
    if (!iequals(kind, "multipart/form-data")) return std::nullopt;
    auto boundary = parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > max_boundary_length) return std::nullopt;
    return boundary;
}

std::variant<std::vector<FormPart>, FormError> parse_form(std::string_view body, std::string_view boundary) {
    if (boundary.empty() || boundary.size() > max_boundary_length) return FormError{"bad multipart boundary"};
    const std::string delimiter = "--" + std::string(boundary);
    // Inside the body every delimiter must follow a CRLF; that CRLF belongs to the delimiter, not
    // to the preceding content.
    const std::string next_delimiter = "\r\n" + delimiter;

    // The first delimiter opens the body (or ends an ignored preamble).
    std::size_t at;
    // Only a body that begins with the delimiter may skip the CRLF; otherwise any bytes before the
    // first CRLF-prefixed delimiter are skipped as a preamble.
    if (body.substr(0, delimiter.size()) == delimiter) {
        at = delimiter.size();
    } else {
        const std::size_t found = body.find(next_delimiter);
        if (found == std::string_view::npos) return FormError{"the multipart body has no boundary"};
        at = found + next_delimiter.size();
    }

    std::vector<FormPart> parts;
    for (;;) {
        // "--" right after a delimiter closes the body, and anything after it is ignored; CRLF
        // opens the next part.
        if (body.substr(at, 2) == "--") return parts;  // closing delimiter
        if (body.substr(at, 2) != "\r\n") return FormError{"malformed multipart delimiter"};
        at += 2;
        // Checked before each new part is read, so at most 32 parts are returned.
        if (parts.size() == max_parts) return FormError{"too many multipart parts"};

        const std::size_t headers_end = body.find("\r\n\r\n", at);
        if (headers_end == std::string_view::npos) return FormError{"a multipart part has no end of headers"};
        FormPart part;
        if (auto problem = read_part_headers(body.substr(at, headers_end - at), part)) return *problem;
        // For "\r\n\r\nhi\r\n--B", the content is "hi"; the CRLF before "--B" is left out.
        const std::size_t content_start = headers_end + 4;
        const std::size_t content_end = body.find(next_delimiter, content_start);
        if (content_end == std::string_view::npos) return FormError{"the multipart body is cut short"};
        part.content = body.substr(content_start, content_end - content_start);
        parts.push_back(std::move(part));
        // at moves just past the next delimiter, where the "--" or CRLF test repeats.
        at = content_end + next_delimiter.size();
    }
}

}  // namespace domivel::dataservice::storage
