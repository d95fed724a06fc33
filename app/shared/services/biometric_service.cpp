/*
 * Guards a stored on/off switch with the device's biometric prompt. Login first needs the switch
 * on and a capable device, then a passed prompt; turning the switch on or off also needs a passed
 * prompt before the preference is written. The operations are static coroutines that share one
 * LocalAuth object and the preference store.
 */
#include "shared/services/biometric_service.h"

#include "shared/platform/local_auth_client.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"

namespace tellumo::app {

namespace {

const QString kEnabledKey = QString::fromLatin1(settings_keys::kBiometricEnabled);

// Biometrics only: never the device PIN or password as a fallback.
QCoro::Task<bool> prompt(const LocalAuth& auth, QString reason) {
  // The coroutine owns its copy of the reason but holds auth by reference, so auth must outlive
  // the wait. The instance from _localAuth() does.
  const bool passed = co_await auth.authenticate(std::move(reason), /*biometricOnly=*/true);
  co_return passed;
}

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A switch that was never stored counts as off.
bool storedSwitch() { return PreferenceStore::instance().getBool(kEnabledKey).value_or(false); }

bool writeSwitch(bool on, const char* context) {
  if (PreferenceStore::instance().setBool(kEnabledKey, on)) return true;
  consoleLine(QString::fromUtf8(context) + PreferenceStore::instance().lastError());
  return false;
}

}  // namespace

LocalAuth& BiometricService::_localAuth() {
  // Allocated once and not deleted, so a coroutine still waiting at exit does not refer to a
  // destroyed object.
  static LocalAuth* auth = new LocalAuth();
  return *auth;
}

// Answers from the preference alone; the device may still be unable to verify, which
// isBiometricLoginAvailable() checks as well.
QCoro::Task<bool> BiometricService::getLocalBiometricEnabled() { co_return storedSwitch(); }

QCoro::Task<bool> BiometricService::isBiometricLoginAvailable() {
  // With the switch off the device is not queried at all.
  if (!storedSwitch()) co_return false;
  const bool canCheck = co_await _localAuth().canCheckBiometrics();
  const bool supported = co_await _localAuth().isDeviceSupported();
  co_return canCheck&& supported;
}

QCoro::Task<bool> BiometricService::authenticateForLogin() {
  const bool available = co_await isBiometricLoginAvailable();
  if (!available) co_return false;
  const bool passed = co_await prompt(
      _localAuth(), QStringLiteral("Use your biometric to sign in to your account"));
  co_return passed;
}

QCoro::Task<bool> BiometricService::isDeviceSupported() {
  const bool supported = co_await _localAuth().isDeviceSupported();
  co_return supported;
}

// Ignores the switch and leaves it unchanged.
QCoro::Task<bool> BiometricService::testBiometric() {
  const bool passed =
      co_await prompt(_localAuth(), QStringLiteral("Test your biometric authentication"));
  co_return passed;
}

// Capability is checked before the prompt, so an unfit device shows none. Even after a passed
// prompt the result is false if the preference cannot be written.
QCoro::Task<bool> BiometricService::enableBiometric() {
  const bool available = co_await _localAuth().canCheckBiometrics();
  const bool supported = co_await _localAuth().isDeviceSupported();
  if (!available || !supported) {
    consoleLine(QStringLiteral("Biometric not available: isAvailable=") + flagText(available) +
                QStringLiteral(", isDeviceSupported=") + flagText(supported));
    co_return false;
  }
  const bool passed = co_await prompt(
      _localAuth(), QStringLiteral("Please verify your biometric to enable this feature"));
  if (!passed) co_return false;
  co_return writeSwitch(true, "Error enabling biometric: ");
}

// True means that "off" was stored. A failed or cancelled prompt leaves the switch as it was.
QCoro::Task<bool> BiometricService::disableBiometric() {
  const bool passed = co_await prompt(
      _localAuth(), QStringLiteral("Please verify your biometric to disable this feature"));
  if (!passed) co_return false;
  co_return writeSwitch(false, "Error disabling biometric: ");
}

}  // namespace tellumo::app
