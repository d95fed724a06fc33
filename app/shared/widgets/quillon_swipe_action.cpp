/*
 * Moves a row sideways over a coloured action panel and decides on release whether that action
 * fires. Mouse drags reported by the tap wrapper and horizontal wheel scrolls feed the same start,
 * update and end steps. Every offset change, including the spring back, goes through one setter
 * that places the row, sizes the panel and sets the icon's scale. The panel paints from the row's
 * current offset and options and holds no state of its own beyond its owner. A wheel scroll ends
 * by phase or by an idle timer, after which its speed is computed.
 */
#include "shared/widgets/quillon_swipe_action.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// One value shared by all rows; a change applies from the next time a row starts its idle timer.
int gScrollIdleMs = 120;
// Only the last moments of a scroll count towards its fling speed.
constexpr qint64 kVelocityWindowMs = 100;

QuillonTextStyle revealLabelStyle() { return {13, 700, -0.1, {}}; }

// The row's content on the kit's surface colour, so the revealed area stays hidden beneath.
class SwipeSurface final : public QWidget {
 public:
  explicit SwipeSurface(QWidget* child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the child to the layout makes this surface its parent and owner.
    layout->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QuillonTheme::surfaceColor(this));
  }
};

}  // namespace

// What lies behind the row while it is dragged: the action's colour, icon and label.
class SwipeReveal final : public QWidget {
 public:
  explicit SwipeReveal(QuillonSwipeAction* owner) : QWidget(owner), _owner(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Null while the row is at rest, or when no action exists on the side shown.
    const QuillonSwipeSpec* spec = _owner->shownSpec();
    if (!spec) return;
    const bool leading = _owner->offset() > 0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = _owner->options().revealRadius;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(clip);
    p.fillRect(rect(), spec->backgroundColor.value_or(QuillonTheme::textColor(this)));

    const QColor fg = spec->foregroundColor.value_or(QuillonTheme::surfaceColor(this));
    const QFont font = revealLabelStyle().font(this);
    const QFontMetricsF metrics(font);
    const QString& text = spec->shownLabel();
    constexpr double kIcon = 18;
    constexpr double kGap = 8;
    constexpr double kPadding = 20;
    const double rowWidth = kIcon + kGap + metrics.horizontalAdvance(text);
    // Icon and label keep 20 from the row's outer edge, so they stay put while the panel widens.
    // On the trailing side, a panel of 92 with a label 30 wide has a content width of 56 and
    // starts at 92 - 20 - 56 = 16.
    const double left = leading ? kPadding : width() - kPadding - rowWidth;
    const double cy = height() / 2.0;

    p.setOpacity(_owner->revealProgress());
    p.save();
    // With the origin at the icon's middle, rotation and scale act about that point. QPainter
    // takes degrees, hence the conversion from radians.
    p.translate(left + kIcon / 2, cy);
    p.rotate(spec->iconRotation * 180.0 / M_PI);
    const double scale = _owner->revealIconScale();
    p.scale(scale, scale);
    QuillonIcon icon = spec->shownIcon();
    icon.size = kIcon;
    icon.color = fg;
    paintQuillonIcon(p, icon, QPointF(0, 0), kIcon, fg);
    p.restore();
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(left + kIcon + kGap, 0, metrics.horizontalAdvance(text) + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }

 private:
  QuillonSwipeAction* _owner;
};

QuillonSwipeAction::QuillonSwipeAction(QWidget* child, QuillonSwipeActionOptions options,
                                       QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _child(child),
      _surface(new SwipeSurface(child)),
      _tap(nullptr),
      _reveal(new SwipeReveal(this)),
      _springBack(new QVariantAnimation(this)),
      _iconScale(new QuillonAnimatedValue(1, kIconScaleMs, QEasingCurve::OutBack, this)),
      _scrollIdle(new QTimer(this)) {
  QuillonTapOptions tapOptions;
  tapOptions.onTap = _options.onTap;
  tapOptions.gestures.onHorizontalDragStart = [this](QPointF) { onDragStart(); };
  tapOptions.gestures.onHorizontalDragUpdate = [this](double dx) { onDragUpdate(dx); };
  tapOptions.gestures.onHorizontalDragEnd = [this](double v) { onDragEnd(v); };
  _tap = new QuillonTap(_surface, tapOptions, this);
  _reveal->hide();

  _springBack->setDuration(kSpringBackMs);
  _springBack->setEasingCurve(QEasingCurve::OutCubic);
  // Each step of the spring back passes through the same setter as a drag, so the panel narrows
  // and fades along with the row.
  connect(_springBack, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setOffset(v.toDouble()); });
  connect(_iconScale, &QuillonAnimatedValue::changed, _reveal, [this]() { _reveal->update(); });
  _scrollIdle->setSingleShot(true);
  connect(_scrollIdle, &QTimer::timeout, this, &QuillonSwipeAction::endScroll);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void QuillonSwipeAction::setScrollIdleMs(int ms) { gScrollIdleMs = ms; }

void QuillonSwipeAction::setOptions(QuillonSwipeActionOptions options) {
  _options = std::move(options);
  // Starting from the tap's present options keeps the drag callbacks installed by the constructor;
  // only the tap action is replaced.
  QuillonTapOptions tapOptions = _tap->options();
  tapOptions.onTap = _options.onTap;
  _tap->setOptions(tapOptions);
  updateGeometry();
  layoutParts();
}

QSize QuillonSwipeAction::sizeHint() const {
  const QMargins& m = _options.margin;
  return _tap->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize QuillonSwipeAction::minimumSizeHint() const {
  const QMargins& m = _options.margin;
  // A widget without a minimum reports -1 by -1; raising that to 0 first keeps the margins from
  // coming out too small.
  return _tap->minimumSizeHint().expandedTo(QSize(0, 0)) +
         QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool QuillonSwipeAction::hasHeightForWidth() const { return _tap->hasHeightForWidth(); }

int QuillonSwipeAction::heightForWidth(int width) const {
  if (!_tap->hasHeightForWidth()) return QWidget::heightForWidth(width);
  const QMargins& m = _options.margin;
  // The content is asked about the width left inside the margins, and the vertical margins are
  // then added to its answer.
  return _tap->heightForWidth(std::max(0, width - m.left() - m.right())) + m.top() + m.bottom();
}

bool QuillonSwipeAction::isSpringingBack() const {
  return _springBack->state() == QAbstractAnimation::Running;
}

double QuillonSwipeAction::revealProgress() const {
  // With a threshold of 92, an offset of -46 gives 0.5; anything beyond the threshold stays at 1.
  return std::clamp(std::abs(_offset) / _options.threshold, 0.0, 1.0);
}

double QuillonSwipeAction::revealIconScale() const { return _iconScale->value(); }

// The sign of the offset selects the side. The pointer refers into _options, so it must not be
// kept across setOptions.
const QuillonSwipeSpec* QuillonSwipeAction::shownSpec() const {
  if (_offset > 0 && _options.leading) return &*_options.leading;
  if (_offset < 0 && _options.trailing) return &*_options.trailing;
  return nullptr;
}

QRect QuillonSwipeAction::revealGeometry() const {
  if (!shownSpec()) return {};
  const QRect inner = rect().marginsRemoved(_options.margin);
  const int w = static_cast<int>(std::lround(std::abs(_offset)));
  if (_offset > 0) return QRect(inner.left(), inner.top(), w, inner.height());
  // QRect::right() is the last pixel inside, hence the + 1. With inner from 0 to 299 and an offset
  // of -50, the panel starts at 250 and is 50 wide.
  return QRect(inner.right() + 1 - w, inner.top(), w, inner.height());
}

void QuillonSwipeAction::layoutParts() {
  const QRect inner = rect().marginsRemoved(_options.margin);
  _tap->setGeometry(inner.translated(static_cast<int>(std::lround(_offset)), 0));
  const QRect reveal = revealGeometry();
  _reveal->setVisible(!reveal.isEmpty());
  if (!reveal.isEmpty()) {
    _reveal->setGeometry(reveal);
    _reveal->update();
  }
}

void QuillonSwipeAction::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void QuillonSwipeAction::setOffset(double offset) {
  _offset = offset;
  // Taken from the offset and not from _armed, so the icon also shrinks back while the row springs
  // home after a release.
  const bool armedLook = std::abs(_offset) >= _options.threshold;
  _iconScale->setTarget(armedLook ? kArmedIconScale : 1.0);
  layoutParts();
}

void QuillonSwipeAction::onDragStart() {
  // A row caught while springing back stays where it is, and the drag goes on from that offset.
  _springBack->stop();
  _armed = false;
}

void QuillonSwipeAction::onDragUpdate(double dx) {
  // With a threshold of 92, an offset of 80 and a step of 32 reach 112, which resistance cuts to
  // 92 + 20 * 0.35 = 99. A side without an action holds the row at 0.
  double x = _offset + dx;
  if (x > 0 && !_options.leading) x = 0;
  if (x < 0 && !_options.trailing) x = 0;
  const double threshold = _options.threshold;
  // Past the threshold the row resists; applied to the offset reached, so it stays near it.
  if (std::abs(x) > threshold)
    x = std::copysign(threshold + (std::abs(x) - threshold) * kResistance, x);
  const bool armed = std::abs(x) >= threshold;
  // One click for each crossing, both when arming and when going back under the threshold.
  if (armed != _armed) {
    QuillonHaptics::selectionClick();
    _armed = armed;
  }
  setOffset(x);
}

void QuillonSwipeAction::onDragEnd(double velocity) {
  const double threshold = _options.threshold;
  const QuillonSwipeSpec* fired = nullptr;
  // Distance or speed is enough: a row at 30 released at 1500 px/s fires. Leading is tested first.
  if (_options.leading && (_offset >= threshold || velocity > kFlingSpeed)) {
    fired = &*_options.leading;
  } else if (_options.trailing && (_offset <= -threshold || velocity < -kFlingSpeed)) {
    fired = &*_options.trailing;
  }
  // Copied now, since `fired` points into _options and the callback runs later, when the options
  // may have been replaced. The timer is tied to this row, so the action is dropped if the row is
  // destroyed before then.
  const std::function<void()> action = fired ? fired->onTrigger : nullptr;
  animateTo(0);
  if (!fired) return;
  QuillonHaptics::mediumImpact();
  // In the next step: the action may remove this row, whose mouse handlers are still running.
  if (action) QTimer::singleShot(0, this, action);
}

void QuillonSwipeAction::animateTo(double target) {
  _springBack->stop();
  if (_offset == target) return;
  _springBack->setStartValue(_offset);
  _springBack->setEndValue(target);
  _springBack->start();
}

void QuillonSwipeAction::wheelEvent(QWheelEvent* event) {
  QPointF delta = event->pixelDelta();
  // Without pixel steps: one wheel notch (120) moves the row by 40.
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 3.0;
  // Equal parts count as vertical, which leaves the scroll to the parent.
  const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
  const Qt::ScrollPhase phase = event->phase();
  if (phase == Qt::ScrollMomentum) {
    // The inertia after a swipe that already ended: the row has sprung back.
    event->accept();
    return;
  }
  if (!_scrolling) {
    // Ignoring the event lets an enclosing scroll area handle vertical scrolls. Once a sideways
    // scroll has begun this test is skipped, and later events stay with the row even if they lean
    // vertical.
    if (!horizontal || phase == Qt::ScrollEnd) {
      event->ignore();
      return;
    }
    _scrolling = true;
    _scrollSampleCount = 0;
    onDragStart();
  }
  event->accept();
  if (phase == Qt::ScrollEnd) {
    endScroll();
    return;
  }
  const qint64 now = static_cast<qint64>(event->timestamp());
  // The buffer holds the latest eight samples; when it is full, the oldest is shifted out.
  if (_scrollSampleCount == 8) {
    std::move(_scrollSamples + 1, _scrollSamples + 8, _scrollSamples);
    --_scrollSampleCount;
  }
  _scrollSamples[_scrollSampleCount++] = {delta.x(), now};
  onDragUpdate(delta.x());
  // Devices that send no phases end their scroll by going quiet.
  _scrollIdle->start(gScrollIdleMs);
}

void QuillonSwipeAction::endScroll() {
  // Both the end phase and the idle timer lead here, and this check keeps one scroll from ending
  // twice.
  if (!_scrolling) return;
  _scrolling = false;
  _scrollIdle->stop();
  // Speed over the last moments: the travel after the oldest sample in the window, over the
  // time since it.
  double velocity = 0;
  if (_scrollSampleCount >= 2) {
    const qint64 last = _scrollSamples[_scrollSampleCount - 1].ms;
    int first = _scrollSampleCount - 1;
    while (first > 0 && last - _scrollSamples[first - 1].ms <= kVelocityWindowMs) --first;
    // The step of the oldest sample happened before its timestamp, so it is left out. Steps of 40,
    // 50 and 90 at 0, 60 and 120 ms keep the last two samples: 90 px in 0.06 s is 1500 px/s,
    // enough to fire.
    double travel = 0;
    for (int i = first + 1; i < _scrollSampleCount; ++i) travel += _scrollSamples[i].dx;
    const qint64 dt = last - _scrollSamples[first].ms;
    // Samples with equal timestamps leave the speed at 0, so only the distance can fire the
    // action.
    if (dt > 0) velocity = travel / (static_cast<double>(dt) / 1000.0);
  }
  onDragEnd(velocity);
}

}  // namespace tellumo::app

#include "moc_quillon_swipe_action.cpp"
