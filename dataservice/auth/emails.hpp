// The French e-mails the sign-in service sends. The link stands alone on its own line so that
// it can be copied from any mail reader.
#pragma once

#include "auth/outbox.hpp"

#include <string_view>

namespace domivel::dataservice::auth {

EmailMessage recovery_email(std::string_view to, std::string_view link);
EmailMessage confirmation_email(std::string_view to, std::string_view link);

}  // namespace domivel::dataservice::auth
