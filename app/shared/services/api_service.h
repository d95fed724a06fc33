#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The two calls of the sign-in road. Both give a result map and never throw:
// `success` always, then `user` and `token` on success, or `message` with
// `requiresTwoFA`, `step`, `userId` or `requiresEmailVerification`.
class ApiService final {
 public:
  // ApiConfig::baseUrl() followed by "/api".
  [[nodiscard]] static QString baseUrl();

  [[nodiscard]] static QCoro::Task<Json> login(QString identifier, bool isMovexaMode,
                                               QString password,
                                               std::optional<QString> twoFACode = std::nullopt);
  [[nodiscard]] static QCoro::Task<Json> verify2FA(QString twoFACode, bool isMovexaMode,
                                                   Json userId);

  // Total waits of the two calls (30 s and 15 s); tests shorten them. 0 restores.
  static void setTimeoutsForTesting(int loginMs, int verifyMs);
};

}  // namespace tellumo::app
