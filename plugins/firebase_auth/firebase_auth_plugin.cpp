#include "firebase_auth/firebase_auth_plugin.h"

#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

// Registered so that the plug-in list is complete; the application never
// calls it on the desktop, so every call answers not-implemented.
void FirebaseAuthPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  engine::MethodChannel(registrar->messenger(), engine::Side::Native, kFirebaseAuthChannel)
      .setMethodCallHandler(
          [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
            result->notImplemented();
          });
}

}  // namespace tellumo::plugins
