#pragma once

#include <QPoint>
#include <QRect>
#include <functional>

class QBoxLayout;
class QWidget;

namespace tellumo::app {

// The program's window has no system title bar but keeps its minimise, maximise and close
// buttons, drawn over the top right corner of whatever the window shows. Rows of pages and
// sheets that reach into that corner make room for the buttons, so that no control of ours lies
// under (or right beside) a window button.
class WindowButtonsCorner final {
 public:
  WindowButtonsCorner() = delete;

  // The buttons' box as the window manager draws it: three 46-pixel buttons, 32 high.
  static constexpr int kWidth = 3 * 46;
  static constexpr int kHeight = 32;
  // Room between a control and the buttons.
  static constexpr int kGap = 8;

  // The buttons' box in the coordinates of the top-level `window`.
  [[nodiscard]] static QRect rectIn(const QWidget* window);
  // How many pixels at the right of `rect` (in `widget`'s coordinates, where the widget comes to
  // rest) must stay empty so that nothing in it comes nearer the buttons than kGap; 0 when the
  // rect is clear of them, and always 0 for a widget that is a window itself.
  [[nodiscard]] static int intrusion(const QWidget* widget, const QRect& rect);

  // `recompute` runs once after `widget` was shown or resized, or its window resized; several
  // such changes in one go run it once.
  static void watch(QWidget* widget, std::function<void()> recompute);
  // The row `row` of `host` ends in a spacer as wide as the row's intrusion, kept up to date.
  static void keepClear(QBoxLayout* row, QWidget* host);

  // A container that slides `widget` into place (a pushed page, a side sheet's panel) names the
  // place it comes to rest, so rows inside it make room for where they end up, not for where
  // the animation has them now.
  static void setRestingPos(QWidget* widget, QPoint pos);
};

}  // namespace tellumo::app
