/*
 * Paints an arc whose angle comes from an endlessly looping animation. The animation runs between
 * the show and hide events, and each of its steps only asks for a repaint; paintEvent reads the
 * current value itself.
 */
#include "shared/widgets/quillon_progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

QuillonProgressRing::QuillonProgressRing(QuillonProgressRingStyle style, QWidget* parent)
    : QWidget(parent), _style(style), _turn(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const int side = int(std::ceil(_style.diameter));
  setMinimumSize(side, side);
  _turn->setStartValue(0.0);
  // The value is the share of a turn already done, so 0.25 is a quarter turn.
  _turn->setEndValue(1.0);
  _turn->setDuration(_style.turnMs);
  // -1 repeats until stop() is called.
  _turn->setLoopCount(-1);
  connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QColor QuillonProgressRing::ringColor() const {
  return _style.color.value_or(
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), _style.opacity));
}

bool QuillonProgressRing::isTurning() const {
  return _turn->state() == QAbstractAnimation::Running;
}

QSize QuillonProgressRing::sizeHint() const {
  const int side = int(std::ceil(_style.diameter));
  return {side, side};
}

void QuillonProgressRing::showEvent(QShowEvent*) { _turn->start(); }

void QuillonProgressRing::hideEvent(QHideEvent*) { _turn->stop(); }

void QuillonProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen straddles the line it draws, so the box shrinks by half a stroke on each side:
  // diameter 24 and stroke 2 give a box of 22.
  const double inset = _style.strokeWidth / 2;
  const QRectF box(width() / 2.0 - _style.diameter / 2 + inset,
                   height() / 2.0 - _style.diameter / 2 + inset, _style.diameter - 2 * inset,
                   _style.diameter - 2 * inset);
  QPen pen(ringColor(), _style.strokeWidth, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  const double turn = _turn->currentValue().toDouble();
  // A three-quarter arc that sweeps round once per turn; Qt counts sixteenths of a degree.
  const int start = int(std::lround(-turn * 360.0 * 16));
  // Qt counts angles counter-clockwise from three o'clock, so the added 90 degrees start the arc
  // at the top and the negative values run clockwise. At a turn of 0.25 the start is -1440 + 1440
  // = 0, three o'clock.
  p.drawArc(box, start + 90 * 16, -270 * 16);
}

}  // namespace tellumo::app

#include "moc_quillon_progress_ring.cpp"
