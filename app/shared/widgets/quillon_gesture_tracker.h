#pragma once

#include <QObject>
#include <QPointF>

#include <functional>

class QMouseEvent;
class QTimer;

namespace tellumo::app {

// Gesture callbacks a kit control can forward; every one is optional.
struct QuillonGestures {
  std::function<void(QPointF)> onTapDown;
  std::function<void(QPointF)> onTapUp;
  std::function<void()> onTapCancel;
  std::function<void()> onLongPress;
  std::function<void(QPointF)> onLongPressStart;
  // Offset from where the long press began, and the pointer position.
  std::function<void(QPointF, QPointF)> onLongPressMoveUpdate;
  std::function<void(QPointF)> onLongPressEnd;
  std::function<void()> onDoubleTap;
  std::function<void(QPointF)> onSecondaryTapDown;
  std::function<void(QPointF)> onHorizontalDragStart;
  std::function<void(double)> onHorizontalDragUpdate;  // delta x
  std::function<void(double)> onHorizontalDragEnd;     // velocity, px/s
  std::function<void(double)> onVerticalDragUpdate;    // delta y
  std::function<void(double)> onVerticalDragEnd;       // velocity, px/s
  std::function<void()> onEnter;
  std::function<void()> onExit;
};

// Turns a widget's mouse events into taps, long presses and drags. Drags are only recognised
// in a direction someone listens to, so a plain tap target stays a tap target while the pointer
// wobbles. Velocities come from the event timestamps, which tests can set.
class QuillonGestureTracker final : public QObject {
  Q_OBJECT
 public:
  enum class Phase { Idle, Pressed, LongPressing, DraggingH, DraggingV };

  explicit QuillonGestureTracker(QObject* parent);

  QuillonGestures gestures;
  // Called on a completed tap (after onTapUp).
  std::function<void(QPointF)> onTap;
  // Called when a press starts and ends as anything but a tap (cancel, drag, long press).
  std::function<void()> onPressCancelled;

  static void setLongPressDelayMs(int ms);
  [[nodiscard]] static int longPressDelayMs();

  [[nodiscard]] Phase phase() const { return _phase; }

  void press(QMouseEvent* event);
  void move(QMouseEvent* event);
  void release(QMouseEvent* event);
  void doubleClick(QMouseEvent* event);
  void cancel();

 private:
  void startLongPress();
  [[nodiscard]] double velocity(bool horizontal) const;
  void sample(QPointF pos, quint64 ts);

  Phase _phase = Phase::Idle;
  QTimer* _longPress;
  // Where the press began in the widget (handed to callbacks), and on the screen (distances).
  QPointF _origin;
  QPointF _originGlobal;
  QPointF _lastGlobal;
  struct Sample {
    QPointF pos;
    quint64 ts;
  };
  Sample _samples[8] = {};
  int _sampleCount = 0;
  bool _suppressNextTap = false;
};

}  // namespace tellumo::app
