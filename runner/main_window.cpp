#include "main_window.h"

#include <QFileInfo>

#include "platform/native_window.h"
#include "platform/win32_shim.h"
#include "plugin_registrant.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"

namespace tellumo::runner {

MainWindow::MainWindow(const engine::EngineProject& project) : _project(project) {}

MainWindow::~MainWindow() { _viewController.reset(); }

bool MainWindow::OnCreate() {
  if (!Win32Window::OnCreate()) return false;

  const QRect frame = ClientArea();
  // Replacing the controller destroys the one before it.
  _viewController =
      std::make_unique<engine::ViewController>(frame.width(), frame.height(), _project);
  if (!_viewController->engine() || !_viewController->view()) return false;

  // An application module found unusable after the first frame ends the program as a missing
  // one does at creation.
  QObject::connect(_viewController->engine(), &engine::Engine::applicationFailed,
                   _viewController->engine(), []() { platform::PostQuitMessage(1); });
  RegisterNativePlugins(_viewController->engine(),
                        QFileInfo(_project.aotLibraryPath).absolutePath());
  SetChildContent(_viewController->view());

  // The start-up benchmark asks to hear when the window's first frame is on screen.
  engine::ReportFirstShownPaint(_viewController->view(), "[runner] first frame shown");
  _viewController->engine()->SetNextFrameCallback([this]() { Show(); });
  // A frame may already have been drawn before the callback was set.
  _viewController->engine()->ForceRedraw();
  return true;
}

void MainWindow::OnDestroy() {
  if (_viewController) _viewController.reset();
  Win32Window::OnDestroy();
}

platform::MessageResult MainWindow::MessageHandler(platform::NativeWindow* window,
                                                   engine::WindowMessage& message) {
  if (_viewController && _viewController->engine()) {
    if (auto result = _viewController->engine()->HandleTopLevelWindowProc(message)) return *result;
  }
  if (message.kind == engine::WindowMessage::Kind::FontChange && _viewController &&
      _viewController->engine()) {
    _viewController->engine()->ReloadSystemFonts();
  }
  return Win32Window::MessageHandler(window, message);
}

}  // namespace tellumo::runner
