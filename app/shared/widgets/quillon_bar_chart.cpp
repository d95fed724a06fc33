/*
 * Turns a series of numbers into animated bars under a headline value. setOptions averages the
 * values into _bars, and retarget turns those into height shares in _to; the animation then moves
 * _shown from _from to _to, and painting reads only _shown for heights. Taps are matched to whole
 * columns rather than to drawn bars, so a short bar is as easy to hit as a tall one. The selection
 * is an index into _bars, not into the original values.
 */
#include "shared/widgets/quillon_bar_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "shared/utils/decimal_format.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr double kMinFraction = 0.04;
constexpr double kGap = 16;
constexpr double kBarSpace = 1.5;
constexpr double kClearSize = 16;

QuillonTextStyle headlineStyle() { return {22, 800, -0.6, {}}; }

}  // namespace

QuillonBarChart::QuillonBarChart(QuillonBarChartOptions options, QWidget* parent)
    : QWidget(parent), _anim(new QVariantAnimation(this)) {
  _anim->setDuration(kHeightAnimationMs);
  _anim->setEasingCurve(QEasingCurve::OutCubic);
  _anim->setStartValue(0.0);
  _anim->setEndValue(1.0);
  connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    // The three vectors have one length here because retarget resizes them together.
    for (std::size_t i = 0; i < _shown.size(); ++i) _shown[i] = _from[i] + (_to[i] - _from[i]) * t;
    update();
  });
  setOptions(std::move(options));
  // The first values appear without growing.
  _anim->stop();
  // Stopping leaves the bars at their 0.04 starting height, so the targets are copied in directly.
  _shown = _to;
}

std::vector<double> QuillonBarChart::aggregate(const std::vector<double>& values, int maxBars) {
  const auto n = static_cast<long long>(values.size());
  // A maxBars of zero or less turns averaging off.
  if (maxBars <= 0 || n <= maxBars) return values;
  std::vector<double> bars;
  bars.reserve(static_cast<std::size_t>(maxBars));
  for (long long i = 0; i < maxBars; ++i) {
    // Five values in two bars give the spans 0..2 and 2..5, ends excluded, so each value counts
    // once. With more values than bars no span is empty, and the division below has a divisor of
    // at least 1.
    const long long start = i * n / maxBars;
    const long long end = std::clamp((i + 1) * n / maxBars, start + 1, n);
    double sum = 0;
    for (long long k = start; k < end; ++k) sum += values[static_cast<std::size_t>(k)];
    bars.push_back(sum / static_cast<double>(end - start));
  }
  return bars;
}

void QuillonBarChart::setOptions(QuillonBarChartOptions options) {
  // Compared before the move below replaces the old values. A list of the same length keeps the
  // selection, so live updates don't drop it.
  if (options.values.size() != _options.values.size()) _selected.reset();
  _options = std::move(options);
  _bars = aggregate(_options.values, _options.maxBars);
  retarget();
  update();
}

// Needs _bars to be up to date, since heightFraction reads it.
void QuillonBarChart::retarget() {
  std::vector<double> next(_bars.size());
  for (std::size_t i = 0; i < _bars.size(); ++i) next[i] = heightFraction(static_cast<int>(i));
  // Starting from what is on screen lets new data arrive in mid-animation without a jump. Bars are
  // matched by index: surplus ones vanish at once, and added ones grow from the minimum.
  _from = _shown;
  _from.resize(next.size(), kMinFraction);
  _to = std::move(next);
  _shown = _from;
  if (_from == _to) return;
  // start() does nothing on a running animation, so it has to be stopped to begin again from 0.
  _anim->stop();
  _anim->start();
}

// Heights are relative to the largest bar: 50, 100 and 1 give 0.5, 1 and 0.04, the last raised
// from 0.01 so that it stays visible. Negative values also end at the minimum.
double QuillonBarChart::heightFraction(int index) const {
  if (index < 0 || index >= static_cast<int>(_bars.size())) return 0;
  const double max = *std::max_element(_bars.begin(), _bars.end());
  // A zero or unreadable maximum would divide by zero: every bar gets the minimum.
  if (!(max > 0) || !std::isfinite(max)) return kMinFraction;
  const double share = _bars[static_cast<std::size_t>(index)] / max;
  // std::clamp would let a NaN through to the drawing code.
  if (std::isnan(share)) return kMinFraction;
  return std::clamp(share, kMinFraction, 1.0);
}

void QuillonBarChart::selectBar(int index) {
  // An index outside the bars leaves the present selection as it is.
  if (index < 0 || index >= static_cast<int>(_bars.size())) return;
  _selected = index;
  update();
}

void QuillonBarChart::clearSelection() {
  _selected.reset();
  update();
}

QString QuillonBarChart::headlineText() const {
  if (_bars.empty()) return {};
  const int last = static_cast<int>(_bars.size()) - 1;
  // A selection can point past the end when maxBars shrinks while the number of values stays the
  // same, such as index 30 with 10 bars left; the latest bar is shown then.
  const int shown = (_selected && *_selected <= last) ? *_selected : last;
  const double value = _bars[static_cast<std::size_t>(shown)];
  if (_options.valueFormatter) return _options.valueFormatter(value);
  return toFixed(value, 0);
}

bool QuillonBarChart::isBarHighlighted(int index) const {
  if (_selected && *_selected == index) return true;
  return _options.highlightLast && index == static_cast<int>(_bars.size()) - 1;
}

QColor QuillonBarChart::foreground(double alpha) const {
  return QuillonTheme::withAlpha(_options.light ? QColor(Qt::black) : QColor(Qt::white), alpha);
}

double QuillonBarChart::headlineHeight() const {
  // Never lower than the clear button, which is centred in this height.
  return std::max(QFontMetricsF(headlineStyle().font(this)).height(), kClearSize);
}

QRectF QuillonBarChart::barArea() const {
  const double top = headlineHeight() + kGap;
  return QRectF(0, top, width(), std::max(0.0, height() - top));
}

QRectF QuillonBarChart::columnRect(int index) const {
  const QRectF area = barArea();
  // A width of 300 with 50 bars gives columns of 6 and, after kBarSpace on both sides, bars of 3.
  const double share = _bars.empty() ? 0 : area.width() / static_cast<double>(_bars.size());
  return QRectF(area.left() + share * index, area.top(), share, area.height());
}

QRectF QuillonBarChart::barRect(int index) const {
  const QRectF column = columnRect(index);
  const double fraction = index >= 0 && index < static_cast<int>(_shown.size())
                              ? _shown[static_cast<std::size_t>(index)]
                              : 0;
  const double h = column.height() * fraction;
  // Measured up from the column's bottom, so bars grow from the baseline.
  return QRectF(column.left() + kBarSpace, column.bottom() - h,
                std::max(0.0, column.width() - 2 * kBarSpace), h);
}

QRectF QuillonBarChart::clearButtonRect() const {
  const double h = headlineHeight();
  return QRectF(width() - kClearSize, (h - kClearSize) / 2, kClearSize, kClearSize);
}

void QuillonBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_bars.empty()) {
    p.setPen(foreground(0.4));
    p.setFont(QuillonTextStyle{13, 400, {}, {}}.font(this));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No data"));
    return;
  }
  p.setPen(foreground());
  p.setFont(headlineStyle().font(this));
  // The right-hand 24 pixels stay free even without a selection, so the text area doesn't change
  // when the cross appears.
  p.drawText(QRectF(0, 0, width() - kClearSize - 8, headlineHeight()),
             Qt::AlignLeft | Qt::AlignVCenter, headlineText());
  if (_selected) {
    const QRectF circle = clearButtonRect();
    p.setPen(Qt::NoPen);
    p.setBrush(foreground(0.18));
    p.drawEllipse(circle);
    paintQuillonGlyph(p, QuillonGlyph::Close, circle.adjusted(3, 3, -3, -3),
                      _options.light ? QColor(Qt::white) : QColor(Qt::black));
  }

  const QRectF area = barArea();
  p.setPen(Qt::NoPen);
  p.setBrush(foreground(0.08));
  p.drawRect(QRectF(area.left(), area.bottom() - 0.5, area.width(), 0.5));
  for (int i = 0; i < static_cast<int>(_bars.size()); ++i) {
    const QRectF bar = barRect(i);
    // Columns no wider than 3 pixels leave nothing between the side gaps.
    if (bar.height() <= 0 || bar.width() <= 0) continue;
    // Rounded top corners, square bottom: a rounded rectangle with its lower half covered.
    const double r = std::min({2.0, bar.width() / 2, bar.height() / 2});
    QPainterPath path;
    path.addRoundedRect(bar, r, r);
    path.addRect(QRectF(bar.left(), bar.center().y(), bar.width(), bar.height() / 2));
    // With the default odd-even rule the overlap of the two shapes would be a hole; winding and
    // simplified() merge them into one outline.
    path.setFillRule(Qt::WindingFill);
    p.setBrush(isBarHighlighted(i) ? foreground() : foreground(0.18));
    p.drawPath(path.simplified());
  }
}

// QWidget ignores presses by default; accepting makes this widget receive the matching release.
void QuillonBarChart::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QuillonBarChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _bars.empty()) return;
  const QPointF pos = event->position();
  // The target is 6 pixels larger on each side than the drawn circle, 28 in all, and stays above
  // the bars.
  if (_selected && clearButtonRect().adjusted(-6, -6, 6, 6).contains(pos)) {
    clearSelection();
    return;
  }
  const QRectF area = barArea();
  // An area without width or height contains no point, so share is above zero below.
  if (!area.contains(pos)) return;
  const double share = area.width() / static_cast<double>(_bars.size());
  // The right edge counts as inside: x 300 with columns of 6 gives 50, which the clamp brings back
  // to the last bar, 49.
  const int index = std::clamp(static_cast<int>((pos.x() - area.left()) / share), 0,
                               static_cast<int>(_bars.size()) - 1);
  QuillonHaptics::selectionClick();
  selectBar(index);
}

}  // namespace tellumo::app

#include "moc_quillon_bar_chart.cpp"
