// E-mail addresses as accounts use them: checked for a plain form and lower-cased, so one
// mailbox is one account and no address can smuggle text into a message header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

// The lower-cased address, or nullopt when it is not of the form local@domain.tld.
std::optional<std::string> normalise_email(std::string_view text);

}  // namespace domivel::dataservice::auth
