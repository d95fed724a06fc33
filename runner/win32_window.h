#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/win32_shim.h"

class QWidget;

namespace tellumo::runner {

// A top-level window: class registration, DPI-scaled creation, the title-bar
// theme, the messages of a plain window and one child that fills it.
class Win32Window {
 public:
  struct Point {
    int x;
    int y;
  };
  struct Size {
    int width;
    int height;
  };

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window hidden; true when the window and OnCreate succeed.
  bool Create(const QString& title, const Point& origin, const Size& size);
  bool Show();
  void Destroy();
  void SetChildContent(QWidget* content);
  void SetQuitOnClose(bool quitOnClose) { _quitOnClose = quitOnClose; }
  QRect ClientArea() const;
  platform::NativeWindow* GetHandle() const { return _window; }
  static void UpdateTheme(platform::NativeWindow* window);

  static int liveWindowCount();
  static bool isClassRegistered();
  static constexpr const char* kWindowClassName = "RUNNER_WIN32_WINDOW";

 protected:
  virtual platform::MessageResult MessageHandler(platform::NativeWindow* window,
                                                 engine::WindowMessage& message);
  virtual bool OnCreate();
  virtual void OnDestroy();

 private:
  static platform::MessageResult WindowProcedure(Win32Window* self, platform::NativeWindow* window,
                                                 engine::WindowMessage& message);

  bool _quitOnClose = false;
  QPointer<platform::NativeWindow> _window;
  QPointer<QWidget> _child;
};

}  // namespace tellumo::runner
