/*
 * Tests the multipart/form-data parsing used for uploads: form_boundary takes the boundary
 * parameter out of a Content-Type, and parse_form splits a body into FormPart values or returns a
 * FormError. Each part carries a name, an optional filename, a content type and its raw content.
 * The cases cover binary content holding CR, LF, NUL and text that resembles the delimiter, a
 * preamble before the first delimiter, an empty file, malformed or truncated bodies, and a body
 * with too many parts.
 */
#include "storage/multipart.hpp"

#include <gtest/gtest.h>

#include <string>

namespace domivel::dataservice::storage {
namespace {

using namespace std::string_literals;

// Unwraps parse_form's variant for tests that expect success; a FormError becomes a recorded
// failure carrying its message, and the empty vector returned then makes the size assertion fail
// as well.
std::vector<FormPart> parts_of(const std::string& body, std::string_view boundary) {
    auto parsed = parse_form(body, boundary);
    if (auto* error = std::get_if<FormError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<std::vector<FormPart>>(parsed);
}

TEST(Multipart, FindsTheBoundaryOfAFormContentType) {
    EXPECT_EQ(form_boundary("multipart/form-data; boundary=----formdata-undici-0123"), "----formdata-undici-0123");
    // Type and parameter names match regardless of case, other parameters may come first, and a
    // quoted boundary comes back without its quotes, inner space kept.
    EXPECT_EQ(form_boundary("Multipart/Form-Data; charset=utf-8; boundary=\"a b\""), "a b");
    EXPECT_EQ(form_boundary("multipart/mixed; boundary=x"), std::nullopt);
    EXPECT_EQ(form_boundary("image/png"), std::nullopt);
    EXPECT_EQ(form_boundary("multipart/form-data"), std::nullopt);
    // A boundary of 71 characters is refused; RFC 2046 caps boundaries at 70.
    EXPECT_EQ(form_boundary("multipart/form-data; boundary=" + std::string(71, 'x')), std::nullopt);
}

TEST(Multipart, ReadsTheUploadClientsFormWithBinaryContent) {
    // What supabase-js sends for a File: a cacheControl field, then the file under the empty name.
    // The file's bytes hold CR, LF, NUL and a near-miss of the delimiter.
    const std::string file = "\x89PNG\r\n\x1a\n\0\r\n--XY\r\n-"s;
    const std::string body =
        "--XYZ\r\n"
        "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
        "3600\r\n"
        "--XYZ\r\n"
        "Content-Disposition: form-data; name=\"\"; filename=\"photo \\\"été\\\".png\"\r\n"
        "Content-Type: image/png\r\n\r\n" +
        file +
        "\r\n--XYZ--\r\n";
    const auto parts = parts_of(body, "XYZ");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "cacheControl");
    EXPECT_EQ(parts[0].filename, std::nullopt);
    EXPECT_EQ(parts[0].content, "3600");
    // The file field's empty name is kept as an empty string, not refused.
    EXPECT_EQ(parts[1].name, "");
    EXPECT_EQ(parts[1].filename, "photo \"été\".png");
    EXPECT_EQ(parts[1].content_type, "image/png");
    // The near-miss inside the file is "--XY" followed by CR, not the full boundary, so the
    // content runs on to the CRLF just before --XYZ--.
    EXPECT_EQ(parts[1].content, file);
}

TEST(Multipart, SkipsAPreambleAndAcceptsAnEmptyFile) {
    const std::string body =
        "preamble text\r\n--b\r\n"
        "content-disposition: form-data; name=\"f\"; filename=\"vide.txt\"\r\n\r\n"
        "\r\n--b--";
    const auto parts = parts_of(body, "b");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].filename, "vide.txt");
    EXPECT_EQ(parts[0].content, "");
}

TEST(Multipart, RefusesIncompleteOrMalformedBodies) {
    const std::string head = "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n";
    // Each body is parsed with boundary b and must give a FormError; the body is printed on
    // failure to show which case got through.
    for (const std::string& body : {
             std::string(""),
             std::string("no delimiter at all"),
             head + "cut short",                                          // no closing delimiter
             head + "x\r\n--b",                                            // nothing after it
             head + "x\r\n--bjunk",                                        // neither "--" nor CRLF
             "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--"s,         // no disposition
             "--b\r\nContent-Disposition: attachment; name=\"f\"\r\n\r\nx\r\n--b--"s,
             "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--"s,  // no field name
             "--b\r\nbroken header\r\n\r\nx\r\n--b--"s,
             "--b\r\nContent-Disposition: form-data; name=\"f\"\r\nx\r\n--b--"s,  // headers never end
         }) {
        EXPECT_TRUE(std::holds_alternative<FormError>(parse_form(body, "b"))) << body;
    }
    // Forty well-formed parts with a proper close are still refused, so parse_form allows fewer
    // than forty parts.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nx\r\n";
    many += "--b--";
    EXPECT_TRUE(std::holds_alternative<FormError>(parse_form(many, "b")));
}

}  // namespace
}  // namespace domivel::dataservice::storage
