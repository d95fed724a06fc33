#pragma once

#include <optional>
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

// Group join codes are guessed one lookup at a time: each session may look up a few a minute.
// The refusal (429, as the sign-in's) once the caller's token has used them up; none otherwise.
// A lookup that goes ahead is counted with countJoinCodeProbe().
inline constexpr int kJoinCodeProbesPerMinute = 5;
[[nodiscard]] std::optional<Reply> refuseJoinCodeProbe(DevState& state, const Request& request);
void countJoinCodeProbe(DevState& state, const Request& request);

}  // namespace tellumo::devserver::endpoints
