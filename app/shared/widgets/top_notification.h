#pragma once

#include <QString>
#include <chrono>
#include <optional>

class QWidget;

namespace tellumo::app {

class TopNotificationWidget;

enum class NotificationType { success, error, warning, info };

// The single top banner for transient feedback. One banner at a time: a new one replaces the
// visible one at once, except while an exit started by hide() runs, which the new one follows.
// A banner leaves after its duration, on a tap or on an upward fling.
class TopNotification final {
 public:
  TopNotification() = delete;

  static constexpr std::chrono::milliseconds kDefaultDuration{3000};
  // A widget with this property set to true is the area banners of its descendants cover (a
  // desktop sheet tab); elsewhere a banner spans the whole window.
  static constexpr const char* kOverlayHostProperty = "tellumoOverlayHost";

  static void show(QWidget* context, const QString& message, NotificationType type,
                   std::chrono::milliseconds duration = kDefaultDuration,
                   std::optional<QString> title = std::nullopt);
  static void success(QWidget* context, const QString& message,
                      std::optional<QString> title = std::nullopt);
  static void error(QWidget* context, const QString& message,
                    std::optional<QString> title = std::nullopt);
  static void warning(QWidget* context, const QString& message,
                      std::optional<QString> title = std::nullopt);
  static void info(QWidget* context, const QString& message);

  // Starts the animated exit of the visible banner.
  static void hide();

  // Puts the banner back above layers opened after it (side sheets).
  static void keepOnTop();

  enum class State { Idle, Visible, Hiding };
  [[nodiscard]] static State state();
  [[nodiscard]] static TopNotificationWidget* currentBanner();

  // Multiplies every duration (banner time, animations, the retry wait); tests shorten them.
  static void setTimeScaleForTesting(double scale);
  [[nodiscard]] static double timeScale();
  // The newest banner's message since the last reset, also once it has left or while it waits for
  // the previous one's exit: tests that shorten banners to milliseconds cannot catch them on
  // screen on a loaded machine.
  [[nodiscard]] static QString latestMessageForTesting();
  // Removes any banner at once and forgets pending state.
  static void resetForTesting();
};

}  // namespace tellumo::app
