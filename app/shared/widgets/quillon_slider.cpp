/*
 * Draws and runs a segmented picker whose thumb, hover tints, label emphasis and press scaling are
 * separate animated values. Mouse handlers turn a position into a segment index, store it as
 * hovered or pressed, and set new animation targets; every animation step asks for a repaint that
 * reads the current values. A completed tap only reports the index through the callback, and the
 * thumb moves once the owner passes the new selection back in. The per-option animation lists must
 * match the option count, so they are rebuilt before targets are set.
 */
#include "shared/widgets/quillon_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr double kThumbInset = 4;

// Segment width stays absent here, so the segments share the whole width of the widget.
QuillonSliderOptions expandedOptions(QStringList options, int selectedIndex,
                                     std::function<void(int)> onChanged) {
  QuillonSliderOptions o;
  o.options = std::move(options);
  o.selectedIndex = selectedIndex;
  o.onChanged = std::move(onChanged);
  o.height = 52;
  o.cornerRadius = 16;
  return o;
}

QuillonSliderLook expandedLook() {
  QuillonSliderLook look;
  look.lightUnselectedLabel = QColor(0xFF686868);
  look.thumbRadius = 12;
  look.expanded = true;
  return look;
}

}  // namespace

QuillonSlider::QuillonSlider(QuillonSliderOptions options, QWidget* parent)
    : QuillonSlider(std::move(options), QuillonSliderLook{}, parent) {}

QuillonSlider::QuillonSlider(QuillonSliderOptions options, QuillonSliderLook look, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _look(look),
      _thumbX(new QuillonAnimatedValue(0, kThumbAnimationMs, QEasingCurve::InOutCubic, this)) {
  // Without tracking, move events arrive only while a button is held and hovering would go
  // unnoticed.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(
      _look.expanded || !_options.segmentWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
      QSizePolicy::Fixed);
  connect(_thumbX, &QuillonAnimatedValue::changed, this, [this]() { update(); });
  // The per-option values have to exist first, since the next call walks through those lists. It
  // sets positions directly, so the slider appears with its selection in place.
  rebuildAnimations();
  syncTargets(false);
}

void QuillonSlider::setOptions(QuillonSliderOptions options) {
  const bool sameCount = options.options.size() == _options.options.size();
  _options = std::move(options);
  // With another option count, the stored hover and press indices may point past the end and the
  // animation lists no longer fit, so all of them start afresh.
  if (!sameCount) {
    rebuildAnimations();
    _hovered.reset();
    _pressed.reset();
  }
  setSizePolicy(
      _look.expanded || !_options.segmentWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
      QSizePolicy::Fixed);
  // A changed count makes the thumb jump, because the old position belonged to a different set of
  // segments.
  syncTargets(sameCount);
  updateGeometry();
  update();
}

void QuillonSlider::rebuildAnimations() {
  for (auto* list : {&_hoverTint, &_selectedness, &_pressScale}) {
    // Deletion waits for the event loop, so a rebuild reached from one of these objects' own
    // signals does not destroy the sender in the middle of its call.
    for (QuillonAnimatedValue* v : *list) v->deleteLater();
    list->clear();
  }
  const auto repaint = [this]() { update(); };
  for (qsizetype i = 0; i < _options.options.size(); ++i) {
    _hoverTint.push_back(
        new QuillonAnimatedValue(0, kHoverAnimationMs, QEasingCurve::OutCubic, this));
    _selectedness.push_back(
        new QuillonAnimatedValue(0, kLabelAnimationMs, QEasingCurve::InOutCubic, this));
    _pressScale.push_back(
        new QuillonAnimatedValue(1, kPressAnimationMs, QEasingCurve::OutCubic, this));
    for (auto* v : {_hoverTint.back(), _selectedness.back(), _pressScale.back()})
      connect(v, &QuillonAnimatedValue::changed, this, repaint);
  }
}

// Brings the animations in line with the selection and hover state. Thumb and labels either glide
// or jump, depending on `animate`; the hover tint glides in both cases. The selected segment gets
// no tint, even under the pointer.
void QuillonSlider::syncTargets(bool animate) {
  // The thumb travels in segments, so a new width needs no new animation.
  const double x = _options.selectedIndex;
  animate ? _thumbX->setTarget(x) : _thumbX->setValue(x);
  for (std::size_t i = 0; i < _selectedness.size(); ++i) {
    const bool selected = static_cast<int>(i) == _options.selectedIndex;
    animate ? _selectedness[i]->setTarget(selected ? 1 : 0)
            : _selectedness[i]->setValue(selected ? 1 : 0);
    const bool tinted = _hovered && *_hovered == static_cast<int>(i) && !selected;
    _hoverTint[i]->setTarget(tinted ? 1 : 0);
  }
}

// An expanded slider ignores a given segment width. Otherwise three options in a width of 300 get
// 100 each, and no options give 0, which avoids the division.
double QuillonSlider::segmentWidth() const {
  const auto count = _options.options.size();
  if (count == 0) return 0;
  if (!_look.expanded && _options.segmentWidth) return *_options.segmentWidth;
  return width() / static_cast<double>(count);
}

// For index 2, segments of 80 and height 52 this gives left 164, top 4, width 72 and height 44.
// Very small segments end at size 0 instead of a negative one.
QRectF QuillonSlider::thumbTarget() const {
  const double sw = segmentWidth();
  return QRectF(_options.selectedIndex * sw + kThumbInset, kThumbInset,
                std::max(0.0, sw - 2 * kThumbInset),
                std::max(0.0, _options.height - 2 * kThumbInset));
}

QRectF QuillonSlider::thumbRect() const {
  QRectF r = thumbTarget();
  // Only the left edge follows the animation: halfway between index 0 and 1, with segments of 80,
  // it is 0.5 * 80 + 4 = 44.
  r.moveLeft(_thumbX->value() * segmentWidth() + kThumbInset);
  return r;
}

double QuillonSlider::thumbRadius() const {
  if (_look.thumbRadius) return *_look.thumbRadius;
  const double r = _options.cornerRadius;
  // A corner radius of 16 gives 12. The lower bound shrinks with small radii, because std::clamp
  // needs it to be no greater than the upper one: radius 3 gives clamp(-1, 3, 3) = 3.
  return std::clamp(r - 4, std::min(4.0, r), r);
}

int QuillonSlider::segmentAt(QPointF pos) const {
  const double sw = segmentWidth();
  // Negative x is turned away before the cast, which rounds towards zero and would make -0.5 part
  // of segment 0.
  if (sw <= 0 || pos.y() < 0 || pos.y() > _options.height || pos.x() < 0) return -1;
  const int index = static_cast<int>(pos.x() / sw);
  // At x equal to the full width the division yields the option count, which is past the last
  // segment.
  return index < _options.options.size() ? index : -1;
}

QSize QuillonSlider::sizeHint() const {
  const auto count = static_cast<double>(_options.options.size());
  const double sw =
      (!_look.expanded && _options.segmentWidth) ? *_options.segmentWidth : kDefaultSegmentWidth;
  return QSize(static_cast<int>(std::ceil(sw * count)),
               static_cast<int>(std::ceil(_options.height)));
}

QSize QuillonSlider::minimumSizeHint() const {
  if (!_look.expanded && _options.segmentWidth) return sizeHint();
  // Evenly divided segments may shrink freely, so only the height is demanded.
  return QSize(0, static_cast<int>(std::ceil(_options.height)));
}

void QuillonSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

void QuillonSlider::setHovered(std::optional<int> index) {
  if (index == _hovered) return;
  _hovered = index;
  syncTargets(true);
}

void QuillonSlider::setPressed(std::optional<int> index) {
  if (index == _pressed) return;
  _pressed = index;
  for (std::size_t i = 0; i < _pressScale.size(); ++i)
    _pressScale[i]->setTarget(_pressed && *_pressed == static_cast<int>(i) ? 0.96 : 1.0);
}

void QuillonSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool light = QuillonTheme::isLight(this);
  const QColor fg = light ? QColor(Qt::black) : QColor(Qt::white);
  const QColor bg = light ? QColor(Qt::white) : QColor(Qt::black);
  const QColor unselected =
      light ? _look.lightUnselectedLabel : QuillonTheme::withAlpha(QColor(Qt::white), 0.45);
  const double sw = segmentWidth();
  const double radius = _options.cornerRadius;

  for (qsizetype i = 0; i < _options.options.size(); ++i) {
    const double tint = _hoverTint[static_cast<std::size_t>(i)]->value();
    if (tint > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(QuillonTheme::withAlpha(fg, 0.03 * tint));
      p.drawRoundedRect(QRectF(i * sw, 0, sw, _options.height), radius, radius);
    }
  }

  // The order matters: the thumb covers the hover tints, and the labels are drawn afterwards so
  // that the selected one stays readable on it.
  p.setPen(Qt::NoPen);
  p.setBrush(fg);
  p.drawRoundedRect(thumbRect(), thumbRadius(), thumbRadius());

  for (qsizetype i = 0; i < _options.options.size(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    const double s = _selectedness[index]->value();
    // The font switches in one step at the halfway point, while the label colour blends gradually
    // towards the background colour that contrasts with the thumb.
    const QuillonTextStyle style =
        s >= 0.5 ? QuillonTextStyle{15.5, 700, -0.4, {}} : QuillonTextStyle{15, 500, -0.3, {}};
    const QRectF cell(i * sw, 0, sw, _options.height);
    p.save();
    const double scale = _pressScale[index]->value();
    // Moving the origin to the cell's centre and back makes the label shrink about its middle. The
    // save and restore keep this from reaching the next label.
    p.translate(cell.center());
    p.scale(scale, scale);
    p.translate(-cell.center());
    p.setFont(style.font(this));
    p.setPen(lerpColor(unselected, bg, s));
    p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, _options.options.at(i));
    p.restore();
  }
}

void QuillonSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = segmentAt(event->position());
  setPressed(index >= 0 ? std::optional<int>(index) : std::nullopt);
  event->accept();
}

void QuillonSlider::mouseMoveEvent(QMouseEvent* event) {
  const int index = segmentAt(event->position());
  setHovered(index >= 0 ? std::optional<int>(index) : std::nullopt);
}

void QuillonSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The index is copied because the next line clears it. A tap counts only if the release lands on
  // the segment that was pressed; dragging off it cancels.
  const std::optional<int> pressed = _pressed;
  setPressed(std::nullopt);
  if (!pressed || segmentAt(event->position()) != *pressed) return;
  if (*pressed == _options.selectedIndex) return;
  QuillonHaptics::selectionClick();
  // This comes last, as the callback may well call setOptions and replace the state used above.
  // The slider does not change its own selected index.
  if (_options.onChanged) _options.onChanged(*pressed);
}

void QuillonSlider::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

QuillonSliderExpanded::QuillonSliderExpanded(QStringList options, int selectedIndex,
                                             std::function<void(int)> onChanged, QWidget* parent)
    : QuillonSlider(expandedOptions(std::move(options), selectedIndex, std::move(onChanged)),
                    expandedLook(), parent) {}

void QuillonSliderExpanded::setSelection(QStringList options, int selectedIndex,
                                         std::function<void(int)> onChanged) {
  setOptions(expandedOptions(std::move(options), selectedIndex, std::move(onChanged)));
}

}  // namespace tellumo::app

#include "moc_quillon_slider.cpp"
