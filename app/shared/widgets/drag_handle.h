#pragma once

#include <QWidget>
#include <functional>

namespace tellumo::app {

// The grip at the top of a sheet. It draws nothing and takes no space; shortly after it first
// shows it asks for one selection-click haptic, which a desktop without an actuator ignores.
class DragHandle final : public QWidget {
  Q_OBJECT

 public:
  explicit DragHandle(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override { return {0, 0}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

  // Where the haptic requests go; none by default. Tests and a platform channel set it.
  static void setHapticHandler(std::function<void()> handler);
  // The delay before the haptic request; tests shorten it.
  static void setHapticDelayMs(int ms);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool _hapticScheduled = false;
};

}  // namespace tellumo::app
