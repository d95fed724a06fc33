/*
 * Draws a tappable pill-shaped chip and lays such chips out in rows that wrap. A chip holds its
 * selected state and two animated values, one for the press and one for the fill, and each change
 * of these repaints it. A tap only runs the callback; the selected look changes when the owner
 * calls setSelected. MapChipWrap uses a single routine both to measure its height and to position
 * its chips.
 */
#include "modules/movexa/pages/movexa_maps_page/map_sheet_chip.h"

#include <QMouseEvent>
#include <QPainter>

#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {
constexpr double kMapChipRadius = 20;
constexpr int kMapChipHeight = 36;
constexpr int kMapChipSidePadding = 16;
constexpr int kMapChipGap = 8;
}  // namespace

// Both animated values are children of the chip and are destroyed with it. The fill starts at its
// final value, so a chip created selected does not blend in.
MapSheetChip::MapSheetChip(QString label, bool selected, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent),
      _label(std::move(label)),
      _selected(selected),
      _onTap(std::move(onTap)),
      _press(new QuillonAnimatedValue(0, 100, QEasingCurve::OutCubic, this)),
      _fill(new QuillonAnimatedValue(selected ? 1 : 0, 150, QEasingCurve::OutCubic, this)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(_press, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  connect(_fill, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void MapSheetChip::setSelected(bool selected) {
  // Owners may call this on every refresh; an unchanged state does not restart the blend.
  if (_selected == selected) return;
  _selected = selected;
  _fill->setTarget(selected ? 1 : 0);
}

QFont MapSheetChip::chipFont() const {
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(QFont::DemiBold);
  return font;
}

// Measures with the same font that paintEvent uses, or the label might not fit. A label 40 px wide
// gives 40 + 2 * 16 = 72 by 36.
QSize MapSheetChip::sizeHint() const {
  const QFontMetrics metrics(chipFont());
  return {metrics.horizontalAdvance(_label) + 2 * kMapChipSidePadding, kMapChipHeight};
}

void MapSheetChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool light = AppSettings::instance().isLightMode(this);
  const QColor foreground = light ? Qt::black : Qt::white;
  const QColor ground = light ? Qt::white : Qt::black;
  // Between blends the chip shows its state as it is.
  const double t = _fill->isRunning() ? _fill->value() : (_selected ? 1.0 : 0.0);
  const double scale = 1 - 0.03 * _press->value();
  // Moving the origin to the centre and back makes the chip shrink about its middle, down to 0.97
  // of its size when fully pressed.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(scale, scale);
  painter.translate(-width() / 2.0, -height() / 2.0);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor muted = QuillonTheme::withAlpha(foreground, 0.08);
  painter.setPen(Qt::NoPen);
  // At t = 0 the chip is a faint tint with a muted label; at t = 1 it is solid foreground with the
  // label in the ground colour. Both blends use the same t.
  painter.setBrush(lerpColor(muted, foreground, t));
  // The radius is capped at half the height: at 36 px the box is 35 high, so 17.5 applies and the
  // ends are full half circles.
  painter.drawRoundedRect(box, std::min(kMapChipRadius, box.height() / 2),
                          std::min(kMapChipRadius, box.height() / 2));
  painter.setFont(chipFont());
  painter.setPen(lerpColor(QuillonTheme::withAlpha(foreground, 0.7), ground, t));
  painter.drawText(box, Qt::AlignCenter, _label);
}

void MapSheetChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _press->setTarget(1);
  event->accept();
}

void MapSheetChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _press->setTarget(0);
  // Releasing outside the chip cancels the tap. The press animation has already been sent back by
  // then, so the chip doesn't stay shrunken.
  if (!rect().contains(event->position().toPoint())) return;
  QuillonHaptics::selectionClick();
  // The action may rebuild the row this chip sits in.
  const auto action = _onTap;
  if (action) action();
}

MapChipWrap::MapChipWrap(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth, and wrapped rows would get no height
  // of their own.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void MapChipWrap::addChip(QWidget* chip) {
  chip->setParent(this);
  _chips << chip;
  // A further chip may start a new row, so the layout has to ask for the height again.
  updateGeometry();
}

// Returns the height needed at `width` and moves the chips only if `apply` is set. With width 200
// and three chips of 72 by 36, the first two sit at x = 0 and 80; the third would end at 232, so
// it goes to y = 36 + 8 = 44 and the result is 80.
int MapChipWrap::place(int width, bool apply) const {
  int x = 0;
  int y = 0;
  int line = 0;
  for (QWidget* chip : _chips) {
    const QSize size = chip->sizeHint();
    // The x > 0 test keeps a chip wider than the whole row from leaving an empty row above it.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += line + kMapChipGap;
      line = 0;
    }
    if (apply) chip->setGeometry(x, y, size.width(), size.height());
    x += size.width() + kMapChipGap;
    line = std::max(line, size.height());
  }
  return y + line;
}

int MapChipWrap::heightForWidth(int width) const { return place(width, false); }

// 300 is only a nominal width for the hint; the real rows follow from the width given in
// resizeEvent.
QSize MapChipWrap::sizeHint() const { return {300, place(300, false)}; }

void MapChipWrap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place(width(), true);
}

}  // namespace tellumo::app

#include "moc_map_sheet_chip.cpp"
