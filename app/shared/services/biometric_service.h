#pragma once

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class LocalAuth;

// The one place that talks to the platform's local authentication. The
// user's switch lives in the preference "biometric_enabled" and is written
// only after a passed prompt. Every operation gives false on any failure.
class BiometricService final {
 public:
  [[nodiscard]] static QCoro::Task<bool> getLocalBiometricEnabled();
  // The switch is on and the device can verify biometrics now.
  [[nodiscard]] static QCoro::Task<bool> isBiometricLoginAvailable();
  [[nodiscard]] static QCoro::Task<bool> authenticateForLogin();
  [[nodiscard]] static QCoro::Task<bool> isDeviceSupported();
  [[nodiscard]] static QCoro::Task<bool> testBiometric();
  [[nodiscard]] static QCoro::Task<bool> enableBiometric();
  [[nodiscard]] static QCoro::Task<bool> disableBiometric();

 private:
  // Created on first use and kept for the process.
  static LocalAuth& _localAuth();
};

}  // namespace tellumo::app
