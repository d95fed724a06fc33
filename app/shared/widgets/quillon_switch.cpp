/*
 * Draws a round switch by hand and turns clicks and keys into change requests. A left release
 * inside the box, or Space, Return or Enter, reaches toggle(), which passes the opposite of the
 * current value to the handler and leaves the state alone. When the owner calls setValue(), the
 * animated position heads for 0 or 1, and each change of it repaints the circle, cross and check.
 */
#include "shared/widgets/quillon_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

QuillonSwitch::QuillonSwitch(bool value, std::function<void(bool)> onChanged, double size,
                             QWidget* parent)
    : QWidget(parent),
      _value(value),
      _size(size),
      _position(new QuillonAnimatedValue(value ? 1 : 0, _style.durationMs, QEasingCurve::InOutCubic,
                                         this)) {
  connect(_position, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
  setOnChanged(std::move(onChanged));
}

void QuillonSwitch::setValue(bool value) {
  if (value == _value) return;
  _value = value;
  _position->setTarget(value ? 1 : 0);
}

// An empty handler makes the switch read-only: it leaves the focus chain, loses the hand cursor
// and is painted faded.
void QuillonSwitch::setOnChanged(std::function<void(bool)> onChanged) {
  _onChanged = std::move(onChanged);
  setFocusPolicy(_onChanged ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

double QuillonSwitch::position() const { return _position->value(); }

QColor QuillonSwitch::currentColor() const {
  return lerpColor(_style.offColor, _style.onColor, position());
}

QSize QuillonSwitch::sizeHint() const {
  const int s = static_cast<int>(std::ceil(_size));
  return {s, s};
}

void QuillonSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isInteractive()) p.setOpacity(_style.disabledOpacity);
  const QPointF c = QRectF(rect()).center();
  const double r = _size * _style.circleFactor / 2;
  // Shadow: black at 0.15, 2 down, blur 4.
  {
    const QPointF sc = c + QPointF(0, 2);
    QRadialGradient g(sc, r + 4);
    // Keeps the shadow solid up to r - 4 and fades it out by r + 4. At size 44, r is 15.84, so the
    // fade starts at 11.84 / 19.84, about 0.6 of the gradient.
    const double inner = std::max(0.0, (r - 4) / (r + 4));
    g.setColorAt(0, QColor(0, 0, 0, 38));
    g.setColorAt(inner, QColor(0, 0, 0, 38));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(sc, r + 4, r + 4);
  }
  p.setBrush(currentColor());
  p.drawEllipse(c, r, r);
  const double t = position();
  const double icon = _size * _style.iconFactor;
  const QRectF iconBox(c.x() - icon / 2, c.y() - icon / 2, icon, icon);
  // The glyphs multiply into this opacity instead of replacing it, so a disabled switch stays
  // faded while it animates: at t = 0.25 the cross gets 0.5 * 0.75 = 0.375 and the check 0.125.
  const double opacity = p.opacity();
  if (t < 1) {
    p.setOpacity(opacity * (1 - t));
    paintQuillonGlyph(p, QuillonGlyph::Close, iconBox, Qt::white);
  }
  if (t > 0) {
    p.setOpacity(opacity * t);
    paintQuillonGlyph(p, QuillonGlyph::Check, iconBox, Qt::white);
  }
  p.setOpacity(opacity);
  if (_keyboardFocus && hasFocus()) {
    paintQuillonFocusRing(p, this, QRectF(c.x() - r - 4, c.y() - r - 4, 2 * r + 8, 2 * r + 8),
                          r + 4);
  }
}

void QuillonSwitch::toggle() {
  if (!isInteractive()) return;
  QuillonHaptics::lightImpact();
  // Calls a copy, because the handler may replace _onChanged or delete the switch while it runs.
  const auto handler = _onChanged;
  handler(!_value);
}

void QuillonSwitch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QuillonSwitch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

void QuillonSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    toggle();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void QuillonSwitch::focusInEvent(QFocusEvent* event) {
  // Remembers how focus arrived, so that a mouse click focuses the switch without drawing the
  // ring.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void QuillonSwitch::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_switch.cpp"
