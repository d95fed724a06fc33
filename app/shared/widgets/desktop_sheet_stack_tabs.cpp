/*
 * Draws and runs the row of tabs above the sheet panel. The strip turns a list of titles into
 * chips, and a chip reports a tap or a close request, which the strip passes on as that chip's
 * current index; neither changes the selection itself, they wait for the next setTabs(). Chips
 * size themselves from title, weight and close cross, so the setters for these ask the layout for
 * a new size. The strip fixes its height to the chips, adds room for the scroll bar while they
 * overflow, and scrolls the selected chip into view after layout.
 */
#include "shared/widgets/desktop_sheet_stack_tabs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/schedule_after_pointer_update.h"

namespace tellumo::app {

namespace {

constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kTabGlyph = 15;
constexpr int kCross = 12;
constexpr int kGap = 6;
// Limits for the title's width inside a chip. At the limit a plain chip is 12 + 15 + 6 + 176 + 12
// = 221 wide and one with a cross 12 + 15 + 6 + 152 + 6 + 12 + 12 = 215, so the cross does not
// make the longest tabs wider.
constexpr int kMaxTitle = 176;
constexpr int kMaxTitleWithClose = 152;
constexpr double kTabRadius = 10;
constexpr int kFillMs = 180;

QColor alpha(QColor c, double a) { return QuillonTheme::withAlpha(c, a); }

// Two overlapping rounded sheets: the back one offset up and to the right.
void paintStackGlyph(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setPen(QPen(color, 1.3));
  p.setBrush(Qt::NoBrush);
  const double s = box.width();
  const QRectF front(box.left() + 1, box.top() + s * 0.3, s * 0.66, s * 0.62);
  const QRectF back = front.translated(s * 0.22, -s * 0.22);
  // An open outline: it starts at the front sheet's top edge and ends at its right edge, so no
  // line of the back sheet shows through the unfilled front one.
  QPainterPath backPath;
  backPath.moveTo(back.left(), front.top());
  backPath.lineTo(back.left(), back.top() + 2);
  backPath.quadTo(back.topLeft(), QPointF(back.left() + 2, back.top()));
  backPath.lineTo(back.right() - 2, back.top());
  backPath.quadTo(back.topRight(), QPointF(back.right(), back.top() + 2));
  backPath.lineTo(back.right(), back.bottom() - 2);
  backPath.quadTo(back.bottomRight(), QPointF(back.right() - 2, back.bottom()));
  backPath.lineTo(front.right(), back.bottom());
  p.drawPath(backPath);
  p.drawRoundedRect(front, 2, 2);
  p.restore();
}

void paintCross(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
  const QRectF r = box.adjusted(2, 2, -2, -2);
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
  p.restore();
}

}  // namespace

DesktopSheetTabChip::DesktopSheetTabChip(bool dark, QWidget* parent)
    : QWidget(parent), _dark(dark) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  _fill = restingFill();
  _fillAnimation.setDuration(kFillMs);
  _fillAnimation.setEasingCurve(sheet_easing::easeOut());
  connect(&_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _fill = v.value<QColor>();
    update();
  });
}

QColor DesktopSheetTabChip::restingFill() const {
  const QColor base = _dark ? QColor(Qt::white) : QColor(Qt::black);
  return _selected ? QuillonTheme::textColor(this) : alpha(base, 0.04);
}

void DesktopSheetTabChip::animateFill() {
  _fillAnimation.stop();
  // Starts from the colour now on screen rather than the old resting one, so a selection that
  // changes in mid-fade goes on without a jump.
  _fillAnimation.setStartValue(_fill);
  _fillAnimation.setEndValue(restingFill());
  _fillAnimation.start();
}

void DesktopSheetTabChip::setTitle(const QString& title) {
  if (_title == title) return;
  _title = title;
  setToolTip(title);
  updateGeometry();
  update();
}

void DesktopSheetTabChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  animateFill();
  updateGeometry();
}

void DesktopSheetTabChip::setDark(bool dark) {
  if (_dark == dark) return;
  _dark = dark;
  // A theme switch shows at once, not as a fade.
  _fillAnimation.stop();
  _fill = restingFill();
  update();
}

void DesktopSheetTabChip::setClosable(bool closable) {
  if (_closable == closable) return;
  _closable = closable;
  updateGeometry();
  update();
}

QFont DesktopSheetTabChip::titleFont() const {
  QFont f = font();
  f.setWeight(_selected ? QFont::Bold : QFont::Medium);
  // 12.5 pixels: whole-pixel sizes would lose the half, points keep it.
  const double pixels = 12.5 * ThemeContext::textScaleOf(this);
  // At 96 dpi and text scale 1 this is 12.5 * 72 / 96 = 9.375 points. The floor of 1 keeps the
  // division valid.
  f.setPointSizeF(pixels * 72.0 / std::max(1, logicalDpiY()));
  return f;
}

int DesktopSheetTabChip::titleWidth() const {
  // Rounded up: eliding measures the text to the fraction of a pixel.
  const int natural =
      static_cast<int>(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(_title)));
  return std::min(natural, _closable ? kMaxTitleWithClose : kMaxTitle);
}

QSize DesktopSheetTabChip::sizeHint() const {
  int w = kPadH + kTabGlyph + kGap + titleWidth() + kPadH;
  if (_closable) w += kGap + kCross;
  const int h = kPadV + std::max({kTabGlyph, QFontMetrics(titleFont()).height(), kCross}) + kPadV;
  return {w, h};
}

QRect DesktopSheetTabChip::closeRect() const {
  if (!_closable) return {};
  // The cross's box reacts in full, as tall as the chip so it is easy to hit.
  const int x = width() - kPadH - kCross;
  // Reaches from 3 pixels left of the cross to the chip's right edge: in a chip 143 wide the cross
  // starts at 119 and the box covers 116 to 143.
  return {x - 3, 0, kCross + 3 + kPadH, height()};
}

void DesktopSheetTabChip::enterEvent(QEnterEvent*) {
  scheduleAfterPointerUpdate(this, [this] {
    _hovered = true;
    update();
  });
}

void DesktopSheetTabChip::leaveEvent(QEvent*) {
  scheduleAfterPointerUpdate(this, [this] {
    _hovered = false;
    _pressed = false;
    update();
  });
}

void DesktopSheetTabChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  _pressed = true;
  // Where the press began decides what the release may do; without a cross the rectangle is empty,
  // so the press counts as one on the tab.
  _pressOnClose = closeRect().contains(event->pos());
  update();
  event->accept();
}

void DesktopSheetTabChip::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = std::exchange(_pressed, false);
  update();
  event->accept();
  if (!wasPressed || event->button() != Qt::LeftButton || !rect().contains(event->pos())) return;
  // A press on the cross closes only when released there too, so sliding off it cancels. A press
  // elsewhere on the chip counts as a tap even when released over the cross, so a slip can't close
  // a tab.
  if (_pressOnClose && closeRect().contains(event->pos())) {
    emit closeRequested();
  } else if (!_pressOnClose) {
    emit tapped();
  }
}

void DesktopSheetTabChip::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit tapped();
      return;
    case Qt::Key_Delete:
      if (_closable) emit closeRequested();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void DesktopSheetTabChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kTabRadius, kTabRadius);
  p.fillPath(shape, _fill);
  const QColor base = _dark ? QColor(Qt::white) : QColor(Qt::black);
  if (_pressed) {
    p.fillPath(shape, alpha(base, 0.12));
  } else if (_hovered) {
    p.fillPath(shape, alpha(base, 0.07));
  }
  if (hasFocus()) {
    p.setPen(QPen(alpha(base, 0.4), 1));
    p.drawPath(shape);
  }

  const QColor fg = _selected
                        ? QuillonTheme::surfaceColor(this)
                        : (_dark ? alpha(QColor(Qt::white), 0.70) : alpha(QColor(Qt::black), 0.54));
  const double cy = height() / 2.0;
  paintStackGlyph(p, QRectF(kPadH, cy - kTabGlyph / 2.0, kTabGlyph, kTabGlyph), fg);

  const QFont font = titleFont();
  p.setFont(font);
  p.setPen(fg);
  const int tx = kPadH + kTabGlyph + kGap;
  const int tw = titleWidth();
  const QString shown = QFontMetrics(font).elidedText(_title, Qt::ElideRight, tw);
  p.drawText(QRect(tx, 0, tw, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);

  if (_closable) {
    // Placed after the title, while closeRect() measures from the right edge; the two agree when
    // the chip has its hinted width. With an 80-pixel title that is 33 + 80 + 6 = 119 from the
    // left and 143 - 12 - 12 = 119 from the right.
    paintCross(p, QRectF(tx + tw + kGap, cy - kCross / 2.0, kCross, kCross), fg);
  }
}

DesktopSheetTabStrip::DesktopSheetTabStrip(bool dark, QWidget* parent)
    : QScrollArea(parent), _dark(dark) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  _row = new QWidget();
  _row->setAutoFillBackground(false);
  auto* layout = new QHBoxLayout(_row);
  layout->setContentsMargins(14, 8, 14, 8);
  layout->setSpacing(kGap);
  layout->addStretch(1);
  setWidget(_row);
  // The kit's thin bar, with room of its own below the chips while they overflow.
  applyQuillonScrollBars(this);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int min, int max) { fitHeight(max > min); });
}

void DesktopSheetTabStrip::fitHeight(bool scrolling) {
  // The 16 is the row's top and bottom margin of 8 each, so a chip 32 tall gives 48. The first
  // chip stands for the whole row; without chips this part is zero.
  const int chips = _chips.isEmpty() ? 0 : _chips.first()->sizeHint().height() + 16;
  setFixedHeight(chips + (scrolling ? horizontalScrollBar()->sizeHint().height() : 0));
}

void DesktopSheetTabStrip::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  keepSelectedVisible();
}

// The queued call runs from the event loop and is dropped if the strip is deleted first. Inside it
// the row's minimum width is set before scrolling, or the selected chip could lie beyond the
// scroll range.
void DesktopSheetTabStrip::keepSelectedVisible() {
  // Once the row has laid out the chips it was given: a new chip has no place before that.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The row never squeezes its chips below their width: the strip scrolls instead (the
        // scroll area does not hear of its widget's new minimum on its own).
        _row->layout()->activate();
        _row->setMinimumWidth(_row->layout()->minimumSize().width());
        for (DesktopSheetTabChip* chip : _chips) {
          if (chip->isSelected()) ensureWidgetVisible(chip, 14, 0);
        }
      },
      Qt::QueuedConnection);
}

void DesktopSheetTabStrip::setDark(bool dark) {
  _dark = dark;
  for (DesktopSheetTabChip* chip : _chips) chip->setDark(dark);
}

void DesktopSheetTabStrip::setTabs(const QList<Tab>& tabs, int selected) {
  auto* layout = static_cast<QHBoxLayout*>(_row->layout());
  // Chips stand for positions, not for particular tabs: when the first of three tabs closes, the
  // last chip goes and the other two take over the remaining titles.
  while (_chips.size() > tabs.size()) {
    auto* chip = _chips.takeLast();
    layout->removeWidget(chip);
    chip->hide();
    // Deferred, because a click on this chip's cross can lead here while its own mouse handler is
    // still running.
    chip->deleteLater();
  }
  while (_chips.size() < tabs.size()) {
    auto* chip = new DesktopSheetTabChip(_dark, _row);
    // Chips are found by position at the time of the tap: the list may have changed since.
    connect(chip, &DesktopSheetTabChip::tapped, this, [this, chip] {
      if (const int i = _chips.indexOf(chip); i >= 0) emit selectRequested(i);
    });
    connect(chip, &DesktopSheetTabChip::closeRequested, this, [this, chip] {
      if (const int i = _chips.indexOf(chip); i >= 0) emit closeRequested(i);
    });
    // The number of chips is also the position just before the trailing stretch, which keeps the
    // row packed to the left.
    layout->insertWidget(static_cast<int>(_chips.size()), chip);
    _chips.append(chip);
  }
  for (int i = 0; i < tabs.size(); ++i) {
    _chips[i]->setTitle(tabs[i].title);
    _chips[i]->setClosable(tabs[i].closable);
    _chips[i]->setSelected(i == selected);
  }
  // rangeChanged stays silent while the scroll range is the same, yet the first chip raises the
  // height from zero, so the height is set here as well.
  fitHeight(horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum());
  keepSelectedVisible();
}

}  // namespace tellumo::app

#include "moc_desktop_sheet_stack_tabs.cpp"
