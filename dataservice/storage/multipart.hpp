// Reads a multipart/form-data body (RFC 7578) as browsers and fetch send it: the parts with
// their field name, file name, content type and bytes. Views point into the body.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace domivel::dataservice::storage {

struct FormPart {
    std::string name;                     // the field name; the upload client sends ""
    std::optional<std::string> filename;  // present for file parts
    std::string content_type;             // empty when the part names none
    std::string_view content;
};

struct FormError {
    std::string message;
};

// The boundary named by a Content-Type header value, when it is multipart/form-data.
std::optional<std::string> form_boundary(std::string_view content_type);

// Splits `body` into its parts; a FormError when the body is not a complete multipart body.
std::variant<std::vector<FormPart>, FormError> parse_form(std::string_view body, std::string_view boundary);

}  // namespace domivel::dataservice::storage
