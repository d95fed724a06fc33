#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "window_manager/title_strip_style.h"
#include "window_manager/window_motion.h"

namespace tellumo::plugins {

// The title strip of a window whose system title bar is hidden: an overlay child along the top
// of the window, kept above the view. Its free part drags the window and double-clicking it
// toggles maximise; the window buttons sit at the right. Presses on content under the free part
// that takes clicks itself (a button, a field, a tab chip) go to that content instead.
class TitleStrip final : public QWidget {
  Q_OBJECT
 public:
  enum class Button { None, Minimize, Maximize, Close };

  TitleStrip(QWidget* window, std::shared_ptr<WindowMotion> motion,
             const TitleStripStyle& style = TitleStripStyle::standard());

  void setButtonsVisible(bool visible);
  bool buttonsVisible() const { return _buttonsVisible; }
  // In strip coordinates; empty while the buttons are hidden.
  [[nodiscard]] QRect buttonRect(Button button) const;
  [[nodiscard]] Button buttonAt(const QPoint& pos) const;
  [[nodiscard]] bool darkAppearance() const;
  Button hoveredButton() const { return _hovered; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void followWindow();
  // The content under `pos` (strip coordinates) that takes clicks, or nothing.
  [[nodiscard]] QWidget* clickableBelow(const QPoint& pos) const;
  // Hands `event` to `target` as if the strip were not there; false when the target is gone.
  bool forwardTo(QWidget* target, QMouseEvent* event);
  void setHovered(Button button);
  void trigger(Button button);
  void toggleMaximized();
  void paintGlyph(QPainter& painter, Button button, const QRectF& rect, const QColor& color) const;

  QPointer<QWidget> _window;
  // The content that got the last press, which gets the moves and the release that follow.
  QPointer<QWidget> _forwarded;
  std::shared_ptr<WindowMotion> _motion;
  TitleStripStyle _style;
  bool _buttonsVisible = true;
  Button _hovered = Button::None;
  Button _pressed = Button::None;
  // Used when the window system cannot move the window itself.
  bool _manualDrag = false;
  QPoint _dragOffset;
};

}  // namespace tellumo::plugins
