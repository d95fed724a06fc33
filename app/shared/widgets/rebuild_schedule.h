#pragma once

#include <QColor>
#include <QObject>
#include <functional>

class QWidget;

namespace tellumo::app {

// Gathers a screen's requests for a rebuild (a palette change of the screen, a theme, new data)
// into one rebuild on the next turn of the event loop.
class RebuildSchedule final : public QObject {
 public:
  // Whether a palette change of the screen asks for a rebuild by itself.
  enum class Watch { palette, nothing };

  RebuildSchedule(QWidget* screen, std::function<void()> rebuild, Watch watch = Watch::palette);

  void request();
  // The rebuild starts: it stands for the planned one.
  void begin();
  // As begin(); the screen's window role takes `ground` as well, and that palette change, being
  // the rebuild's own, asks for no second one.
  void begin(const QColor& ground);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _screen;
  std::function<void()> _rebuild;
  bool _pending = false;
};

}  // namespace tellumo::app
