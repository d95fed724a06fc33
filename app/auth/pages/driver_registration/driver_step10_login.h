#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The automatic sign-in at the end of the driver registration, apart from any page: once a
// good answer has arrived the whole session is recorded, also when the page that asked for it
// has gone meanwhile.
namespace driver_login {

struct Outcome {
  bool signedIn = false;
  // Why not, for the log (never shown to the driver, never holding a secret).
  QString failure;
};

// Whether a login answer may open a session: `success` true, a `token`, and a `user` record
// with an `id`. Without the user the driver frame would open without an identity.
[[nodiscard]] bool isCompleteLogin(const Json& reply);

// POST "/api/auth/login" as a driver, then the session: the token and the refresh token in
// the secure store, the user record and the driver side in the preferences, then the
// signed-in state and the user's data in AppSettings.
[[nodiscard]] QCoro::Task<Outcome> signInNewDriver(QString username, QString password,
                                                   int timeoutMs);

// The recording half of signInNewDriver, for an answer already checked by isCompleteLogin.
[[nodiscard]] QCoro::Task<bool> recordSession(Json reply);

}  // namespace driver_login

}  // namespace tellumo::app
