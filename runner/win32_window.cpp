/*
 * Wraps one native top-level window and routes its messages to a C++ object. Create asks the
 * window system for a window whose procedure leads back to the object; after the creation message,
 * messages go through the virtual MessageHandler, so a subclass sees them first. A count of live
 * objects is shared by the whole process and decides when the window class is unregistered.
 * Closing from outside and calling Destroy both end in the same clean-up, which clears the window
 * pointer before going further.
 */
#include "win32_window.h"

#include <QWidget>

#include "platform/native_window.h"

namespace tellumo::runner {

using Kind = engine::WindowMessage::Kind;

namespace {

// Counts Win32Window objects, whether or not they have a native window.
int gLiveWindows = 0;

// Registers the window class on first use and remembers that it did.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar& instance() {
    static WindowClassRegistrar registrar;
    return registrar;
  }
  const QString& className() {
    if (!_registered) {
      platform::windowSystem().registerClass(Win32Window::kWindowClassName);
      _registered = true;
    }
    return _name;
  }
  void unregister() {
    platform::windowSystem().unregisterClass(_name);
    _registered = false;
  }
  bool registered() const { return _registered; }

 private:
  QString _name = Win32Window::kWindowClassName;
  bool _registered = false;
};

// Truncates toward zero: 10 at 120 DPI is 12.5 and becomes 12.
int scale(int value, double factor) { return static_cast<int>(value * factor); }

}  // namespace

Win32Window::Win32Window() { ++gLiveWindows; }

Win32Window::~Win32Window() {
  // Must come before Destroy, which unregisters the class only when the count is already 0. From a
  // destructor, Destroy reaches this class's own OnDestroy, not a subclass's override.
  --gLiveWindows;
  Destroy();
}

int Win32Window::liveWindowCount() { return gLiveWindows; }

bool Win32Window::isClassRegistered() { return WindowClassRegistrar::instance().registered(); }

bool Win32Window::Create(const QString& title, const Point& origin, const Size& size) {
  // Drops an earlier window, so Create can be called again. OnDestroy therefore also runs before
  // the first creation.
  Destroy();
  const QString& windowClass = WindowClassRegistrar::instance().className();

  const int dpi = platform::windowSystem().monitorDpiNear(QPoint(origin.x, origin.y));
  // 96 DPI is scale 1. At 144 DPI the factor is 1.5, so a 1280 by 720 request becomes 1920 by 1080
  // device pixels.
  const double scaleFactor = dpi / 96.0;

  platform::CreateParams params;
  params.className = windowClass;
  params.title = title;
  params.physicalGeometry = QRect(scale(origin.x, scaleFactor), scale(origin.y, scaleFactor),
                                  scale(size.width, scaleFactor), scale(size.height, scaleFactor));
  // Captures a bare `this`, so the object must outlive message delivery to the window.
  params.procedure = [this](platform::NativeWindow* window, engine::WindowMessage& message) {
    return WindowProcedure(this, window, message);
  };
  platform::NativeWindow* window = platform::windowSystem().createWindow(params);
  if (!window) return false;
  _window = window;
  UpdateTheme(window);
  // When OnCreate fails, the native window stays until Destroy or the destructor runs.
  return OnCreate();
}

bool Win32Window::Show() {
  if (!_window) return false;
  _window->showNormal();
  return true;
}

platform::MessageResult Win32Window::WindowProcedure(Win32Window* self,
                                                     platform::NativeWindow* window,
                                                     engine::WindowMessage& message) {
  if (message.kind == Kind::Create) {
    // Stored already here because createWindow has not yet returned to Create at this point.
    self->_window = window;
    return window->defaultProcedure(message);
  }
  return self->MessageHandler(window, message);
}

platform::MessageResult Win32Window::MessageHandler(platform::NativeWindow* window,
                                                    engine::WindowMessage& message) {
  switch (message.kind) {
    case Kind::Destroy:
      // Cleared first so that Destroy does not destroy a window that is already going away.
      _window = nullptr;
      Destroy();
      if (_quitOnClose) platform::PostQuitMessage(0);
      return 0;
    case Kind::DpiChanged:
      if (window) window->setPhysicalGeometry(message.suggestedRect);
      return 0;
    case Kind::Size:
      if (_child && _window) _child->setGeometry(_window->rect());
      if (_child) _child->update();
      return 0;
    case Kind::Activate:
      if (_child) _child->setFocus(Qt::ActiveWindowFocusReason);
      return 0;
    case Kind::ColorizationChanged:
      if (window) UpdateTheme(window);
      return 0;
    default:
      return window ? window->defaultProcedure(message) : 0;
  }
}

void Win32Window::Destroy() {
  OnDestroy();
  if (_window) {
    platform::NativeWindow* window = _window;
    _window = nullptr;
    platform::windowSystem().destroyWindow(window);
  }
  if (gLiveWindows == 0) WindowClassRegistrar::instance().unregister();
}

void Win32Window::SetChildContent(QWidget* content) {
  _child = content;
  // Content set before a window exists is only remembered; it is not parented later by Create.
  if (!_window || !content) return;
  content->setParent(_window);
  content->setGeometry(_window->rect());
  // Needed because setParent hides a widget.
  content->show();
  content->update();
  content->setFocus(Qt::OtherFocusReason);
}

QRect Win32Window::ClientArea() const { return _window ? _window->physicalClientRect() : QRect(); }

void Win32Window::UpdateTheme(platform::NativeWindow* window) {
  const std::optional<std::uint32_t> light = platform::ReadAppsUseLightTheme();
  // An unreadable setting leaves the title bar as it is.
  if (!light) return;
  platform::windowSystem().setDarkTitleBar(window, *light == 0);
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

}  // namespace tellumo::runner
