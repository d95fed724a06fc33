#pragma once

#include <QColor>
#include <functional>

class QObject;
class QWidget;

namespace tellumo::app {

// Gathers a screen's requests for a rebuild (theme, palette, new data) into one rebuild on the
// next turn of the event loop.
class RebuildSchedule final {
 public:
  RebuildSchedule(QObject* screen, std::function<void()> rebuild);

  void request();
  // A rebuild running now stands for the planned one, and so does a change it makes itself.
  void clear() { _pending = false; }

 private:
  QObject* _screen;
  std::function<void()> _rebuild;
  bool _pending = false;
};

// Paints `screen`'s window role in `ground`; true when that changed its palette.
bool setWindowGround(QWidget* screen, const QColor& ground);

}  // namespace tellumo::app
