#include "local_auth/local_auth_plugin.h"

#include <QDebug>

#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

using engine::MethodCall;
using engine::MethodResult;

// This desktop offers no biometric interface, so every answer is the honest
// "not available" and nothing is ever shown to the user.
void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
  const std::string& method = call.method;
  if (method == "isDeviceSupported" || method == "canCheckBiometrics") {
    result->success(false);
  } else if (method == "getAvailableBiometrics") {
    result->success(Json::array());
  } else if (method == "authenticate") {
    // The reason text is the caller's; the line does not repeat it.
    qWarning("%s", kLocalAuthRefusalLine);
    result->success(false);
  } else if (method == "stopAuthentication") {
    result->success(true);
  } else {
    result->notImplemented();
  }
}

}  // namespace

void LocalAuthPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  engine::MethodChannel(registrar->messenger(), engine::Side::Native, kLocalAuthChannel)
      .setMethodCallHandler(handle);
}

}  // namespace tellumo::plugins
