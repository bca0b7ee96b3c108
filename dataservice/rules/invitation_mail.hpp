// E-mails that the rules queue inside a transaction (rule_mail_queue) and that are written to
// the outbox only once that transaction has committed, so a rolled-back invitation sends
// nothing.
#pragma once

#include "auth/outbox.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace domivel::dataservice::rules {

// The invitation to join an owner's team, from the queued details (member_name, role, token,
// inviter). nullopt when the address is not one a message can be sent to.
std::optional<auth::EmailMessage> team_invitation_email(std::string_view recipient,
                                                        const nlohmann::json& details);

class MailQueue {
public:
    explicit MailQueue(auth::Outbox outbox) : outbox_(std::move(outbox)) {}

    // Writes every queued message to the outbox and removes it from the queue; returns how many
    // were written. A message that cannot be written stays queued for the next call. Call with
    // the database held and no transaction open.
    int deliver_pending(db::Database& db, auth::TimePoint now) const;

private:
    auth::Outbox outbox_;
};

}  // namespace domivel::dataservice::rules
