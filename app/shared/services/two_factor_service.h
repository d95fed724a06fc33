#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// What the backend has on record about the signed-in user's two-factor
// protection, and the code this machine keeps. Both calls give none on any
// failure; codes never reach the log.
class TwoFactorService final {
 public:
  // {"twoFactorEnabled": bool, "twoFactorCode": text or null}, or none.
  [[nodiscard]] static QCoro::Task<std::optional<Json>> getTwoFactorStatus();
  // The code under "two_factor_code" in the secure store, or none.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> getLocalTwoFactorCode();
  // Turns two-factor sign-in on at the backend with the 8-digit `code`, then keeps the code
  // under "two_factor_code". None when both are done, else the text of what failed.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> enableTwoFactor(QString code);
  // Eight digits drawn from the system's secure random source.
  [[nodiscard]] static QString randomCode();
};

}  // namespace tellumo::app
