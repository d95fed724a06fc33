/*
 * Draws and drives a horizontal slider whose thumb widens and shows a label bubble while it is
 * dragged. Mouse events turn a position into a snapped value through valueAt() and report it
 * through onChanged; the options are not touched, so the thumb moves only once the owner hands the
 * new value back through setOptions(). For painting, frame() resolves options, theme and press
 * animation into a QuillonValueSliderFrame, which draws itself from those values. startDrag() and
 * endDrag() only set the animation's target, and each change it signals repaints the widget.
 */
#include "shared/widgets/quillon_value_slider.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "shared/utils/decimal_format.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_blur.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The mouse slop before a press becomes a drag.
constexpr double kDragSlop = 6;

// The colour stays unset because only the font is used; paint() takes the text colour from
// contrastColor.
QuillonTextStyle bubbleStyle() { return {11, 700, -0.2, {}}; }

}  // namespace

// Grows wider and flatter about a fixed centre: 22 by 22 at rest, 37.4 by 18.7 when fully pressed.
QRectF QuillonValueSliderFrame::thumbRect(double width, double height) const {
  const double h = 22 - 3.3 * press;
  const double w = 22 + 15.4 * press;
  return QRectF(thumbX(width) - w / 2, centreY(height) - h / 2, w, h);
}

QRectF QuillonValueSliderFrame::bubbleRect(double width, double height, QSizeF textSize) const {
  if (press <= 0.01) return {};
  const double w = textSize.width() + 16;
  const double h = textSize.height() + 6;
  const double cy = centreY(height);
  // Keeps 4 pixels between the bubble and either edge: a bubble 40 wide in a width of 300 has its
  // centre held within 24 to 276. The max() keeps the bounds in order in a narrow widget, since
  // std::clamp is undefined when the low bound exceeds the high one.
  const double lowX = w / 2 + 4;
  const double highX = std::max(lowX, width - w / 2 - 4);
  const double x = std::clamp(thumbX(width), lowX, highX);
  // This y is the bubble's centre. Unless the clamp steps in, the lower edge sits 17 above the
  // track's centre: 11 for half the resting thumb and a gap of 6.
  const double y = std::clamp(cy - 11 - 6 - h / 2, 0.0, std::max(0.0, cy - 15));
  return QRectF(x - w / 2, y - h / 2, w, h);
}

void QuillonValueSliderFrame::paint(QPainter& p, double width, double height,
                                    const QFont& labelFont) const {
  p.setRenderHint(QPainter::Antialiasing);
  const double cy = centreY(height);
  const double half = kTrackHeight / 2;
  const double tx = thumbX(width);
  const double length = width - 2 * kInset;

  QPainterPath inactive;
  // A widget narrower than its two insets gives a negative length, drawn as an empty track.
  inactive.addRoundedRect(QRectF(kInset, cy - half, std::max(0.0, length), kTrackHeight), 5, 5);
  p.fillPath(inactive, trackColor);

  if (drawsActiveTrack()) {
    QPainterPath active;
    active.addRoundedRect(QRectF(kInset, cy - half, tx - kInset, kTrackHeight), 5, 5);
    QLinearGradient gradient(kInset, cy, tx, cy);
    // withAlpha() replaces the alpha, so the colour's own is multiplied back in: an active colour
    // at 0.5 starts at 0.275. The gradient ends at the thumb, which therefore meets the full
    // colour at any value.
    gradient.setColorAt(0, QuillonTheme::withAlpha(activeColor, 0.55 * activeColor.alphaF()));
    gradient.setColorAt(1, activeColor);
    p.fillPath(active, gradient);
    if (press > 0.01)
      paintBlurred(p, active, QuillonTheme::withAlpha(activeColor, 0.18 * press), 6);
  }

  // Ticks closer than this run together into a grey band over the track (hundreds of steps on
  // a sheet-wide slider): the steps still snap, they are just not marked.
  const bool marked = length / std::max(1, divisions) >= kMinTickSpacing;
  // Inner steps only, as the two ends get no tick: five divisions mark 0.2, 0.4, 0.6 and 0.8 of
  // the length.
  for (int i = 1; marked && i < divisions; ++i) {
    const double share = static_cast<double>(i) / divisions;
    const double x = kInset + share * length;
    // Ticks the thumb has passed lie on the active fill and need the contrast colour. The alpha is
    // overwritten below, so even a faint track colour gives a half-opaque tick.
    QColor colour = t <= share ? trackColor : contrastColor;
    colour.setAlpha(128);
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(x, cy - 10), QPointF(x, cy + 10));
  }
  // Without this the dot's ellipse further down would be outlined with the pen of the last tick.
  p.setPen(Qt::NoPen);

  const QRectF thumb = thumbRect(width, height);
  QPainterPath shadow;
  const QRectF grown = thumb.adjusted(-2, -2, 2, 2);
  shadow.addRoundedRect(grown, grown.height() / 2, grown.height() / 2);
  paintBlurred(p, shadow, QuillonTheme::withAlpha(Qt::black, 0.1 + 0.1 * press), 6 + 4 * press);
  QPainterPath pill;
  pill.addRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
  p.fillPath(pill, thumbColor);

  if (dotRadius() > 1) {
    p.setBrush(QuillonTheme::withAlpha(contrastColor, 0.35));
    p.drawEllipse(QPointF(tx, cy), dotRadius(), dotRadius());
  }

  if (press > 0.01) {
    const QFontMetricsF metrics(labelFont);
    const QSizeF textSize(metrics.horizontalAdvance(label), metrics.height());
    const QRectF bubble = bubbleRect(width, height, textSize);
    QPainterPath path;
    path.addRoundedRect(bubble, 6, 6);
    const QColor fill = QuillonTheme::withAlpha(thumbColor, press * thumbColor.alphaF());
    paintBlurred(p, path, fill, 4 * press);
    p.fillPath(path, fill);
    p.setFont(labelFont);
    p.setPen(contrastColor);
    p.drawText(bubble, Qt::AlignCenter | Qt::TextSingleLine, label);
  }
}

QuillonValueSlider::QuillonValueSlider(QuillonValueSliderOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _pressAnim(new QuillonAnimatedValue(0, kPressAnimationMs, QEasingCurve::OutCubic, this)) {
  setFixedHeight(static_cast<int>(kHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  _pressAnim->setProportional(true);
  connect(_pressAnim, &QuillonAnimatedValue::changed, this, [this]() { update(); });
}

// Neither snaps nor reports: onChanged is not called, and a value between two steps is shown where
// it lies.
void QuillonValueSlider::setOptions(QuillonValueSliderOptions options) {
  _options = std::move(options);
  update();
}

// Takes the pointer's share of the track between the insets, scales it to the range and rounds to
// a step. With 0 to 10 in 5 divisions the step is 2, so a share of 0.33 gives 3.3 and snaps to 4.
// Without any track length the share is 0.
double QuillonValueSlider::valueAt(double x, double width, const QuillonValueSliderOptions& o) {
  const double inset = QuillonValueSliderFrame::kInset;
  const double length = width - 2 * inset;
  const double t = length > 0 ? std::clamp((x - inset) / length, 0.0, 1.0) : 0.0;
  const double range = o.max - o.min;
  const double step = range / std::max(1, o.divisions);
  double v = o.min + t * range;
  // Equal ends make the step zero, and dividing by it would yield no usable number.
  if (step > 0) v = std::round(v / step) * step;
  return std::clamp(v, std::min(o.min, o.max), std::max(o.min, o.max));
}

double QuillonValueSlider::pressProgress() const { return _pressAnim->value(); }

QuillonValueSliderFrame QuillonValueSlider::frame() const {
  const bool dark = !QuillonTheme::isLight(this);
  QuillonValueSliderFrame f;
  const double range = _options.max - _options.min;
  // An empty or reversed range puts the thumb at the start instead of dividing by zero or a
  // negative; 25 in 0 to 100 gives 0.25.
  f.t = range > 0 ? std::clamp((_options.value - _options.min) / range, 0.0, 1.0) : 0.0;
  f.press = _pressAnim->value();
  f.activeColor = _options.activeColor;
  f.trackColor = _options.trackColor.value_or(dark ? QuillonTheme::withAlpha(Qt::white, 0.1)
                                                   : QuillonTheme::withAlpha(Qt::black, 0.07));
  f.thumbColor = _options.thumbColor.value_or(_options.activeColor);
  f.contrastColor = QuillonTheme::surfaceColor(this);
  f.divisions = std::max(1, _options.divisions);
  f.label =
      _options.labelBuilder ? _options.labelBuilder(_options.value) : toFixed(_options.value, 0);
  return f;
}

void QuillonValueSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  frame().paint(p, width(), height(), bubbleStyle().font(this));
}

// The click is felt only when the snapped value changes, but onChanged runs on every call, so a
// handler must cope with repeats of the same value.
void QuillonValueSlider::updateValue(double x) {
  const double v = valueAt(x, width(), _options);
  if (!_lastValue || *_lastValue != v) QuillonHaptics::selectionClick();
  _lastValue = v;
  if (_options.onChanged) _options.onChanged(v);
}

void QuillonValueSlider::startDrag(double x) {
  _dragging = true;
  _pressAnim->setTarget(1);
  // Must come before updateValue(): with no last value the first step of a drag gives its click
  // even if the press had already chosen it.
  _lastValue.reset();
  QuillonHaptics::lightImpact();
  updateValue(x);
}

void QuillonValueSlider::endDrag() {
  _dragging = false;
  _pressAnim->setTarget(0);
  QuillonHaptics::lightImpact();
}

void QuillonValueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _down = true;
  _downX = event->position().x();
  QuillonHaptics::selectionClick();
  // The value follows the press at once, so a plain click is enough to set it and no drag is
  // needed.
  updateValue(_downX);
  event->accept();
}

void QuillonValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_down) return;
  const double x = event->position().x();
  if (!_dragging) {
    // Up to 6 pixels either way still counts as a click: after a press at 100, moving to 106
    // changes nothing and 107 starts the drag.
    if (std::abs(x - _downX) <= kDragSlop) return;
    startDrag(x);
    return;
  }
  updateValue(x);
}

void QuillonValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_down) return;
  _down = false;
  // A press that never became a drag did not start the animation, so there is nothing to wind
  // back. No value is reported here, since the press and the moves have already done so.
  if (_dragging) endDrag();
}

}  // namespace tellumo::app

#include "moc_quillon_value_slider.cpp"
