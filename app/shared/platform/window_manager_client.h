#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

class QObject;

namespace tellumo::app {

enum class TitleBarStyle { Normal, Hidden };

enum class WindowEvent { Focus, Blur, Maximize, Unmaximize, Minimize, Restore, Resize, Close };

// What the window should look like before it is first shown; unset members change nothing.
// Sizes are logical pixels.
struct WindowOptions {
  std::optional<TitleBarStyle> titleBarStyle;
  std::optional<bool> windowButtonVisibility;
  std::optional<QSize> size;
  bool center = false;
  std::optional<QSize> minimumSize;
  std::optional<QColor> backgroundColor;
};

// The program window, through the window manager plug-in. Commands answer whether the plug-in
// carried them out; questions answer none when it could not be asked. The calls keep nothing of
// this object across a wait, so a temporary client is fine.
class WindowManager final {
 public:
  WindowManager();

  [[nodiscard]] QCoro::Task<bool> ensureInitialized() const;
  // Applies the options in the order title-bar style, size, centring, minimum size, background
  // colour; the caller shows and focuses the window afterwards.
  [[nodiscard]] QCoro::Task<bool> waitUntilReadyToShow(const WindowOptions& options) const;
  [[nodiscard]] QCoro::Task<bool> setTitleBarStyle(TitleBarStyle style,
                                                   bool windowButtonVisibility = true) const;
  [[nodiscard]] QCoro::Task<bool> setSize(QSize size) const;
  [[nodiscard]] QCoro::Task<std::optional<QSize>> getSize() const;
  [[nodiscard]] QCoro::Task<bool> setMinimumSize(QSize size) const;
  [[nodiscard]] QCoro::Task<bool> center() const;
  [[nodiscard]] QCoro::Task<bool> setBackgroundColor(const QColor& color) const;
  [[nodiscard]] QCoro::Task<bool> show() const;
  [[nodiscard]] QCoro::Task<bool> hide() const;
  [[nodiscard]] QCoro::Task<bool> focus() const;
  [[nodiscard]] QCoro::Task<std::optional<bool>> isVisible() const;
  [[nodiscard]] QCoro::Task<std::optional<bool>> isFocused() const;
  [[nodiscard]] QCoro::Task<std::optional<bool>> isMaximized() const;
  [[nodiscard]] QCoro::Task<bool> maximize() const;
  [[nodiscard]] QCoro::Task<bool> unmaximize() const;
  [[nodiscard]] QCoro::Task<bool> minimize() const;
  [[nodiscard]] QCoro::Task<std::optional<bool>> isMinimized() const;
  [[nodiscard]] QCoro::Task<bool> restore() const;
  [[nodiscard]] QCoro::Task<bool> close() const;
  [[nodiscard]] QCoro::Task<bool> setTitle(const QString& title) const;
  // How dark the application draws under the window's own buttons, so they stay readable.
  [[nodiscard]] QCoro::Task<bool> setBrightness(bool dark) const;
  // True when the window system took over moving the window.
  [[nodiscard]] QCoro::Task<bool> startDragging() const;

  // Window events while `context` lives; an empty handler stops them.
  void setEventHandler(QObject* context, std::function<void(WindowEvent)> handler) const;
  [[nodiscard]] static std::optional<WindowEvent> eventFromName(std::string_view name);

 private:
  ChannelClient _client;
};

}  // namespace tellumo::app
