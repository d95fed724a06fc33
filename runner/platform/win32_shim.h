#pragma once

// The few operating-system services the runner needs, as small functions of our
// own. The runner was designed for a platform with consoles, COM apartments,
// window classes and a registry; here each is implemented on Qt and POSIX with
// the behaviour the runner relies on.

#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tellumo/engine/window_message.h"

class QWidget;

namespace tellumo::runner::platform {

class NativeWindow;
using WindowHandle = QPointer<NativeWindow>;
using MessageResult = engine::WindowMessageResult;
using WindowProcedure = std::function<MessageResult(NativeWindow*, engine::WindowMessage&)>;

// Console ------------------------------------------------------------------
// True when the process has the console (terminal or pipe) of its parent.
bool AttachParentConsole();
bool IsDebuggerPresent();
// Opens the controlling terminal as the process's console.
bool AllocConsole();
// Reopens a standard stream on the console device; false when that fails.
bool ReopenStreamOnConsole(std::FILE* stream);
inline constexpr const char* kConsoleDevice = "/dev/tty";

// COM -------------------------------------------------------------------------
// No apartments exist here; kept so start-up and shutdown read the same.
long CoInitializeApartmentThreaded();
void CoUninitialize();

// Command line ----------------------------------------------------------------
// Remembers the process arguments before the toolkit removes its own options.
void CaptureProcessArguments(int argc, char** argv);
// The process's arguments as UTF-16, program name first. Bytes that are not
// UTF-8 become unpaired surrogates, as on a system whose arguments are UTF-16.
std::optional<std::vector<std::u16string>> CommandLineToArgv();
// The same decoding for one argument; used by the command-line splitter.
std::u16string DecodeArgument(const std::string& bytes);

// Message loop ----------------------------------------------------------------
int RunMessageLoop();
void PostQuitMessage(int exitCode);
// SIGINT and SIGTERM run `handler` on the UI thread.
void InstallTerminationHandler(std::function<void()> handler);

// Monitors and theme ------------------------------------------------------------
struct MonitorInfo {
  int dpi = 96;
};

// Registry value the title bar follows: 1 for a light app theme, 0 for dark,
// none when it cannot be read.
std::optional<std::uint32_t> ReadAppsUseLightTheme();

// Windows ---------------------------------------------------------------------
struct CreateParams {
  QString className;
  QString title;
  QRect physicalGeometry;  // in device pixels, as the caller scaled it
  WindowProcedure procedure;
};

// The window system: an interface so tests can observe creation and DPI.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual bool registerClass(const QString& name) = 0;
  virtual void unregisterClass(const QString& name) = 0;
  virtual bool isClassRegistered(const QString& name) const = 0;
  // DPI of the monitor nearest to a point given in logical pixels.
  virtual int monitorDpiNear(const QPoint& logicalPoint) const = 0;
  // None when the class is not registered or the window cannot be made.
  virtual NativeWindow* createWindow(const CreateParams& params) = 0;
  virtual void destroyWindow(NativeWindow* window) = 0;
  virtual void setDarkTitleBar(NativeWindow* window, bool dark) = 0;
};

WindowSystem& windowSystem();
// Replaces the window system (tests); none restores the real one.
void setWindowSystem(WindowSystem* system);

}  // namespace tellumo::runner::platform
