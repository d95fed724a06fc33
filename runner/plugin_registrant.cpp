/*
 * Attaches plug-ins to an engine by two routes. Those linked into the runner are bound at once
 * through their own register functions. The others are handed to RegisterLazyPlugin with a channel
 * name, a list of candidate module files and the name of an entry function, so their libraries
 * need not be loaded at start-up. Nothing is kept here between calls: the registrars come from the
 * engine passed in.
 */
#include "plugin_registrant.h"

#include <QDir>

#include "lazy_plugin.h"

#include "file_selector/file_selector_plugin.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "local_auth/local_auth_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_plugin.h"
#include "webview_window/webview_window_plugin.h"
#include "window_manager/window_manager_plugin.h"
#include "window_to_front/window_to_front_plugin.h"

namespace tellumo::runner {

namespace {

// Where a plug-in module is looked for: beside the application module, then in the build's
// data folder.
QStringList pluginModulePaths(const QString& moduleFolder, const QString& fileName) {
  QStringList paths;
  // An empty folder is left out because QDir treats an empty path as the current directory, which
  // would make the search depend on where the program was started.
  if (!moduleFolder.isEmpty()) paths << QDir(moduleFolder).filePath(fileName);
#ifdef TELLUMO_RUNNER_DATA_DIR
  // Present only in builds that define the data folder. Without it, an empty module folder gives
  // an empty list.
  paths << QDir(QStringLiteral(TELLUMO_RUNNER_DATA_DIR)).filePath(fileName);
#endif
  return paths;
}

}  // namespace

// The engine must not be null, since it is dereferenced for each registrar.
void RegisterNativePlugins(engine::Engine* engine, const QString& moduleFolder) {
  using namespace tellumo::plugins;
  // The plug-ins that bring libraries of their own (QtKeychain, Qt Positioning, Qt PrintSupport
  // and Qt Pdf) are modules loaded on their first call, so the first frame waits for none of them.
  const QStringList secureStorageModules =
      pluginModulePaths(moduleFolder, QStringLiteral("secure_storage.so"));
  // Geolocation and the permission handler share this list: one module file serves both, through
  // two entry functions.
  const QStringList locationModules = pluginModulePaths(moduleFolder, QStringLiteral("location.so"));
  WebviewWindowPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWebviewWindowPlugin));
  FileSelectorPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFileSelectorPlugin));
  FirebaseAuthPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseAuthPlugin));
  FirebaseCorePluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseCorePlugin));
  // The entry function is passed as text, so the compiler cannot check it; renaming it in the
  // module means changing it here too.
  RegisterLazyPlugin(engine->GetRegistrarForPlugin(kSecureStoragePlugin), kSecureStorageChannel,
                     secureStorageModules, "tellumo_secure_storage_module_register");
  RegisterLazyPlugin(engine->GetRegistrarForPlugin(kGeolocationPlugin), kGeolocationChannel,
                     locationModules, "tellumo_geolocation_module_register");
  LocalAuthPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kLocalAuthPlugin));
  RegisterLazyPlugin(engine->GetRegistrarForPlugin(kPermissionHandlerPlugin),
                     kPermissionHandlerChannel, locationModules,
                     "tellumo_permission_handler_module_register");
  RegisterLazyPlugin(engine->GetRegistrarForPlugin(kPrintingPlugin), kPrintingChannel,
                     pluginModulePaths(moduleFolder, QStringLiteral("printing.so")),
                     "tellumo_printing_module_register");
  ScreenInfoPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kScreenInfoPlugin));
  UrlLauncherPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kUrlLauncherPlugin));
  WindowManagerPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowManagerPlugin));
  WindowToFrontPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kWindowToFrontPlugin));
}

}  // namespace tellumo::runner
