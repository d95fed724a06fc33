#include "plugin_registrant.h"

#include <QDir>

#include "lazy_plugin.h"

#include "file_selector/file_selector_plugin.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "geolocation/geolocation_plugin.h"
#include "local_auth/local_auth_plugin.h"
#include "permission_handler/permission_handler_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "secure_storage/secure_storage_plugin.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_plugin.h"
#include "webview_window/webview_window_plugin.h"
#include "window_manager/window_manager_plugin.h"
#include "window_to_front/window_to_front_plugin.h"

namespace tellumo::runner {

void RegisterNativePlugins(engine::Engine* engine, const QString& moduleFolder) {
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
  // Printing brings Qt PrintSupport and Qt Pdf: loaded when first asked for.
  QStringList printingModules;
  if (!moduleFolder.isEmpty()) printingModules << QDir(moduleFolder).filePath("printing.so");
#ifdef TELLUMO_RUNNER_DATA_DIR
  printingModules << QDir(QStringLiteral(TELLUMO_RUNNER_DATA_DIR)).filePath("printing.so");
#endif
  RegisterLazyPlugin(engine->GetRegistrarForPlugin(kPrintingPlugin), kPrintingChannel,
                     printingModules, "tellumo_printing_module_register");
  ScreenInfoPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kScreenInfoPlugin));
  UrlLauncherPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kUrlLauncherPlugin));
  WindowManagerPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowManagerPlugin));
  WindowToFrontPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowToFrontPlugin));
}

}  // namespace tellumo::runner
