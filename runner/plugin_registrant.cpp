#include "plugin_registrant.h"

#include "file_selector/file_selector_plugin.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "geolocation/geolocation_plugin.h"
#include "local_auth/local_auth_plugin.h"
#include "permission_handler/permission_handler_plugin.h"
#include "printing/printing_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "secure_storage/secure_storage_plugin.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_plugin.h"
#include "webview_window/webview_window_plugin.h"
#include "window_manager/window_manager_plugin.h"
#include "window_to_front/window_to_front_plugin.h"

namespace tellumo::runner {

void RegisterNativePlugins(engine::Engine* engine) {
  using namespace tellumo::plugins;
  WebviewWindowPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWebviewWindowPlugin));
  FileSelectorPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFileSelectorPlugin));
  FirebaseAuthPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseAuthPlugin));
  FirebaseCorePluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseCorePlugin));
  SecureStoragePluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kSecureStoragePlugin));
  GeolocationPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kGeolocationPlugin));
  LocalAuthPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kLocalAuthPlugin));
  PermissionHandlerPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(kPermissionHandlerPlugin));
  PrintingPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kPrintingPlugin));
  ScreenInfoPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kScreenInfoPlugin));
  UrlLauncherPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kUrlLauncherPlugin));
  WindowManagerPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowManagerPlugin));
  WindowToFrontPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowToFrontPlugin));
}

}  // namespace tellumo::runner
