/*
 * Asks the platform's authentication service over a channel and reduces each reply to a flag or a
 * list of names. The yes-or-no methods share askLocalAuthFlag, so a failed call cannot be told
 * from a real "no".
 */
#include "shared/platform/local_auth_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// Only a successful call with a JSON true gives true; text such as "true" or the number 1 counts
// as false. The parameters are held by value across the wait.
QCoro::Task<bool> askLocalAuthFlag(ChannelClient channel, std::string method, Json arguments = nullptr) {
  const MethodResponse response = co_await channel.invoke(method, arguments);
  co_return response.ok() && response.result.is_boolean() && response.result.get<bool>();
}

}  // namespace

LocalAuth::LocalAuth() : _channel(plugins::kLocalAuthChannel) {}

QCoro::Task<bool> LocalAuth::isDeviceSupported() const {
  return askLocalAuthFlag(_channel, "isDeviceSupported");
}

QCoro::Task<bool> LocalAuth::canCheckBiometrics() const {
  return askLocalAuthFlag(_channel, "canCheckBiometrics");
}

QCoro::Task<QStringList> LocalAuth::getAvailableBiometrics() const {
  const MethodResponse response = co_await _channel.invoke("getAvailableBiometrics");
  QStringList kinds;
  if (!response.ok() || !response.result.is_array()) co_return kinds;
  for (const Json& kind : response.result) {
    // Entries that are not text are skipped, and the remaining names keep their order.
    if (kind.is_string()) kinds.append(QString::fromStdString(kind.get<std::string>()));
  }
  co_return kinds;
}

QCoro::Task<bool> LocalAuth::authenticate(QString localizedReason, bool biometricOnly) const {
  return askLocalAuthFlag(
      _channel, "authenticate",
      Json{{"localizedReason", localizedReason.toStdString()}, {"biometricOnly", biometricOnly}});
}

QCoro::Task<bool> LocalAuth::stopAuthentication() const {
  return askLocalAuthFlag(_channel, "stopAuthentication");
}

}  // namespace tellumo::app
