/*
 * Turns the rows queued in rule_mail_queue into e-mail messages and hands them to the outbox.
 * deliver_pending first reads all queued rows into memory, then works through them in id order.
 * For a team_invitation row whose details parse as a JSON object, it builds a message, delivers it
 * and deletes the row. A row that yields no message is deleted with a log line. A delivery failure
 * stops the loop and leaves that row and every later row queued. Text taken from details is
 * flattened to one trimmed line before it enters the subject or body.
 */
#include "rules/invitation_mail.hpp"

#include "auth/email_address.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace domivel::dataservice::rules {
namespace {

// Maps a role key to the label shown in the message; any other value, including an empty one, gets
// the generic member label.
std::string role_label(std::string_view role) {
    if (role == "admin") return "Administrateur";
    if (role == "manager") return "Gestionnaire";
    if (role == "receptionist") return "Réceptionniste";
    if (role == "accountant") return "Comptable";
    return "Membre";
}

// A name as typed by someone else, made safe for one line of a message.
std::string one_line(std::string_view text) {
    // Bytes below 0x20 and DEL become spaces, so a newline in a name cannot split the subject or
    // body. Bytes from 0x80 up are kept, so UTF-8 passes through. Leading and trailing spaces are
    // then trimmed, and an all-space input gives an empty string; for example, "\tAli\n" becomes
    // "Ali".
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A missing key or a non-string value gives an empty string, which the message builder treats as
// absent.
std::string text_of(const nlohmann::json& details, const char* key) {
    const auto found = details.find(key);
    return found != details.end() && found->is_string() ? one_line(found->get<std::string>())
                                                        : std::string{};
}

// One queued row, copied out of the select statement, which is closed at the end of its block
// before any delete runs.
struct QueuedMail {
    std::int64_t id = 0;
    std::string kind;
    std::string recipient;
    std::string details;
};

}  // namespace

std::optional<auth::EmailMessage> team_invitation_email(std::string_view recipient,
                                                        const nlohmann::json& details) {
    // An address that normalise_email rejects yields no message, and deliver_pending then drops
    // the row.
    const auto address = auth::normalise_email(recipient);
    if (!address) return std::nullopt;
    const std::string member = text_of(details, "member_name");
    const std::string inviter = text_of(details, "inviter");
    const std::string token = text_of(details, "token");
    const std::string role = role_label(text_of(details, "role"));

    auth::EmailMessage message;
    message.to = *address;
    // Without an inviter, the subject and the first sentence use generic team wording.
    message.subject = inviter.empty() ? "Invitation à rejoindre une équipe sur Domivel"
                                      : "Invitation à rejoindre l'équipe de " + inviter + " sur Domivel";
    message.body = "Bonjour" + (member.empty() ? std::string() : " " + member) + ",\n\n";
    message.body += inviter.empty()
                        ? "Vous êtes invité(e) à rejoindre une équipe sur Domivel en tant que " + role + ".\n"
                        : inviter + " vous invite à rejoindre son équipe sur Domivel en tant que " + role + ".\n";
    // The invitation code block is added only when a token is present.
    if (!token.empty()) message.body += "\nVotre code d'invitation :\n" + token + "\n";
    message.body +=
        "\nSi vous ne vous attendiez pas à cette invitation, ignorez ce message.\n"
        "\n"
        "L'équipe Domivel\n";
    return message;
}

int MailQueue::deliver_pending(db::Database& db, auth::TimePoint now) const {
    std::vector<QueuedMail> queued;
    {
        db::Statement select = db.prepare(
            "SELECT id, kind, recipient, details FROM rule_mail_queue ORDER BY id");
        while (select.step()) {
            queued.push_back({select.column_int64(0), std::string(select.column_text(1)),
                              std::string(select.column_text(2)), std::string(select.column_text(3))});
        }
    }
    int written = 0;
    // Prepared once; each row binds its id, and reset lets the same statement run again.
    db::Statement forget = db.prepare("DELETE FROM rule_mail_queue WHERE id = ?1");
    for (const QueuedMail& mail : queued) {
        // Parsing without exceptions: invalid JSON yields a discarded value that is not an object,
        // so the row is dropped instead of throwing.
        const nlohmann::json details = nlohmann::json::parse(mail.details, nullptr, false);
        std::optional<auth::EmailMessage> message;
        if (mail.kind == "team_invitation" && details.is_object()) {
            message = team_invitation_email(mail.recipient, details);
        }
        if (message) {
            try {
                outbox_.deliver(*message, now);
                ++written;
            } catch (const std::exception& error) {
                // Disk trouble: keep it queued and try again after the next write.
                std::cerr << "domivel-dataservice: cannot write a queued e-mail: " << error.what()
                          << std::endl;
                // break skips the delete below, so this row and all later rows stay queued.
                break;
            }
        } else {
            std::cerr << "domivel-dataservice: dropped a queued e-mail without a usable address"
                      << std::endl;
        }
        // Reached both for delivered rows and for rows without a message; both are removed from
        // the queue.
        forget.bind(1, mail.id);
        forget.step();
        forget.reset();
    }
    // Counts only the messages delivered, not the dropped rows.
    return written;
}

}  // namespace domivel::dataservice::rules
