/*
 * A small painted button for a sheet's window controls, showing either a cross or a full-screen
 * toggle. Pointer and keyboard input both end in clicked; the button changes no window itself, and
 * its owner reports the state back through setMaximized. Hovering sets _hovered at once and fades
 * _hoverLevel, and painting uses both.
 */
#include "shared/widgets/quillon_bottom_sheet_buttons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "shared/widgets/schedule_after_pointer_update.h"

namespace tellumo::app {

namespace {
constexpr int kHoverMs = 120;
constexpr double kSheetButtonRadius = 4;
}  // namespace

void SheetWindowButton::setLight(bool light) {
  if (_light == light) return;
  _light = light;
  update();
}

SheetWindowButton::SheetWindowButton(Kind kind, bool light, QWidget* parent)
    : QWidget(parent), _kind(kind), _light(light) {
  setFixedSize(32, 24);
  setCursor(Qt::PointingHandCursor);
  // Reachable with Tab, while a mouse click doesn't take the focus.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  _hoverAnimation.setDuration(kHoverMs);
  connect(&_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _hoverLevel = v.toDouble();
    update();
  });
}

void SheetWindowButton::setMaximized(bool maximized) {
  if (_maximized == maximized) return;
  _maximized = maximized;
  update();
}

void SheetWindowButton::setHovered(bool hovered) {
  if (_hovered == hovered) return;
  _hovered = hovered;
  _hoverAnimation.stop();
  // Starts from the present level, so leaving halfway through the fade-in doesn't flash to full
  // first.
  _hoverAnimation.setStartValue(_hoverLevel);
  _hoverAnimation.setEndValue(hovered ? 1.0 : 0.0);
  _hoverAnimation.start();
}

// Hover changes wait until the frame's pointer events are handled; the step is dropped when the
// button is gone by then.
void SheetWindowButton::enterEvent(QEnterEvent*) {
  scheduleAfterPointerUpdate(this, [this] { setHovered(true); });
}

void SheetWindowButton::leaveEvent(QEvent*) {
  scheduleAfterPointerUpdate(this, [this] { setHovered(false); });
}

void SheetWindowButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons pass on to the parent widget.
  if (event->button() != Qt::LeftButton) return event->ignore();
  _pressed = true;
  event->accept();
}

void SheetWindowButton::mouseReleaseEvent(QMouseEvent* event) {
  // Any release ends the press, so letting go of another button while the left one is held cancels
  // the click.
  const bool wasPressed = std::exchange(_pressed, false);
  event->accept();
  // Dragging off the button before letting go also cancels.
  if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
    emit clicked();
  }
}

void SheetWindowButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    event->accept();
    emit clicked();
    return;
  }
  // The base class ignores keys it has no use for, which lets them travel on to the parent.
  QWidget::keyPressEvent(event);
}

void SheetWindowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = _light ? QColor(0, 0, 0) : QColor(255, 255, 255);
  // Invisible at level 0; halfway through the fade the light theme gives 0.07.
  fill.setAlphaF(static_cast<float>((_light ? 0.14 : 0.18) * _hoverLevel));
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), kSheetButtonRadius, kSheetButtonRadius);
  p.fillPath(box, fill);
  if (hasFocus()) {
    QColor ring = _light ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 110);
    p.setPen(QPen(ring, 1));
    // No brush is set yet, so this draws only the outline.
    p.drawPath(box);
  }

  QColor glyph = _light ? QColor(0, 0, 0) : QColor(255, 255, 255);
  // Follows _hovered, so the glyph switches at once while the background fades.
  glyph.setAlphaF(_hovered ? 0.87f : 0.54f);
  QPen pen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QPointF c = QRectF(rect()).center();
  if (_kind == Kind::Close) {
    const double h = 6;  // a 12-pixel cross
    // The ends lie 5 from the centre, and the round caps of the 1.4 pen add 0.7.
    p.drawLine(QPointF(c.x() - h + 1, c.y() - h + 1), QPointF(c.x() + h - 1, c.y() + h - 1));
    p.drawLine(QPointF(c.x() + h - 1, c.y() - h + 1), QPointF(c.x() - h + 1, c.y() + h - 1));
    return;
  }
  const double h = 7;  // a 14-pixel glyph
  if (!_maximized) {
    // A rounded square with sides of 10.
    p.drawRoundedRect(QRectF(c.x() - h + 2, c.y() - h + 2, 2 * h - 4, 2 * h - 4), 1.5, 1.5);
    return;
  }
  // Exit full screen: four corner brackets pointing inwards.
  const double a = h - 2, b = 3.5;
  const QPointF corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& k : corners) {
    // Each pair in corners holds the signs of one quadrant. For the upper left the elbow is 1.5
    // left of and above the centre, and its arms run up and left to 5.
    const QPointF inner(c.x() + k.x() * (a - b), c.y() + k.y() * (a - b));
    p.drawLine(inner, QPointF(inner.x(), c.y() + k.y() * a));
    p.drawLine(inner, QPointF(c.x() + k.x() * a, inner.y()));
  }
}

}  // namespace tellumo::app

#include "moc_quillon_bottom_sheet_buttons.cpp"
