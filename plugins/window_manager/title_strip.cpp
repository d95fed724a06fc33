/*
 * Lays the window buttons over the top of a window and sends the mouse one of three ways: to a
 * button, to clickable content underneath, or into dragging the window. A press decides the route
 * and leaves it in _pressed, _forwarded or _manualDrag, which the following moves and release
 * read. An event filter on the window and its direct children keeps the strip as wide as the
 * window, on top and repainted when state or colours change. The style supplies the sizes and
 * colours.
 */
#include "window_manager/title_strip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <array>
#include <cmath>

namespace tellumo::plugins {

namespace {
// None is left out, so hit testing and painting visit real buttons only.
constexpr std::array<TitleStrip::Button, 3> kButtons = {
    TitleStrip::Button::Minimize, TitleStrip::Button::Maximize, TitleStrip::Button::Close};
}  // namespace

TitleStrip::TitleStrip(QWidget* window, std::shared_ptr<WindowMotion> motion,
                       const TitleStripStyle& style)
    : QWidget(window), _window(window), _motion(std::move(motion)), _style(style) {
  setObjectName("title_strip");
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, true);
  window->installEventFilter(this);
  // These are the children that exist already; later ones are picked up through ChildAdded. The
  // strip itself is among them by now, because the base constructor has given it its parent.
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != this) child->installEventFilter(this);
  }
  followWindow();
  // A child created after its parent was shown stays hidden until it is shown explicitly.
  show();
}

void TitleStrip::setButtonsVisible(bool visible) {
  if (_buttonsVisible == visible) return;
  _buttonsVisible = visible;
  // Both marks refer to rectangles that appear or vanish with this switch, so a press begun before
  // it must not trigger a button after it.
  _hovered = Button::None;
  _pressed = Button::None;
  update();
}

QRect TitleStrip::buttonRect(Button button) const {
  if (!_buttonsVisible || button == Button::None) return {};
  // Close is rightmost, then maximise, then minimise.
  int slot = 0;
  if (button == Button::Maximize) slot = 1;
  if (button == Button::Minimize) slot = 2;
  // With a width of 800 and buttons 46 wide, Close starts at x 754, Maximize at 708 and Minimize
  // at 662.
  const int right = width() - slot * _style.buttonWidth;
  return QRect(right - _style.buttonWidth, 0, _style.buttonWidth, _style.height);
}

TitleStrip::Button TitleStrip::buttonAt(const QPoint& pos) const {
  for (Button button : kButtons) {
    if (buttonRect(button).contains(pos)) return button;
  }
  return Button::None;
}

bool TitleStrip::darkAppearance() const {
  if (!_window) return false;
  // The strip is drawn over the application, so the application's ground decides.
  const QVariant app = _window->property(kAppBrightnessProperty);
  // Once the application property is set, a text other than "dark" counts as light and the other
  // property is not consulted.
  if (app.isValid()) return app.toString() == QLatin1String("dark");
  return _window->property(kDarkTitleBarProperty).toBool();
}

void TitleStrip::followWindow() {
  if (!_window) return;
  setGeometry(0, 0, _window->width(), _style.height);
  raise();
}

// This filter only observes: each path returns false, so the window and its children still receive
// their events.
bool TitleStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) {
    // A child of the window raised above the strip (a page or sheet laid over everything) would
    // hide the window buttons: the strip goes back on top.
    if (event->type() == QEvent::ZOrderChange && watched != this && watched->parent() == _window) {
      // The parent test above matters because a child moved elsewhere keeps this filter, and its
      // stacking no longer concerns the strip.
      raise();
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::Resize:
      followWindow();
      break;
    case QEvent::ChildAdded:
      // A child added later (the view, a sheet) would otherwise cover the strip.
      if (QObject* child = static_cast<QChildEvent*>(event)->child(); child != this) {
        // A child that is added again does not get the filter twice, since Qt just moves an
        // installed filter to the front.
        if (child->isWidgetType()) child->installEventFilter(this);
        raise();
      }
      break;
    // The Maximize glyph depends on the window state and the colours on dynamic properties, so
    // these events call for a repaint.
    case QEvent::WindowStateChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::ActivationChange:
      update();
      break;
    default:
      break;
  }
  return false;
}

// Walks from the deepest widget under the point up to the window and answers the first enabled one
// with a pointer shape of its own. Window buttons win over content, because a point on one ends
// the search at once.
QWidget* TitleStrip::clickableBelow(const QPoint& pos) const {
  if (!_window || buttonAt(pos) != Button::None) return nullptr;
  // childAt() passes over widgets that are transparent for the mouse; the strip is, for a moment.
  auto* self = const_cast<TitleStrip*>(this);
  self->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  QWidget* under = _window->childAt(mapTo(_window.data(), pos));
  // This has to be undone before leaving, or the strip itself would stop receiving the mouse.
  self->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  for (QWidget* w = under; w && w != _window; w = w->parentWidget()) {
    // A scrolling page's own ground is no control: the strip keeps it for dragging.
    if (qobject_cast<QAbstractScrollArea*>(w)) return nullptr;
    if (!w->isEnabled()) return nullptr;
    // Controls show that they take clicks with a pointer of their own (hand, text beam, resize).
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() != Qt::ArrowCursor) return w;
  }
  return nullptr;
}

bool TitleStrip::forwardTo(QWidget* target, QMouseEvent* event) {
  if (!target) return false;
  // The position is converted through global coordinates because the target may be nested several
  // levels deep, with an origin unlike the strip's.
  const QPointF local = target->mapFromGlobal(event->globalPosition());
  QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(),
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &copy);
  return true;
}

void TitleStrip::setHovered(Button button) {
  if (_hovered == button) return;
  _hovered = button;
  update();
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
  if (QWidget* target = clickableBelow(event->position().toPoint())) {
    _forwarded = target;
    forwardTo(target, event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Button button = buttonAt(event->position().toPoint());
  if (button != Button::None) {
    // A press only arms the button; the action waits for a release over the same one.
    _pressed = button;
    update();
    return;
  }
  QWindow* native = _window ? _window->windowHandle() : nullptr;
  if (!native) return;
  // When the window system takes over the move, the manual drag below is not started.
  if (_motion->startMove(native)) return;
  _manualDrag = true;
  // A press at global (500, 310) with the frame corner at (400, 300) stores (100, 10). Moving the
  // pointer to (520, 330) then puts the corner at (420, 320).
  _dragOffset = event->globalPosition().toPoint() - _window->frameGeometry().topLeft();
}

void TitleStrip::mouseMoveEvent(QMouseEvent* event) {
  // While a mouse button is held, the moves stay with the content that got the press, even when
  // the pointer has left it.
  if (_forwarded && event->buttons() != Qt::NoButton) {
    forwardTo(_forwarded, event);
    return;
  }
  // Over content that takes clicks the strip shows that content's pointer.
  if (QWidget* target = clickableBelow(event->position().toPoint())) {
    setCursor(target->cursor());
  } else {
    unsetCursor();
  }
  if (_manualDrag && (event->buttons() & Qt::LeftButton) && _window) {
    if (_window->isMaximized()) return;
    _window->move(event->globalPosition().toPoint() - _dragOffset);
    return;
  }
  setHovered(buttonAt(event->position().toPoint()));
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (_forwarded) {
    QPointer<QWidget> target = _forwarded;
    // With two mouse buttons down, the first release leaves one held, so the target is kept until
    // the last. The local copy above still serves this event after the member is cleared.
    if (event->buttons() == Qt::NoButton) _forwarded = nullptr;
    forwardTo(target, event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  _manualDrag = false;
  const Button pressed = _pressed;
  _pressed = Button::None;
  update();
  // Releasing elsewhere cancels the press. The strip's state is reset before this point, and
  // trigger() comes last, because closing the window may destroy the strip.
  if (pressed != Button::None && buttonAt(event->position().toPoint()) == pressed) {
    trigger(pressed);
  }
}

void TitleStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (QWidget* target = clickableBelow(event->position().toPoint())) {
    // Qt sends a double click in place of the second press, so the target is remembered here too
    // and gets the release that follows.
    _forwarded = target;
    forwardTo(target, event);
    return;
  }
  if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) == Button::None) {
    toggleMaximized();
    return;
  }
  // A quick second click on a button is an ordinary press.
  mousePressEvent(event);
}

void TitleStrip::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setHovered(Button::None);
}

void TitleStrip::trigger(Button button) {
  if (!_window) return;
  switch (button) {
    case Button::Minimize:
      _window->showMinimized();
      break;
    case Button::Maximize:
      toggleMaximized();
      break;
    case Button::Close:
      // The runner turns this into its normal close path; the strip may be gone afterwards.
      _window->close();
      break;
    case Button::None:
      break;
  }
}

void TitleStrip::toggleMaximized() {
  if (!_window) return;
  if (_window->isMaximized()) {
    _window->showNormal();
  } else {
    _window->showMaximized();
  }
}

void TitleStrip::paintEvent(QPaintEvent*) {
  if (!_buttonsVisible) return;
  QPainter painter(this);
  const TitleStripPalette& palette = _style.palette(darkAppearance());
  for (Button button : kButtons) {
    const QRect rect = buttonRect(button);
    const bool hovered = _hovered == button;
    // Pulling the pointer off a held button drops the pressed look, matching the release that
    // would then do nothing.
    const bool pressed = _pressed == button && hovered;
    // A default QColor is invalid, which below means that a button at rest gets no fill.
    QColor background;
    QColor glyph = palette.glyph;
    if (button == Button::Close && hovered) {
      background = pressed ? _style.closePressed : _style.closeHover;
      glyph = _style.closeGlyphActive;
    } else if (pressed) {
      background = palette.pressed;
    } else if (hovered) {
      background = palette.hover;
    }
    if (background.isValid()) painter.fillRect(rect, background);
    paintGlyph(painter, button, QRectF(rect), glyph);
  }
}

void TitleStrip::paintGlyph(QPainter& painter, Button button, const QRectF& rect,
                            const QColor& color) const {
  const qreal size = _style.glyphSize;
  // Half-pixel offsets keep one-pixel lines on the pixel grid.
  const QPointF centre(std::floor(rect.center().x()) + 0.5, std::floor(rect.center().y()) + 0.5);
  // For a button at x 754, 46 wide and 32 high, the centre becomes (777.5, 16.5). A glyph size of
  // 10 then gives a box from (772.5, 11.5) to (781.5, 20.5), whose lines span ten pixels.
  const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size - 1, size - 1);
  QPen pen(color, _style.glyphPenWidth);
  pen.setCosmetic(true);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (button) {
    case Button::Minimize:
      painter.drawLine(QPointF(box.left(), centre.y()), QPointF(box.right(), centre.y()));
      break;
    case Button::Maximize:
      if (_window && _window->isMaximized()) {
        // Restore: a front square and the corner of the one behind it.
        const qreal step = 2;
        // Using that box, the front square runs from (772.5, 13.5) to (779.5, 20.5). The path
        // behind starts on its top edge at x 774.5 and ends on its right edge at y 18.5, so no
        // line crosses the front.
        const QRectF front = box.adjusted(0, step, -step, 0);
        painter.drawRect(front);
        QPainterPath back;
        back.moveTo(box.left() + step, front.top());
        back.lineTo(box.left() + step, box.top());
        back.lineTo(box.right(), box.top());
        back.lineTo(box.right(), box.bottom() - step);
        back.lineTo(front.right(), box.bottom() - step);
        painter.drawPath(back);
      } else {
        painter.drawRect(box);
      }
      break;
    case Button::Close:
      // Only the diagonals need smoothing; restore() below takes the hint back with the pen.
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.drawLine(box.topLeft(), box.bottomRight());
      painter.drawLine(box.topRight(), box.bottomLeft());
      break;
    case Button::None:
      break;
  }
  painter.restore();
}

}  // namespace tellumo::plugins

#include "moc_title_strip.cpp"
