/*
 * Supplies the runner's Windows-style calls on top of Qt and POSIX: console, command line, message
 * loop, termination signals, theme and windows. CaptureProcessArguments() must fill a process-wide
 * store before CommandLineToArgv() can decode it to UTF-16. Termination signals travel through a
 * pipe to a handler run by the event loop. Windows come from whatever windowSystem() returns,
 * either the Qt implementation here or a replacement set through setWindowSystem().
 */
#include "platform/win32_shim.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSet>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/native_window.h"
#include "tellumo/engine/engine.h"

namespace tellumo::runner::platform {

// Console ------------------------------------------------------------------

bool AttachParentConsole() {
  // A child inherits its parent's standard streams; there is a console to
  // attach to when any of them is open.
  return fcntl(STDOUT_FILENO, F_GETFD) != -1 || fcntl(STDERR_FILENO, F_GETFD) != -1;
}

bool IsDebuggerPresent() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = status.readAll().split('\n');
  for (const QByteArray& line : lines) {
    // The kernel puts the tracing process's id after this label, or 0 when there is none. mid(10)
    // skips the ten characters of the label.
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
  }
  return false;
}

bool AllocConsole() {
  // The open is only a test that a terminal can be reached; O_NOCTTY keeps it from becoming the
  // controlling terminal.
  const int fd = ::open(kConsoleDevice, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReopenStreamOnConsole(std::FILE* stream) {
  return std::freopen(kConsoleDevice, "w", stream) != nullptr;
}

// COM -------------------------------------------------------------------------

long CoInitializeApartmentThreaded() { return 0; }
void CoUninitialize() {}

// Command line ----------------------------------------------------------------

namespace {
std::vector<std::string>& capturedArguments() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void CaptureProcessArguments(int argc, char** argv) {
  auto& args = capturedArguments();
  args.clear();
  // A null entry becomes an empty string, so later arguments keep their positions.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

// Decodes UTF-8 strictly and keeps each byte that fits no valid sequence as a lone low surrogate,
// 0xDC00 plus the byte: 0xFF becomes 0xDCFF. Valid text never yields a lone surrogate, so such
// bytes stay distinguishable.
std::u16string DecodeArgument(const std::string& bytes) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  auto escape = [&out](unsigned char b) { out.push_back(static_cast<char16_t>(0xDC00 + b)); };
  while (i < n) {
    const unsigned char b = s[i];
    int len = 0;
    char32_t cp = 0;
    // Smallest code point that needs this sequence length, used to reject overlong forms. C0 80
    // decodes to 0, below 0x80, and so ends up as DCC0 DC80.
    char32_t min = 0;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      escape(b);
      ++i;
      continue;
    }
    // Tested before the loop, so a sequence cut off at the end is never read past the string.
    bool valid = i + len <= n;
    for (int k = 1; valid && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!valid || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Only the lead byte is consumed, so decoding resumes at the very next one: E2 41 gives DCE2
      // and then a plain A.
      escape(b);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose lower ten, 0x200, give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::optional<std::vector<std::u16string>> CommandLineToArgv() {
  const auto& args = capturedArguments();
  if (args.empty()) return std::nullopt;
  std::vector<std::u16string> out;
  out.reserve(args.size());
  for (const auto& arg : args) out.push_back(DecodeArgument(arg));
  return out;
}

// Message loop ----------------------------------------------------------------

int RunMessageLoop() { return QApplication::exec(); }

void PostQuitMessage(int exitCode) {
  // Posted, like the quit message: the loop ends after the current message.
  QMetaObject::invokeMethod(
      qApp, [exitCode]() { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

namespace {
int gSignalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are permitted; write() is one of them. The real work is
// left to the notifier.
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(gSignalPipe[1], &byte, 1);
}
}  // namespace

void InstallTerminationHandler(std::function<void()> handler) {
  // A pipe from an earlier call is reused. If none can be made, the signals keep their current
  // action.
  if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [handler = std::move(handler)]() {
    char buffer[16];
    // Takes up to 16 waiting bytes at once, so signals in quick succession may lead to a single
    // handler call.
    [[maybe_unused]] const auto got = ::read(gSignalPipe[0], buffer, sizeof buffer);
    handler();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume where possible instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Theme -----------------------------------------------------------------------

std::optional<std::uint32_t> ReadAppsUseLightTheme() {
  if (!qApp) return std::nullopt;
  // The desktop's light or dark preference reaches Qt as its palette.
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  if (!window.isValid()) return std::nullopt;
  // Lightness runs from 0 to 255: a window colour of #202020 has 32 and gives 0, white has 255 and
  // gives 1.
  return window.lightness() >= 128 ? 1u : 0u;
}

// Windows ---------------------------------------------------------------------

namespace {

class QtWindowSystem final : public WindowSystem {
 public:
  bool registerClass(const QString& name) override {
    if (_classes.contains(name)) return false;
    _classes.insert(name);
    return true;
  }
  void unregisterClass(const QString& name) override { _classes.remove(name); }
  bool isClassRegistered(const QString& name) const override { return _classes.contains(name); }

  int monitorDpiNear(const QPoint& logicalPoint) const override {
    QScreen* screen = QGuiApplication::screenAt(logicalPoint);
    // A point outside every screen falls back to the primary one.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return engine::GetDpiForMonitor(screen);
  }

  NativeWindow* createWindow(const CreateParams& params) override {
    if (!_classes.contains(params.className)) return nullptr;
    auto* window = new NativeWindow(params.className, params.procedure);
    window->setWindowTitle(params.title);
    window->setPhysicalGeometry(params.physicalGeometry);
    engine::WindowMessage create{engine::WindowMessage::Kind::Create};
    // The procedure sees Create with title and geometry in place, but before the caller holds the
    // pointer. The window has no parent to delete it.
    window->sendMessage(create);
    return window;
  }

  void destroyWindow(NativeWindow* window) override {
    if (window) window->destroyWindow();
  }

  void setDarkTitleBar(NativeWindow* window, bool dark) override {
    if (window) window->setProperty("darkTitleBar", dark);
  }

 private:
  QSet<QString> _classes;
};

WindowSystem*& overrideSystem() {
  static WindowSystem* system = nullptr;
  return system;
}

}  // namespace

// The replacement is not owned and must outlive its use; setting null brings the Qt implementation
// back.
WindowSystem& windowSystem() {
  static QtWindowSystem real;
  WindowSystem* chosen = overrideSystem();
  return chosen ? *chosen : real;
}

void setWindowSystem(WindowSystem* system) { overrideSystem() = system; }

}  // namespace tellumo::runner::platform
