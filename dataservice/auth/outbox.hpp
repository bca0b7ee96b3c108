// Outgoing e-mail, written as one RFC 5322 message per file into the data folder's outbox.
// Each file appears whole: it is written under a temporary name and renamed.
#pragma once

#include "auth/time_text.hpp"

#include <filesystem>
#include <string>

namespace domivel::dataservice::auth {

struct EmailMessage {
    std::string to;       // a validated address (no spaces or line breaks)
    std::string subject;  // UTF-8
    std::string body;     // UTF-8 plain text, lines separated by "\n"
};

class Outbox {
public:
    explicit Outbox(std::filesystem::path folder);

    // Writes the message and returns the file's path. Throws std::runtime_error on failure.
    std::filesystem::path deliver(const EmailMessage& message, TimePoint now) const;

    // The message text exactly as it is written to the file (CRLF line ends).
    static std::string render(const EmailMessage& message, TimePoint now, std::string_view message_id);

private:
    std::filesystem::path folder_;
};

}  // namespace domivel::dataservice::auth
