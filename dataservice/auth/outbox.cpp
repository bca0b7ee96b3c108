/*
 * Writes outgoing e-mail as one message file per call. render builds the text: a fixed From, To
 * and Subject forced onto one line (non-ASCII subjects as an encoded-word), a UTC Date, and a
 * Message-ID from a random id. Plain-text MIME headers follow, then the body with every line
 * ending turned into CRLF. deliver creates the folder if needed and renders the message. It writes
 * to a hidden .tmp file opened exclusively, fsyncs it, then renames it to a timestamped .eml name.
 * Whenever creating, writing, flushing or renaming the temporary file fails, it is unlinked and
 * std::runtime_error is thrown.
 */
#include "auth/outbox.hpp"

#include "auth/crypto.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace domivel::dataservice::auth {
namespace {

constexpr std::string_view sender = "Domivel <no-reply@domivel.local>";

// False as soon as any byte is 0x80 or above, which is true of every byte of a multi-byte UTF-8
// sequence. This decides whether the subject needs encoding.
bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Header values must stay on one line whatever they contain.
std::string single_line(std::string_view text) {
    std::string out;
    for (const char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return out;
}

// RFC 2047 encoded-word for a UTF-8 subject.
std::string encode_header_text(std::string_view text) {
    const std::string line = single_line(text);
    // ASCII subjects go out unencoded, only with line breaks turned into spaces.
    if (is_ascii(line)) return line;
    // base64url output is mapped back to the standard alphabet ('-' to '+', '_' to '/') and padded
    // with '=' to a multiple of 4. For example, a 6-character result gets two '='.
    std::string b64 = base64url_encode(line);
    // Header encoded-words use the standard alphabet with padding.
    for (char& c : b64) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (b64.size() % 4 != 0) b64.push_back('=');
    return "=?UTF-8?B?" + b64 + "?=";
}

// Day and month names come from fixed English tables rather than the process locale. gmtime_r
// gives UTC, which is why the offset is always +0000.
std::string rfc5322_date(TimePoint when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// A compact UTC stamp ending in Z. Its fields run from year down to second, so names written in
// different seconds sort in time order ahead of the random suffix.
std::string file_stamp(TimePoint when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Loops because write may accept fewer bytes than asked. EINTR retries; any other negative result
// or a zero-byte write throws with the errno text.
void write_all(int fd, std::string_view data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const auto n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("cannot write e-mail: ") + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

Outbox::Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Static and free of I/O, so the exact file content can be produced without a folder.
std::string Outbox::render(const EmailMessage& message, TimePoint now, std::string_view message_id) {
    std::string text;
    text += "From: " + std::string(sender) + "\r\n";
    text += "To: " + single_line(message.to) + "\r\n";
    text += "Subject: " + encode_header_text(message.subject) + "\r\n";
    text += "Date: " + rfc5322_date(now) + "\r\n";
    text += "Message-ID: <" + std::string(message_id) + "@domivel.local>\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=utf-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    // Each "\n" becomes "\r\n" and every "\r" is dropped, so "a\r\nb" and "a\nb" both give
    // "a\r\nb".
    for (const char c : message.body) {
        if (c == '\n') text += "\r\n";
        else if (c != '\r') text.push_back(c);
    }
    // Guarantees a final CRLF: a body "hi" gains "\r\n", while "hi\n" already ends with one after
    // conversion.
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") text += "\r\n";
    return text;
}

std::filesystem::path Outbox::deliver(const EmailMessage& message, TimePoint now) const {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) throw std::runtime_error("cannot create the outbox folder: " + error.message());

    // The same random id forms both the file name's suffix and the Message-ID.
    const std::string id = random_token(12);
    const std::string name = file_stamp(now) + "-" + id;
    const auto final_path = folder_ / (name + ".eml");
    // The leading dot and the .tmp suffix keep the half-written file apart from the finished .eml
    // files.
    const auto temporary = folder_ / ("." + name + ".tmp");
    const std::string content = render(message, now, id);

    // O_EXCL fails rather than reusing an existing name. Mode 0600 limits the file to its owner,
    // and O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(std::string("cannot create e-mail file: ") + std::strerror(errno));
    try {
        write_all(fd, content);
        // Flushed to disk before the rename, so the final name never points at unwritten data.
        if (::fsync(fd) != 0) throw std::runtime_error("cannot flush e-mail file");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        // Rethrows the original error after the descriptor is closed and the temporary file is
        // removed.
        throw;
    }
    ::close(fd);
    // rename within one folder swaps the name in a single step. On failure the temporary file is
    // unlinked before throwing.
    if (::rename(temporary.c_str(), final_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(std::string("cannot publish e-mail file: ") + std::strerror(errno));
    }
    return final_path;
}

}  // namespace domivel::dataservice::auth
