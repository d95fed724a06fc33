#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app::signin {

// A member as text: texts as they are, integers as digits; empty when absent or null.
[[nodiscard]] QString textOf(const Json& record, const char* key);

// The text shown when a sign-in answer lacks the user or the token.
[[nodiscard]] QString userDataMissing();

// The side a user record names: "Driver" or "Business" under `user_type`, else `userType`;
// empty when it names neither.
[[nodiscard]] QString userTypeOf(const Json& user);

struct SessionOptions {
  bool isDriver = false;
  // Written as the sign-in method when set; otherwise the stored one stays.
  std::optional<QString> method;
  // Also writes "username", "company_name" and "phone" of the user record.
  bool withProfile = false;
};

// Stores the session of a successful sign-in result ({"user", "token", "message"}) and only
// then marks the user signed in. A user record that names a driver is stored as one even
// without `isDriver`, so that the router opens the driver's side. The banner text when it cannot:
// no user record or token (the result's message, else userDataMissing()), or a store that failed.
[[nodiscard]] QCoro::Task<std::optional<QString>> storeSession(Json result,
                                                               SessionOptions options);

}  // namespace tellumo::app::signin
