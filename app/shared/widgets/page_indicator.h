#pragma once

#include <QEasingCurve>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tellumo::app {

class QuillonAnimatedValue;
class QuillonGestureTracker;

struct PageIndicatorStyle {
  double pillRadius = 32;
  double fillOpacity = 0.07;
  int padH = 18;
  int padV = 11;
  double dotMargin = 4;
  double dotHeight = 7;
  double dotRadius = 4;
  double currentWidth = 22;
  double dotWidth = 7;
  double currentOpacity = 0.9;
  double dotOpacity = 0.25;
  double targetOpacity = 0.55;
  double targetScale = 1.35;
  int dotDurationMs = 280;
  int scaleDurationMs = 180;
  int pageDurationMs = 350;
  double swipeVelocity = 150;
  double scrubStep = 16;
};

// The pill of dots under a paged view. It does not own the page index: the screen sets it,
// and the indicator asks the screen's paged view to move (tap a dot, swipe the pill, or press,
// hold and slide to scrub).
class PageIndicator final : public QWidget {
  Q_OBJECT
 public:
  // Moves the screen's paged view to `page` over `durationMs` on `curve`.
  using AnimateToPage = std::function<void(int page, int durationMs, const QEasingCurve& curve)>;

  PageIndicator(int currentIndex, int count, AnimateToPage animateToPage,
                QWidget* parent = nullptr);

  void setCurrentIndex(int index);
  void setCount(int count);
  [[nodiscard]] int currentIndex() const { return _current; }
  [[nodiscard]] int count() const { return _count; }
  [[nodiscard]] std::optional<int> scrubTarget() const { return _scrubTarget; }
  [[nodiscard]] double scrubOffset() const { return _scrubOffset; }
  // Where dot `index` is drawn now (animated), in widget coordinates, before its scale.
  [[nodiscard]] QRectF dotRect(int index) const;
  [[nodiscard]] double dotOpacity(int index) const;
  [[nodiscard]] double dotScale(int index) const;
  [[nodiscard]] QuillonGestureTracker* tracker() const { return _tracker; }

  [[nodiscard]] QSize sizeHint() const override;

  // The gestures, also reachable without a pointer.
  void tapDot(int index);
  void swipe(double velocity);
  void beginScrub();
  void scrubTo(double offset);
  void endScrub();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Dot {
    QuillonAnimatedValue* width;
    QuillonAnimatedValue* opacity;
    QuillonAnimatedValue* scale;
  };
  void rebuildDots();
  void retarget();
  void navigateTo(int page);
  [[nodiscard]] double pillWidth() const;
  [[nodiscard]] QRectF pillRect() const;
  [[nodiscard]] int dotAt(QPointF pos) const;

  PageIndicatorStyle _style;
  int _current;
  int _count;
  AnimateToPage _animateToPage;
  std::optional<int> _scrubTarget;
  double _scrubOffset = 0;
  std::vector<Dot> _dots;
  int _pressedDot = -1;
  QuillonAnimatedValue* _press;
  QuillonGestureTracker* _tracker;
  bool _keyboardFocus = false;
};

}  // namespace tellumo::app
