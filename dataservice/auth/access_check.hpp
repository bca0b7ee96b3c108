// The verdict on a bearer token presented to the service.
#pragma once

#include "core/caller.hpp"

#include <string>

namespace domivel::dataservice::auth {

enum class AccessProblem {
    none,
    malformed,     // not a token signed by this service
    expired,       // exp passed, or time claims of the wrong type
    bad_claims,    // signed by us but not usable (unknown role, missing sub/session)
    session_gone,  // the session was ended (sign-out, reuse of a refresh token)
};

struct AccessCheck {
    AccessProblem problem = AccessProblem::none;
    std::string detail;
    Caller caller;
    std::string session_id;  // for authenticated callers

    explicit operator bool() const noexcept { return problem == AccessProblem::none; }
};

}  // namespace domivel::dataservice::auth
