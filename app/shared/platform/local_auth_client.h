#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// The platform's local (biometric) authentication. Every failure, a missing
// service included, is false or an empty list.
class LocalAuth final {
 public:
  LocalAuth();

  [[nodiscard]] QCoro::Task<bool> isDeviceSupported() const;
  [[nodiscard]] QCoro::Task<bool> canCheckBiometrics() const;
  // Names of the enrolled kinds ("fingerprint", "face", ...).
  [[nodiscard]] QCoro::Task<QStringList> getAvailableBiometrics() const;
  // True only when the user passed the prompt.
  [[nodiscard]] QCoro::Task<bool> authenticate(QString localizedReason,
                                               bool biometricOnly = true) const;
  [[nodiscard]] QCoro::Task<bool> stopAuthentication() const;

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
