#pragma once

#include <QEasingCurve>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_gesture_tracker.h"

namespace tellumo::app {

class QuillonAnimatedValue;
class QuillonScaleEffect;

struct QuillonTapStyle {
  double pressedScale = 0.97;
  int durationMs = 100;
  QEasingCurve curve = QEasingCurve::OutCubic;
};

struct QuillonTapOptions {
  std::function<void()> onTap;
  QuillonGestures gestures;
  std::optional<double> borderRadius;  // clips the content when given
  QuillonTapStyle style;
};

// Gives any content the kit's press feedback: while pressed the content shrinks about its
// centre; a tap gives a light haptic and then runs onTap. Without onTap nothing shrinks, but
// taps on the box are still taken and the other gestures are forwarded. The whole box takes
// the pointer, also where the content is transparent; content that handles the mouse itself
// (a button inside) keeps its own clicks.
class QuillonTap final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonTap(QWidget* child, QuillonTapOptions options = {}, QWidget* parent = nullptr);

  void setOptions(QuillonTapOptions options);
  [[nodiscard]] const QuillonTapOptions& options() const { return _options; }
  [[nodiscard]] QWidget* child() const { return _child; }
  // The scale the content is drawn at now (1 at rest).
  [[nodiscard]] double currentScale() const;
  [[nodiscard]] QuillonGestureTracker* tracker() const { return _tracker; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyOptions();
  void runTap();
  void updateScale();

  QuillonTapOptions _options;
  QWidget* _holder;
  QWidget* _child;
  QWidget* _ring;
  QuillonScaleEffect* _effect;
  QuillonAnimatedValue* _controller;
  QuillonGestureTracker* _tracker;
};

}  // namespace tellumo::app
