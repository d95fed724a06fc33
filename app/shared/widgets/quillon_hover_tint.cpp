/*
 * Lays a child widget over its host and fades a tint on it. An event filter on the host drives it:
 * enter and leave set the target of the animated level, whose changes trigger repaints, while
 * size, child and layout events refit the overlay.
 */
#include "shared/widgets/quillon_hover_tint.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/schedule_after_pointer_update.h"

namespace tellumo::app {

QuillonHoverTint::QuillonHoverTint(QWidget* host, double radius, ColorFn color, int durationMs)
    : QWidget(host),
      _host(host),
      _radius(radius),
      _color(std::move(color)),
      _level(new QuillonAnimatedValue(0, durationMs, QEasingCurve::Linear, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(_level, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  host->installEventFilter(this);
  follow();
}

double QuillonHoverTint::level() const { return _level->value(); }

void QuillonHoverTint::setHovered(bool hovered) {
  _hovered = hovered;
  _level->setTarget(hovered ? 1 : 0);
}

void QuillonHoverTint::follow() {
  setGeometry(_host->rect().adjusted(_left, _top, -_right, -_bottom));
  // Keeps the tint above its siblings; a child added to the host later would otherwise cover it.
  raise();
}

bool QuillonHoverTint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host) {
    switch (event->type()) {
      case QEvent::Enter:
        scheduleAfterPointerUpdate(this, [this] { setHovered(true); });
        break;
      case QEvent::Leave:
        scheduleAfterPointerUpdate(this, [this] { setHovered(false); });
        break;
      case QEvent::Resize:
      case QEvent::ChildAdded:
      case QEvent::LayoutRequest:
        follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void QuillonHoverTint::paintEvent(QPaintEvent*) {
  const double level = _level->value();
  // At level zero nothing is painted and the colour function is not called.
  if (level <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c = _color(this);
  // The level scales the colour's own alpha: 0.06 at level 0.5 paints at 0.03.
  c.setAlphaF(static_cast<float>(c.alphaF() * level));
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _radius, _radius);
  p.fillPath(shape, c);
}

}  // namespace tellumo::app

#include "moc_quillon_hover_tint.cpp"
