#include "runner.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include "main_window.h"
#include "platform/native_window.h"
#include "platform/win32_shim.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/engine_project.h"
#include "utils.h"
#include "webview_window/webview_window_plugin.h"

namespace tellumo::runner {

void PrepareProcess(int argc, char** argv) {
  platform::CaptureProcessArguments(argc, argv);
  // The only scheme a sign-in page may hand its result back on.
  plugins::WebviewWindowRegisterCallbackSchemes({"tellumo-business"});
}

int wWinMain(int argc, char** argv) {
  QApplication application(argc, argv);
  // Only the main window's own close ends the program, not a closing web view.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("tellumo_business"));
  QApplication::setApplicationVersion(QStringLiteral(TELLUMO_VERSION));

  if (!platform::AttachParentConsole() && platform::IsDebuggerPresent()) OpenDebugConsole();

  platform::CoInitializeApartmentThreaded();

  engine::EngineProject project = engine::EngineProject::fromDataFolder("data");
  project.entrypointArguments = ReadCommandLineArguments();

  auto window = std::make_unique<MainWindow>(project);
  if (!window->Create("tellumo_business", {10, 10}, {1280, 720})) {
    window.reset();
    return 1;
  }
  window->SetQuitOnClose(true);
  // The icon follows the first frame: reading it loads Qt Svg and its icon engine, which the
  // frame itself does not need.
  window->controller()->engine()->AfterFirstShownFrame([]() {
    QApplication::setWindowIcon(QIcon(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/data/assets/icons/app_icon.svg")));
  });

  // A terminal's interrupt or a service manager's stop closes the window the
  // ordinary way, so the program still ends with 0.
  QPointer<platform::NativeWindow> handle = window->GetHandle();
  platform::InstallTerminationHandler([handle]() {
    if (handle) {
      handle->close();
    } else {
      platform::PostQuitMessage(0);
    }
  });

  const int code = platform::RunMessageLoop();
  platform::CoUninitialize();
  window.reset();
  return code;
}

}  // namespace tellumo::runner
