/*
 * Implements a horizontal slider with a value bubble that shows during a drag. Mouse positions
 * become values in valueAt and key presses become steps, and both end in pick, which reports the
 * value through onChanged. The slider does not store the new value itself: the thumb moves when
 * the owner passes it back through setOptions. thumbX turns the stored value into a position for
 * the track, the thumb and the bubble. The bubble is a child of the window, so the slider has to
 * place, hide and delete it by hand.
 */
#include "shared/widgets/quillon_continuous_slider.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

QuillonTextStyle indicatorStyle() { return {13, 700, -0.3, {}}; }

}  // namespace

// The value bubble: a transparent child of the window laid over the slider's top, because it
// stands 54 above the thumb centre, outside the slider's own box.
class ContinuousSliderIndicator final : public QWidget {
 public:
  ContinuousSliderIndicator(QuillonContinuousSlider* slider, QWidget* host)
      : QWidget(host), _slider(slider) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // Converts the bubble's rect from slider to window coordinates. The 8 added to the height makes
  // room for the pointer, which reaches 7 below the bubble. The update is needed because the label
  // can change while the geometry stays the same.
  void place() {
    if (!_slider || !parentWidget()) return;
    const QRectF bubble = _slider->indicatorRect(labelWidth());
    const QPointF topLeft = _slider->mapTo(parentWidget(), bubble.topLeft().toPoint());
    setGeometry(QRect(topLeft.toPoint(), QSize(static_cast<int>(std::ceil(bubble.width())),
                                               static_cast<int>(std::ceil(bubble.height() + 8)))));
    raise();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The bubble belongs to the window and holds the slider through a QPointer, so it can check
    // that the slider still exists.
    if (!_slider) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool light = QuillonTheme::isLight(_slider);
    const QColor fg = light ? QColor(Qt::black) : QColor(Qt::white);
    const QColor bg = light ? QColor(Qt::white) : QColor(Qt::black);
    const QRectF bubble = _slider->indicatorRect(labelWidth());
    const QRectF local(0, 0, bubble.width(), bubble.height());
    QPainterPath path;
    path.addRoundedRect(local, 10, 10);
    // The pointer aims at the thumb even when the bubble has been pushed inwards at an end of the
    // slider. Staying 8 from each side keeps its half width of 5 within the bubble. The bubble is
    // at least 22 wide, so the lower bound stays below the upper one.
    const double px = std::clamp(_slider->thumbX() - bubble.left(), 8.0, local.width() - 8.0);
    QPolygonF pointer;
    pointer << QPointF(px - 5, local.bottom()) << QPointF(px + 5, local.bottom())
            << QPointF(px, local.bottom() + 7);
    path.addPolygon(pointer);
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, fg);
    p.setPen(bg);
    p.setFont(indicatorStyle().font(_slider));
    p.drawText(local, Qt::AlignCenter | Qt::TextSingleLine, label());
  }

 private:
  // The builder runs on each placement and repaint of the bubble, so it should be quick and free
  // of side effects.
  [[nodiscard]] QString label() const {
    const auto& o = _slider->options();
    return o.labelBuilder ? o.labelBuilder(o.value) : QString::number(o.value);
  }
  // Uses the same slider-based font as paintEvent, so the measured width fits the text drawn.
  [[nodiscard]] double labelWidth() const {
    return QFontMetricsF(indicatorStyle().font(_slider)).horizontalAdvance(label());
  }

  QPointer<QuillonContinuousSlider> _slider;
};

QuillonContinuousSlider::QuillonContinuousSlider(QuillonContinuousSliderOptions options,
                                                 QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _activation(new QuillonAnimatedValue(0, 100, QEasingCurve::OutCubic, this)) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(48);
  setCursor(Qt::PointingHandCursor);
  connect(_activation, &QuillonAnimatedValue::changed, this, [this]() { update(); });
}

// The window owns the bubble, so without this it would outlive the slider until the window itself
// goes.
QuillonContinuousSlider::~QuillonContinuousSlider() {
  if (_indicator) delete _indicator.data();
}

void QuillonContinuousSlider::setOptions(QuillonContinuousSliderOptions options) {
  _options = std::move(options);
  update();
  // The new value may move the thumb or change the label. A hidden bubble can wait, since
  // setDragging places it before showing it.
  if (_indicator && _indicator->isVisible()) placeIndicator();
}

double QuillonContinuousSlider::activation() const { return _activation->value(); }

// Maps x to a value, clamping positions beyond the track to its ends. With divisions it snaps to
// the nearest step: for 0 to 10 in 5 divisions, 0.47 of the track gives 2.35, rounds to 2 and
// returns 4. A slider too narrow for a track gives the minimum.
double QuillonContinuousSlider::valueAt(double x) const {
  const double length = width() - 2 * kTrackInset;
  const double t = length > 0 ? std::clamp((x - kTrackInset) / length, 0.0, 1.0) : 0.0;
  const double range = _options.max - _options.min;
  if (_options.divisions > 0) {
    const double steps = std::round(t * _options.divisions);
    return _options.min + steps / _options.divisions * range;
  }
  return _options.min + t * range;
}

// The inverse of valueAt without the snapping. A value outside the range is drawn at the nearer
// end, and an empty range puts the thumb at the left and avoids a division by zero.
double QuillonContinuousSlider::thumbX() const {
  const double range = _options.max - _options.min;
  const double t = range > 0 ? std::clamp((_options.value - _options.min) / range, 0.0, 1.0) : 0;
  return kTrackInset + t * (width() - 2 * kTrackInset);
}

// Centres the bubble on the thumb but keeps it within the slider's width. A label 38 wide gives a
// bubble of 60; with the thumb at 10 the left edge would be -20 and is held at 0. At the fixed
// height of 48 the top is 24 - 54 = -30, above the slider. The inner max keeps the clamp bounds in
// order when the bubble is wider than the slider.
QRectF QuillonContinuousSlider::indicatorRect(double labelWidth) const {
  const double w = labelWidth + 22;
  const double h = 32;
  const double left = std::clamp(thumbX() - w / 2, 0.0, std::max(0.0, width() - w));
  const double top = height() / 2.0 - 54;
  return QRectF(left, top, w, h);
}

QWidget* QuillonContinuousSlider::indicator() const { return _indicator.data(); }

void QuillonContinuousSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool light = QuillonTheme::isLight(this);
  const QColor fg = light ? QColor(Qt::black) : QColor(Qt::white);
  const double cy = height() / 2.0;
  const QRectF track(kTrackInset, cy - kTrackHeight / 2, std::max(0.0, width() - 2 * kTrackInset),
                     kTrackHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(QuillonTheme::withAlpha(fg, 0.1));
  p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
  const double x = thumbX();
  p.setBrush(fg);
  p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), kTrackHeight),
                    kTrackHeight / 2, kTrackHeight / 2);
  // The disc is the foreground colour and its dot the background one, at alpha 0.4.
  p.drawEllipse(QPointF(x, cy), thumbRadius(), thumbRadius());
  p.setBrush(QuillonTheme::withAlpha(light ? QColor(Qt::white) : QColor(Qt::black), 0.4));
  p.drawEllipse(QPointF(x, cy), dotRadius(), dotRadius());
}

void QuillonContinuousSlider::pick(double value) {
  // During a drag many moves fall on the same step; this keeps them from repeating the haptic
  // click and the callback.
  if (value == _options.value) return;
  QuillonHaptics::selectionClick();
  if (_options.onChanged) _options.onChanged(value);
}

void QuillonContinuousSlider::setDragging(bool dragging) {
  _dragging = dragging;
  _activation->setTarget(dragging ? 1 : 0);
  if (dragging) {
    if (!_indicator && window()) _indicator = new ContinuousSliderIndicator(this, window());
    if (_indicator) {
      // Placed before it is shown, so it does not flash where the last drag ended.
      placeIndicator();
      _indicator->show();
    }
  } else if (_indicator) {
    _indicator->hide();
  }
}

void QuillonContinuousSlider::placeIndicator() {
  if (_indicator) _indicator->place();
}

void QuillonContinuousSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Comes before pick so that the bubble is already visible: if the owner answers onChanged with
  // setOptions, that call then moves the bubble to the new value.
  setDragging(true);
  pick(valueAt(event->position().x()));
  event->accept();
}

void QuillonContinuousSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return;
  pick(valueAt(event->position().x()));
  placeIndicator();
}

void QuillonContinuousSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_dragging) return;
  setDragging(false);
}

void QuillonContinuousSlider::keyPressEvent(QKeyEvent* event) {
  const double range = _options.max - _options.min;
  // One division per key press, or a twentieth of the range without divisions: 0.5 for 0 to 10. At
  // a limit the value stays the same and pick does nothing.
  const double step = _options.divisions > 0 ? range / _options.divisions : range / 20;
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
    pick(std::max(_options.min, _options.value - step));
  } else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
    pick(std::min(_options.max, _options.value + step));
  } else {
    QWidget::keyPressEvent(event);
  }
}

void QuillonContinuousSlider::hideEvent(QHideEvent* event) {
  // The bubble is not a child of the slider and would stay on screen when the slider is hidden in
  // the middle of a drag.
  if (_dragging) setDragging(false);
  QWidget::hideEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_continuous_slider.cpp"
