#pragma once

#include <memory>

#include "tellumo/engine/engine_project.h"
#include "win32_window.h"

namespace tellumo::engine {
class ViewController;
}

namespace tellumo::runner {

// The program's window: hosts the engine's view, registers the native
// plug-ins and shows itself once the engine has drawn its first frame.
class MainWindow final : public Win32Window {
 public:
  explicit MainWindow(const engine::EngineProject& project);
  ~MainWindow() override;

  engine::ViewController* controller() const { return _viewController.get(); }

 protected:
  platform::MessageResult MessageHandler(platform::NativeWindow* window,
                                         engine::WindowMessage& message) override;
  bool OnCreate() override;
  void OnDestroy() override;

 private:
  engine::EngineProject _project;
  std::unique_ptr<engine::ViewController> _viewController;
};

}  // namespace tellumo::runner
