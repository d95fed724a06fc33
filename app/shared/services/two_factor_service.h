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
};

}  // namespace tellumo::app
