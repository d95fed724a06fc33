/*
 * Draws a track of equally wide cells with short labels and reports which one was clicked. Each
 * option has an animated fill at the same index in _fills, and syncFills() keeps the two lists the
 * same length and steers the fills towards the selected text. Painting, hit testing and the size
 * hint work from the options list, with cellRect() as the shared geometry. A click does not change
 * the selection here: it calls onChanged, and the fill moves once the owner passes a new selected
 * text to setOptions().
 */
#include "shared/widgets/quillon_period_segmented.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr double kTrackPadding = 4;
constexpr double kCellPaddingV = 10;

// The colour is left empty because paintEvent sets the pen for each cell from its fill.
QuillonTextStyle labelStyle() { return {13, 700, -0.2, {}}; }

// A unit word looked for at the end of an option, and the letter that replaces it.
struct Ending {
  const char* word;
  const char* shortForm;
};

// Order matters: "Months" before "Month", "Years" before "Year".
constexpr std::array<Ending, 12> kEndings = {{
    {"Hours", "h"},
    {"Stunden", "h"},
    {"Days", "d"},
    {"Tage", "d"},
    {"Months", "m"},
    {"Monate", "m"},
    {"Month", "m"},
    {"Monat", "m"},
    {"Years", "y"},
    {"Jahre", "y"},
    {"Year", "y"},
    {"Jahr", "y"},
}};

}  // namespace

QuillonPeriodSegmented::QuillonPeriodSegmented(QuillonPeriodSegmentedOptions options,
                                               QWidget* parent)
    : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  _options = std::move(options);
  syncFills(false);
}

void QuillonPeriodSegmented::setOptions(QuillonPeriodSegmentedOptions options) {
  // Compared before _options is overwritten. Only a change of selection over the same cells
  // animates; a new list jumps straight to its state.
  const bool sameCells = options.options == _options.options;
  _options = std::move(options);
  syncFills(sameCells);
  updateGeometry();
  update();
}

QString QuillonPeriodSegmented::shortLabel(const QString& option) {
  for (const Ending& ending : kEndings) {
    const QLatin1String word(ending.word);
    // The match is case-sensitive, so "7 days" is returned as it is.
    if (!option.endsWith(word, Qt::CaseSensitive)) continue;
    // "12 Monate" loses its last 6 characters, then the trailing space, and becomes "12m". A bare
    // "Hours" becomes "h".
    QString head = option.left(option.size() - word.size());
    while (head.endsWith(u' ')) head.chop(1);
    return head + QLatin1String(ending.shortForm);
  }
  return option;
}

// Rebuilds the fills unless it may animate and their count still fits, then gives each one its
// target.
void QuillonPeriodSegmented::syncFills(bool animate) {
  if (!animate || _fills.size() != static_cast<std::size_t>(_options.options.size())) {
    // The old fills are deleted later from the event loop; clearing the list at once keeps
    // fillOf() from reading them.
    for (QuillonAnimatedValue* fill : _fills) fill->deleteLater();
    _fills.clear();
    for (qsizetype i = 0; i < _options.options.size(); ++i) {
      auto* fill = new QuillonAnimatedValue(0, kFillAnimationMs, QEasingCurve::OutCubic, this);
      connect(fill, &QuillonAnimatedValue::changed, this, [this]() { update(); });
      _fills.push_back(fill);
    }
    // New fills start at 0, so the selected one is set to 1 directly instead of growing in.
    animate = false;
  }
  for (qsizetype i = 0; i < _options.options.size(); ++i) {
    // Selection goes by text: equal options fill together, and a selected text that is not in the
    // list leaves every cell empty.
    const double target = _options.options.at(i) == _options.selected ? 1.0 : 0.0;
    QuillonAnimatedValue* fill = _fills[static_cast<std::size_t>(i)];
    if (animate) {
      fill->setTarget(target);
    } else {
      fill->setValue(target);
    }
  }
}

double QuillonPeriodSegmented::cellHeight() const {
  return std::ceil(QFontMetricsF(labelStyle().font(this)).height() + 2 * kCellPaddingV);
}

QSize QuillonPeriodSegmented::sizeHint() const {
  const QFontMetricsF metrics(labelStyle().font(this));
  double widest = 0;
  for (const QString& option : _options.options)
    widest = std::max(widest, metrics.horizontalAdvance(shortLabel(option)));
  const auto cells = static_cast<double>(_options.options.size());
  // The widest label sets the width of all cells: four options with a widest label of 30 give 4 *
  // (30 + 24) + 8 = 224.
  return QSize(static_cast<int>(std::ceil(cells * (widest + 24) + 2 * kTrackPadding)),
               static_cast<int>(cellHeight() + 2 * kTrackPadding));
}

QSize QuillonPeriodSegmented::minimumSizeHint() const {
  // A minimum width of 0 lets a layout squeeze the row below its hint; the cells then share what
  // is left.
  return QSize(0, static_cast<int>(cellHeight() + 2 * kTrackPadding));
}

QRectF QuillonPeriodSegmented::cellRect(int index) const {
  const auto count = _options.options.size();
  if (index < 0 || index >= count) return {};
  // At a width of 328 with four cells, 320 remain inside the padding, each cell is 80 wide and
  // cell 1 starts at 84.
  const double inner = std::max(0.0, width() - 2 * kTrackPadding);
  const double share = inner / static_cast<double>(count);
  return QRectF(kTrackPadding + share * index, kTrackPadding, share,
                std::max(0.0, height() - 2 * kTrackPadding));
}

double QuillonPeriodSegmented::fillOf(int index) const {
  if (index < 0 || index >= static_cast<int>(_fills.size())) return 0;
  return _fills[static_cast<std::size_t>(index)]->value();
}

int QuillonPeriodSegmented::cellAt(QPointF pos) const {
  for (int i = 0; i < _options.options.size(); ++i) {
    // A point on the border of two cells goes to the left one, since QRectF counts its edges as
    // inside. The padding around the cells gives -1.
    if (cellRect(i).contains(pos)) return i;
  }
  return -1;
}

void QuillonPeriodSegmented::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fg = _options.light ? QColor(Qt::black) : QColor(Qt::white);
  const QColor bg = _options.light ? QColor(Qt::white) : QColor(Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(QuillonTheme::withAlpha(fg, 0.06));
  p.drawRoundedRect(rect(), 14, 14);
  p.setFont(labelStyle().font(this));
  for (int i = 0; i < _options.options.size(); ++i) {
    const QRectF cell = cellRect(i);
    const double fill = fillOf(i);
    if (fill > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(QuillonTheme::withAlpha(fg, fill));
      p.drawRoundedRect(cell, 10, 10);
    }
    // The label moves from faded foreground towards the background colour as the cell fills, so it
    // stays readable on the solid fill.
    p.setPen(lerpColor(QuillonTheme::withAlpha(fg, 0.55), bg, fill));
    p.drawText(cell, Qt::AlignCenter, shortLabel(_options.options.at(i)));
  }
}

void QuillonPeriodSegmented::mousePressEvent(QMouseEvent* event) {
  // A press with another button stores -1, which also drops a left click in progress.
  _pressed = event->button() == Qt::LeftButton ? cellAt(event->position()) : -1;
  event->accept();
}

void QuillonPeriodSegmented::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before any check, so a cancelled click leaves nothing behind for the next release.
  const int pressed = std::exchange(_pressed, -1);
  // The release has to land in the cell that was pressed; dragging to another cell cancels.
  if (event->button() != Qt::LeftButton || pressed < 0 || cellAt(event->position()) != pressed)
    return;
  QuillonHaptics::selectionClick();
  if (_options.onChanged) _options.onChanged(_options.options.at(pressed));
}

}  // namespace tellumo::app

#include "moc_quillon_period_segmented.cpp"
