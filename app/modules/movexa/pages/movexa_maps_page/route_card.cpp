/*
 * Paints the trip summary card and slides it into place. One number, _entrance, running from 0 to
 * 1, drives both the opacity and the vertical shift: enter() starts the animation, whose ticks
 * call place() for the geometry and update() for a repaint. setHome() supplies the resting
 * rectangle, and place() leaves the geometry alone while that rectangle is null. The close button
 * is painted, not a child widget, so paintEvent() and both mouse handlers take its position from
 * closeButtonRect().
 */
#include "modules/movexa/pages/movexa_maps_page/route_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

namespace {

// Shared by the cards of the process and read when enter() runs, so a change takes effect at the
// next entrance.
int gRouteCardEntranceMs = 400;

const QColor kRouteBlue(0x0A, 0x84, 0xFF);
const QColor kRouteAmber(0xFF, 0x9F, 0x0A);
const QColor kRouteGreen(0x30, 0xD1, 0x58);

// These must add up within RouteCard::kHeight (180): 2 inset, 16 margin, 32 header, 8 gap, four
// rows of 24 and 16 margin make 170, just above the card's lower edge at 172.
constexpr int kRouteCardMargin = 16;
constexpr int kRouteCardHeader = 32;
constexpr int kRouteCardRow = 24;
constexpr int kRouteCardLegend = 28;
constexpr double kRouteCardRadius = 20;

}  // namespace

// A negative value puts the 400 ms default back.
void RouteCard::setEntranceDurationForTesting(int ms) { gRouteCardEntranceMs = ms < 0 ? 400 : ms; }

RouteCard::RouteCard(RouteCardTexts texts, bool light, QWidget* parent)
    : QWidget(parent), _texts(std::move(texts)), _light(light) {
  setObjectName(QStringLiteral("routeCard"));
  setAttribute(Qt::WA_TranslucentBackground);
  _animation = new QVariantAnimation(this);
  _animation->setStartValue(0.0);
  _animation->setEndValue(1.0);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _entrance = value.toDouble();
    place();
    update();
  });
}

void RouteCard::setHome(const QRect& home) {
  _home = home;
  place();
}

// Stopping first keeps a running entrance from overwriting the values set below.
void RouteCard::enter(bool animate) {
  _animation->stop();
  if (!animate || gRouteCardEntranceMs == 0) {
    _entrance = 1;
    place();
    update();
    return;
  }
  _entrance = 0;
  _animation->setDuration(gRouteCardEntranceMs);
  _animation->start();
  place();
}

void RouteCard::place() {
  if (_home.isNull()) return;
  // At _entrance 0 the card sits 20 px above home, at 0.5 it sits 10 px above, at 1 exactly on it.
  setGeometry(_home.translated(0, int(std::lround((1.0 - _entrance) * -20.0))));
}

// Mirrors the header layout in paintEvent(): 4 is the card's side inset and 2 its top inset, and
// the extra 1 centres 30 px in the 32 px header. A 360 px wide card gives x 310, y 19.
QRect RouteCard::closeButtonRect() const {
  return {width() - 4 - kRouteCardMargin - 30, 2 + kRouteCardMargin + 1, 30, 30};
}

void RouteCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_entrance);
  const QColor ground = _light ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
  const QColor ink = _light ? QColor(Qt::black) : QColor(Qt::white);
  QColor muted = ink;
  muted.setAlphaF(0.6f);
  // The insets leave room for the shadow, whose largest ring reaches 4 px out at the sides and 7
  // px below.
  const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -8);
  // A soft shadow under the card.
  for (int i = 4; i >= 1; --i) {
    QColor shade(0, 0, 0, _light ? 10 : 30);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kRouteCardRadius + i,
                      kRouteCardRadius + i);
  }
  p.setBrush(ground);
  p.setPen(_light ? QPen(QColor(0, 0, 0, 20), 1) : QPen(QColor(255, 255, 255, 30), 1));
  p.drawRoundedRect(card, kRouteCardRadius, kRouteCardRadius);

  // Header: map icon, title, close button.
  const int left = int(card.left()) + kRouteCardMargin;
  const int right = int(card.right()) - kRouteCardMargin;
  const int top = int(card.top()) + kRouteCardMargin;
  paintQuillonGlyph(p, QuillonGlyph::Map, QRectF(left, top + 5, 20, 20), ink);
  QFont title = font();
  title.setPixelSize(17);
  title.setWeight(QFont::DemiBold);
  p.setFont(title);
  p.setPen(ink);
  // The text ends 42 px before the right margin, 12 px short of the close button.
  p.drawText(QRect(left + 28, top, right - left - 70, kRouteCardHeader - 2),
             Qt::AlignVCenter | Qt::AlignLeft, _texts.title);
  const QRectF close = closeButtonRect();
  p.setPen(Qt::NoPen);
  QColor closeGround = ink;
  closeGround.setAlphaF(_closePressed ? 0.16f : 0.08f);
  p.setBrush(closeGround);
  p.drawEllipse(close);
  paintQuillonGlyph(p, QuillonGlyph::Close, close.adjusted(8, 8, -8, -8), muted, 2.2);

  // Legend: blue, amber and green dots joined by short lines.
  const int bodyTop = top + kRouteCardHeader + 8;
  const double dotX = left + 6;
  const double rowCentre[4] = {bodyTop + kRouteCardRow * 0.5, bodyTop + kRouteCardRow * 1.5,
                               bodyTop + kRouteCardRow * 2.5, bodyTop + kRouteCardRow * 3.5};
  // Row 2 holds the second leg's figures and is no stop, so the green dot skips to row 3.
  const double dots[3] = {rowCentre[0], rowCentre[1], rowCentre[3]};
  const QColor colours[3] = {kRouteBlue, kRouteAmber, kRouteGreen};
  QColor joint = ink;
  joint.setAlphaF(0.25f);
  p.setPen(QPen(joint, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(dotX, dots[0] + 7), QPointF(dotX, dots[1] - 7));
  p.drawLine(QPointF(dotX, dots[1] + 7), QPointF(dotX, dots[2] - 7));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(colours[i]);
    p.drawEllipse(QPointF(dotX, dots[i]), 5, 5);
  }

  // Rows: you → first leg, pickup, ↓ second leg, delivery.
  const int textLeft = left + kRouteCardLegend;
  QFont body = font();
  body.setPixelSize(14);
  QFont strong = body;
  strong.setWeight(QFont::DemiBold);
  // Draws one line of text from x to the right margin and elides what does not fit.
  const auto row = [&](int index, const QString& text, const QColor& colour, const QFont& f,
                       int x) {
    p.setFont(f);
    p.setPen(colour);
    const QRect box(x, bodyTop + index * kRouteCardRow, right - x, kRouteCardRow);
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text, Qt::ElideRight, box.width()));
  };
  p.setFont(strong);
  const int youWidth = QFontMetrics(strong).horizontalAdvance(_texts.you + u' ');
  row(0, _texts.you, kRouteBlue, strong, textLeft);
  row(0, QStringLiteral("→ ") + _texts.toPickup, ink, body, textLeft + youWidth);
  row(1, _texts.pickupAddress, kRouteAmber, strong, textLeft);
  row(2, QStringLiteral("↓ ") + _texts.toDelivery, ink, body, textLeft);
  row(3, _texts.deliveryAddress, kRouteGreen, strong, textLeft);
}

void RouteCard::mousePressEvent(QMouseEvent* event) {
  _closePressed = closeButtonRect().contains(event->position().toPoint());
  update();
  event->accept();
}

// A click counts when press and release both fall on the button. The signal goes out last, after
// the pressed state has been reset.
void RouteCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool hit = _closePressed && closeButtonRect().contains(event->position().toPoint());
  _closePressed = false;
  update();
  event->accept();
  if (hit) emit closeRequested();
}

}  // namespace tellumo::app

#include "moc_route_card.cpp"
