/*
 * Draws the map's markers: a round count for a cluster and a pin widget for a single order. The
 * cluster is a plain paint function on the caller's painter, while the pin is a QWidget that works
 * out its label once and repaints from its order, press state and three animations. A left click
 * released inside the pin leads to tap(), which either runs the callback or starts the denial
 * animations. Their values are read back in paintEvent as a shift, a turn and a scale around the
 * pin's centre.
 */
#include "modules/movexa/pages/movexa_maps_page/order_marker_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/order_marker_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_blur.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

const QColor kOrderMarkerRed(0xFF, 0x3B, 0x30);
const QColor kOrderMarkerDarkRed(0xD3, 0x2F, 0x2F);

// The pointer in its box under a marker's body: the apex at the top middle, a base 8 wide at
// 60 % of the box's height (wider than a narrow box), over a faint shadow of itself.
void paintOrderMarkerPointer(QPainter& painter, const QRectF& box, const QColor& colour) {
  // The base hangs 4 to each side of the middle whatever the box's width, so the box sets only the
  // position and the height: 8 high puts the base 4.8 below the apex, 6 high puts it 3.6 below.
  const double middle = box.center().x();
  const double base = box.top() + 0.6 * box.height();
  QPainterPath path;
  path.moveTo(middle, box.top());
  path.lineTo(middle - 4, base);
  path.lineTo(middle + 4, base);
  path.closeSubpath();
  paintBlurred(painter, path, QColor(0, 0, 0, 51), 2);
  painter.fillPath(path, colour);
}

// A blurred-looking shadow in a few widening rings; cheap for the few markers there are.
void paintOrderMarkerGlow(QPainter& painter, const QRectF& box, double radius, QColor colour,
                          int rings, double spread) {
  // Callers rely on the pen staying off after this call: the shapes they fill next would otherwise
  // get an outline.
  painter.setPen(Qt::NoPen);
  // Read before the loop, because the loop overwrites the alpha of this colour copy.
  const double alpha = colour.alphaF();
  for (int i = rings; i >= 1; --i) {
    const double grow = spread * i / rings;
    // Rings are drawn from the outside in and overlap, so the shade builds up towards the box.
    // With 4 rings the outermost has 0.1 of the colour's alpha and the innermost 0.4.
    colour.setAlphaF(alpha * (1.0 - double(i - 1) / rings) / rings * 1.6);
    painter.setBrush(colour);
    painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
  }
}

QFont orderMarkerFont(const QWidget* w, int pixels, int weight) {
  // Without a widget the application's default font is used; the cluster marker has only a painter
  // and takes this path.
  QFont font = w ? w->font() : QFont();
  font.setPixelSize(pixels);
  font.setWeight(QFont::Weight(weight));
  return font;
}

}  // namespace

void paintClusterMarker(QPainter& painter, const QRectF& box, const ClusterMarkerLook& look) {
  // The painter belongs to the caller, so its pen, brush, font and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // An issue overrides the light or dark look in both the fill and the ink.
  const QColor fill = look.issue ? kOrderMarkerDarkRed : (look.light ? Qt::white : Qt::black);
  const QColor ink = look.issue ? Qt::white : (look.light ? Qt::black : Qt::white);
  // The view is 60 high: the 48 circle, a gap of 2, the 8-high pointer.
  const double top = box.center().y() - 30;
  // In a box 70 x 90 the circle runs from y 15 to 63 and the pointer starts at 65.
  const QRectF circle(box.center().x() - 24, top, 48, 48);
  paintOrderMarkerGlow(painter, circle.translated(0, 3), 24, QColor(0, 0, 0, 64), 4, 4);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  paintOrderMarkerPointer(painter, QRectF(circle.center().x() - 6, circle.bottom() + 2, 12, 8),
                          fill);
  QFont font = orderMarkerFont(nullptr, 18, 800);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(circle, Qt::AlignCenter, QString::number(look.count));
  if (look.taken) {
    // Drawn after the number so that it strikes it through, and 2 wider than the circle on each
    // side.
    const QRectF bar(circle.center().x() - 26, circle.center().y() - 2, 52, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 102));
    painter.drawRoundedRect(bar.translated(0, 1), 2, 2);
    painter.setBrush(kOrderMarkerDarkRed);
    painter.drawRoundedRect(bar, 2, 2);
  }
  if (look.issue) {
    const QRectF badge(circle.right() - 18, circle.top() - 2, 20, 20);
    QColor glow = kOrderMarkerRed;
    glow.setAlphaF(0.5);
    // Also turns off the pen that the number was drawn with, so the badge has no outline.
    paintOrderMarkerGlow(painter, badge, 10, glow, 3, 3);
    painter.setBrush(kOrderMarkerRed);
    painter.drawEllipse(badge);
    painter.setPen(Qt::white);
    painter.setFont(orderMarkerFont(nullptr, 14, 900));
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
  }
  painter.restore();
}

// The label is computed here and not again, so it keeps the weight unit, number format and
// language that were in force when the marker was built. It must be read from _order, since the
// parameter has been moved from. The three animations are children of the widget and are deleted
// with it.
MapOrderMarker::MapOrderMarker(Json order, bool light, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      _order(std::move(order)),
      _light(light),
      _onTap(std::move(onTap)),
      _shake(new QVariantAnimation(this)),
      _scale(new QVariantAnimation(this)),
      _rotation(new QVariantAnimation(this)) {
  setFixedSize(kSize);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  const AppSettings& settings = AppSettings::instance();
  const bool imperial = settings.effectiveWeightUnit() == QLatin1String("Pounds");
  _label = movexamap::orderMarkerWeightLabel(
      _order, imperial,
      [&settings](int decimals, double value) { return settings.formatNumber(decimals, value); },
      AppLocalizations::ofOrEnglish(parent).tr(QStringLiteral("t")));
  // At rest: shake -8, scale 1, rotation 0.
  _shake->setStartValue(-8.0);
  // paintEvent applies the shake only above 0, so the pin stands still during the part of the run
  // from -8 up to 0.
  _shake->setEndValue(8.0);
  _shake->setDuration(400);
  _shake->setEasingCurve(QEasingCurve::InElastic);
  _scale->setStartValue(1.0);
  _scale->setEndValue(1.08);
  _scale->setDuration(300);
  _scale->setEasingCurve(QEasingCurve::OutBack);
  _rotation->setStartValue(0.0);
  _rotation->setEndValue(0.08);
  _rotation->setDuration(350);
  _rotation->setEasingCurve(QEasingCurve::OutElastic);
  for (QVariantAnimation* animation : {_shake, _scale, _rotation}) {
    connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }
  // The growth runs twice, 300 ms up to 1.08 and 300 ms back to 1. The direction check ends it:
  // after the way back it is Backward and nothing restarts.
  connect(_scale, &QVariantAnimation::finished, this, [this] {
    if (_scale->direction() == QAbstractAnimation::Forward) {
      _scale->setDirection(QAbstractAnimation::Backward);
      _scale->start();
    }
  });
  // Shake and rotation jump back to rest when done.
  connect(_shake, &QVariantAnimation::finished, this, [this] {
    _shake->setCurrentTime(0);
    update();
  });
  connect(_rotation, &QVariantAnimation::finished, this, [this] {
    // Left at its end value of 0.08 the pin would stay tilted by about 4.8 degrees.
    _rotation->setCurrentTime(0);
    update();
  });
}

MapOrderMarker::~MapOrderMarker() = default;

// Stays true through the scale's way back, which is the last of the three to end, about 600 ms
// after the start.
bool MapOrderMarker::isDenying() const {
  return _shake->state() == QAbstractAnimation::Running ||
         _scale->state() == QAbstractAnimation::Running ||
         _rotation->state() == QAbstractAnimation::Running;
}

void MapOrderMarker::tap() {
  const QString available = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("available"));
  // A taken order with an issue still opens; only a taken one without an issue is refused.
  if (movexamap::isOrderTaken(_order, available) && !movexamap::orderHasIssue(_order)) {
    showDenialAnimation();
    return;
  }
  // The local copy keeps the function alive while it runs, even if the callback destroys this
  // marker and its _onTap.
  const auto action = _onTap;
  if (action) action();
}

void MapOrderMarker::showDenialAnimation() {
  QuillonHaptics::heavyImpact();
  for (QVariantAnimation* animation : {_shake, _scale, _rotation}) {
    // The scale is left at Backward by its last run, so without this the next denial would not
    // grow the pin first.
    animation->setDirection(QAbstractAnimation::Forward);
    // A tap during the animation carries on forward from where it stands.
    if (animation->state() != QAbstractAnimation::Running) animation->start();
  }
}

void MapOrderMarker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  update();
  event->accept();
}

void MapOrderMarker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Dragging off the pin before letting go cancels the tap, and a release without a press here
  // does not count.
  const bool inside = _pressed && rect().contains(event->position().toPoint());
  // The press state is cleared before tap(), since the callback may do anything to the marker;
  // nothing here touches it afterwards.
  _pressed = false;
  update();
  event->accept();
  if (!inside) return;
  QuillonHaptics::lightImpact();
  tap();
}

void MapOrderMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = _shake->currentValue().toDouble();
  const double r = _rotation->currentValue().toDouble();
  const double k = _scale->currentValue().toDouble() * (_pressed ? 0.97 : 1.0);
  const QPointF centre = QRectF(rect()).center();
  // The calls act on a point from last to first: it is moved so that the centre is the origin,
  // scaled, shifted, turned and moved back. Without the two centre moves the pin would turn and
  // grow around its top left corner.
  painter.translate(centre);
  // The swing is at most 0.1 radian, about 5.7 degrees either way; rotate() wants degrees, hence
  // the factor 180 / pi.
  if (r > 0) painter.rotate(0.1 * std::sin(4 * std::numbers::pi * r) * 180 / std::numbers::pi);
  if (s > 0) painter.translate(3 * std::sin(8 * std::numbers::pi * s), 0);
  painter.scale(k, k);
  painter.translate(-centre);
  paintBody(painter);
}

// Paints in widget coordinates and in layers, from the glow up to the badges; the transform for
// press and denial is already set by paintEvent.
void MapOrderMarker::paintBody(QPainter& painter) {
  const QString available = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("available"));
  const bool taken = movexamap::isOrderTaken(_order, available);
  const bool emergency = movexamap::isSetFlag(_order.value("has_issue", Json())) ||
                         movexamap::isSetFlag(_order.value("emergency", Json()));
  // Comparing JSON values lets a missing or non-string priority simply count as not express, with
  // no type error.
  const bool express = _order.value("priority", Json()) == Json("express");
  const Json items = _order.value("items", Json());
  const int itemCount = items.is_array() ? int(items.size()) : 0;

  // The first match wins: emergency, then taken, then express, and indigo for the rest.
  const QColor halo = emergency ? kOrderMarkerRed
                      : taken   ? kOrderMarkerRed
                      : express ? QColor(0xFF, 0x95, 0x00)
                                : QColor(0x5E, 0x5C, 0xE6);
  // The light look gives a dark pin here, the reverse of the cluster marker, which is white in the
  // light look.
  const QColor fill = emergency ? kOrderMarkerRed : (_light ? Qt::black : Qt::white);
  const QColor ink = emergency ? Qt::white : (_light ? Qt::white : Qt::black);

  // The 60-high column: the pin (halo 48 high), a gap of 2, the pointer.
  const double top = height() / 2.0 - 30;
  const double cx = width() / 2.0;
  // In the 80 wide widget the halo spans x 6 to 74, and its glow of 6 reaches 0 and 80 exactly. A
  // wider glow would be cut off at the widget's edge.
  const QRectF haloBox(cx - 34, top, 68, 48);
  QColor glow = halo;
  glow.setAlphaF(0.4);
  paintOrderMarkerGlow(painter, haloBox, 20, glow, 5, 6);
  const QRectF oval(cx - 30, top + 4, 60, 40);
  paintOrderMarkerGlow(painter, oval.translated(0, 4), 20, QColor(0, 0, 0, 51), 3, 4);
  painter.setBrush(fill);
  painter.drawRoundedRect(oval, 20, 20);
  paintOrderMarkerPointer(painter, QRectF(cx - 4, haloBox.bottom() + 2, 8, 6), fill);

  QFont font = orderMarkerFont(this, 11, 900);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(oval, Qt::AlignCenter, _label);
  if (taken) {
    const QRectF bar(cx - 28, oval.center().y() - 2, 56, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawRoundedRect(bar.translated(0, 2), 2, 2);
    painter.setBrush(kOrderMarkerDarkRed);
    painter.drawRoundedRect(bar, 2, 2);
  }
  if (itemCount >= 2) {
    const QString text = QString::number(itemCount);
    const QFont badgeFont = orderMarkerFont(this, 10, 700);
    // One digit gives a circle of 18; a longer number widens it into a pill. The right edge stays
    // 4 beyond the oval, so the badge grows to the left.
    const double w = std::max(18.0, QFontMetricsF(badgeFont).horizontalAdvance(text) + 8);
    const QRectF badge(oval.right() - w + 4, oval.top() - 4, w, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x39, 0x35));
    painter.drawRoundedRect(badge, 9, 9);
    painter.setPen(Qt::white);
    painter.setFont(badgeFont);
    painter.drawText(badge, Qt::AlignCenter, text);
  }
  if (express) {
    const QRectF disc(oval.left() - 4, oval.bottom() - 14, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFB, 0x8C, 0x00));
    painter.drawEllipse(disc);
    // A lightning bolt of size 10.
    const QPointF c = disc.center();
    QPainterPath bolt;
    bolt.moveTo(c.x() + 1.5, c.y() - 5);
    bolt.lineTo(c.x() - 3, c.y() + 1);
    bolt.lineTo(c.x(), c.y() + 1);
    bolt.lineTo(c.x() - 1.5, c.y() + 5);
    bolt.lineTo(c.x() + 3, c.y() - 1);
    bolt.lineTo(c.x(), c.y() - 1);
    bolt.closeSubpath();
    painter.fillPath(bolt, Qt::white);
  }
}

}  // namespace tellumo::app

#include "moc_order_marker_view.cpp"
