// Who is making a request, as established by the gateway from the apikey and the bearer token.
#pragma once

#include <string>

namespace domivel::dataservice {

struct Caller {
    enum class Role { anon, authenticated, service_role };

    Role role = Role::anon;
    std::string user_id;  // auth user id; empty unless authenticated
    std::string email;    // empty unless authenticated

    bool is_anon() const noexcept { return role == Role::anon; }
    bool is_service() const noexcept { return role == Role::service_role; }
};

}  // namespace domivel::dataservice
