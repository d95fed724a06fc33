#pragma once

#include <string>
#include <string_view>

#include "tellumo/devserver/http.h"

namespace tellumo::devserver {
struct DevState;
struct Identity;
struct User;
}  // namespace tellumo::devserver

// What the sign-in routes and the account routes share about sessions and passwords.
namespace tellumo::devserver::endpoints {

// A session token for a successful sign-in, recorded in the account's login history with the
// request's User-Agent (none when the request sent none).
[[nodiscard]] std::string openSignInSession(DevState& state, const User& user,
                                            const Request& request);

// Whether `named` (an id, a driver id, a user name or an e-mail) is the caller `me`, whose
// account is `user`.
[[nodiscard]] bool securityNamesCaller(const Identity& me, const User& user, const Json& named);

// The signed-in user's password, checked again; a few wrong tries lock the check a minute.
enum class PasswordCheck { right, wrong, locked };
[[nodiscard]] PasswordCheck checkCallerPassword(DevState& state, const User& user,
                                                std::string_view password);

}  // namespace tellumo::devserver::endpoints
