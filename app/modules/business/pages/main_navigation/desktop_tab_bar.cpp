/*
 * Draws the row of desktop tabs with the split badge and the "+" button, and turns clicks and
 * drags into signals. The bar holds no tab data: sync() matches the number of chips to the model
 * and gives each chip its look by position. _chips, _taps and the cells of the row layout share
 * one index, so they must grow and shrink together. A long press runs beginDrag, moveDrag and
 * endDrag, which share the dragged position, the drop target and the floating image; a drop on
 * another tab asks for a split.
 */
#include "modules/business/pages/main_navigation/desktop_tab_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "modules/business/pages/main_navigation/desktop_tabs_model.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr double kTabChipRadius = 12;
constexpr int kTabChipPadH = 12;
constexpr int kTabChipPadV = 7;
constexpr int kTabChipIcon = 14;
constexpr int kTabChipGap = 8;
constexpr int kTabChipCross = 12;
// The right margin of each cell, so it follows the last chip too; fitRow() counts it once per
// chip.
constexpr int kTabChipSpacing = 10;

QColor tabForeground(const QWidget* w) { return QuillonTheme::textColor(w); }

// The cross of a chip: it takes its own clicks, so a click on it never opens the tab.
class DesktopTabCloseButton final : public QWidget {
 public:
  explicit DesktopTabCloseButton(DesktopTabChip* chip) : QWidget(chip), _chip(chip) {
    setObjectName(QStringLiteral("tab_close"));
    // Leaves 3 px around the cross on each side as extra room for the click; the chip's
    // resizeEvent makes up for these 3 px.
    setFixedSize(kTabChipCross + 6, kTabChipCross + 6);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF box((width() - kTabChipCross) / 2.0, (height() - kTabChipCross) / 2.0,
                     kTabChipCross, kTabChipCross);
    // Takes the final ink, not the blended one, so the cross changes colour at once while the chip
    // fades.
    paintQuillonGlyph(p, QuillonGlyph::Close, box, _chip->targetInk(), 2.4);
  }
  // Accepted, because an ignored mouse event goes on to the parent, which is the chip.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // A release outside the button cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      emit _chip->closeRequested();
    }
  }
  // Two quick clicks on the cross must not reach the chip as a double click, which opens the tab's
  // actions.
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  DesktopTabChip* _chip;
};

// A scroll area as wide as its row, so "+" sits right after the last tab until the tabs fill
// the bar; then the row scrolls.
class DesktopTabScroll final : public QScrollArea {
 public:
  explicit DesktopTabScroll(QWidget* parent) : QScrollArea(parent) {}
  // The bar sets the row's width as the maximum: that is the width the area asks for.
  [[nodiscard]] QSize sizeHint() const override { return {maximumWidth(), maximumHeight()}; }
  // A minimum width of 0 lets the layout squeeze the area below the row's width. The height comes
  // from the row, or is 0 before the row is set.
  [[nodiscard]] QSize minimumSizeHint() const override {
    return {0, widget() ? widget()->sizeHint().height() : 0};
  }
};

// "Split" in bold 12 px on a rounded ground of the foreground at 8 %; the text is the same in
// every language.
class DesktopSplitBadge final : public QWidget {
 public:
  explicit DesktopSplitBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("split_badge"));
  }
  [[nodiscard]] static QString text() { return QStringLiteral("Split"); }
  // The text is centred, so this leaves 10 px on its left and right and 5 px above and below.
  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics metrics(font12());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = QuillonTheme::textColor(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, QuillonTheme::withAlpha(fg, 0.08));
    p.setFont(font12());
    p.setPen(fg);
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  // Used for both measuring and painting, so the size hint always fits the drawn text.
  [[nodiscard]] QFont font12() const {
    return QuillonTextStyle{12, 700, std::nullopt, {}}.font(this);
  }
};

}  // namespace

// --- Chip ---------------------------------------------------------------------------------

DesktopTabChip::DesktopTabChip(QWidget* parent)
    : QWidget(parent),
      _close(new DesktopTabCloseButton(this)),
      _blend(new QuillonAnimatedValue(1, kLookMs, QEasingCurve::OutQuad, this)) {
  setObjectName(QStringLiteral("desktop_tab_chip"));
  setCursor(Qt::PointingHandCursor);
  _close->hide();
  connect(_blend, &QuillonAnimatedValue::changed, this, [this] {
    update();
    _close->update();
  });
  // Both ends of the blend start equal, so a new chip appears in its colours without a fade.
  _toFill = _fromFill = targetFill();
  _toInk = _fromInk = targetInk();
}

// The old look is compared before it is replaced. The active state counts as a size change because
// the active label is bolder and so may be wider. A new glyph alone only needs a repaint.
void DesktopTabChip::setLook(const Look& look) {
  const bool sizeChanged =
      look.label != _look.label || look.closable != _look.closable || look.active != _look.active;
  const bool colourChanged = look.active != _look.active;
  _look = look;
  _close->setVisible(look.closable);
  if (sizeChanged) updateGeometry();
  // Has to come after _look is assigned, since the target colours are read from it.
  if (colourChanged) retarget();
  update();
}

void DesktopTabChip::setDropHighlight(bool on) {
  // Without this check a repeated call would restart the fade.
  if (_drop == on) return;
  _drop = on;
  retarget();
}

void DesktopTabChip::setDragging(bool on) {
  if (_dragging == on) return;
  _dragging = on;
  update();
}

// The drop highlight wins over the active look, so an active chip under a dragged tab loses its
// solid fill for that time.
QColor DesktopTabChip::targetFill() const {
  const QColor fg = tabForeground(this);
  if (_drop) return QuillonTheme::withAlpha(fg, 0.18);
  if (_look.active) return fg;
  return QuillonTheme::withAlpha(fg, 0.05);
}

// The surface colour is readable only on the solid fill of an active chip. Under the drop
// highlight that fill is gone, so the ink goes back to the foreground.
QColor DesktopTabChip::targetInk() const {
  if (_look.active && !_drop) return QuillonTheme::surfaceColor(this);
  return QuillonTheme::withAlpha(tabForeground(this), 0.75);
}

void DesktopTabChip::retarget() {
  const double t = _blend->value();
  _fromFill = lerpColor(_fromFill, _toFill, t);
  _fromInk = lerpColor(_fromInk, _toInk, t);
  _toFill = targetFill();
  _toInk = targetInk();
  _blend->setValue(0);
  _blend->setTarget(1);
}

QFont DesktopTabChip::labelFont() const {
  const QuillonTextStyle style{13, _look.active ? 700 : 500, std::nullopt, {}};
  return style.font(this);
}

// A closable chip with a 50 px label is 12 + 14 + 8 + 50 + 12 = 96, plus 8 + 12 for the cross, so
// 116 px wide. With a font height of 16 it is 14 + 18 = 32 px high.
QSize DesktopTabChip::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  int w = kTabChipPadH + kTabChipIcon + kTabChipGap + metrics.horizontalAdvance(_look.label) +
          kTabChipPadH;
  if (_look.closable) w += kTabChipGap + kTabChipCross;
  const int h = kTabChipPadV * 2 + std::max(kTabChipIcon + 4, metrics.height());
  return {w, h};
}

void DesktopTabChip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The label is measured in the font the chip inherits; it changes when the shell moves into
  // its window or the text size changes.
  if (event->type() == QEvent::FontChange) updateGeometry();
  if (event->type() != QEvent::PaletteChange) return;
  // A theme switch shows at once, not as a fade.
  _fromFill = _toFill = targetFill();
  // Equal ends and a finished blend drop any fade still running, so no colour of the old theme is
  // mixed in.
  _fromInk = _toInk = targetInk();
  _blend->setValue(1);
  update();
  _close->update();
}

void DesktopTabChip::resizeEvent(QResizeEvent*) {
  // The extra 3 is the button's margin around the cross. In a chip 116 px wide the button starts
  // at 89 and the cross covers 92 to 104, which leaves the 12 px padding on the right.
  _close->move(width() - kTabChipPadH - kTabChipCross - 3, (height() - _close->height()) / 2);
}

// The colours are parameters because the drag image uses the active ones whatever the chip's
// state. The cross is left out, as the close button paints it on screen.
void DesktopTabChip::paintChip(QPainter& p, const QColor& fill, const QColor& ink) const {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kTabChipRadius, kTabChipRadius);
  p.fillPath(shape, fill);
  const double cy = height() / 2.0;
  const QRectF icon(kTabChipPadH, cy - kTabChipIcon / 2.0, kTabChipIcon, kTabChipIcon);
  paintQuillonGlyph(p, _look.glyph, icon, ink, 2.0);
  const QFont font = labelFont();
  p.setFont(font);
  p.setPen(ink);
  // These edges repeat the sums of sizeHint(); change both together or labels get cut or leave a
  // gap.
  const int left = kTabChipPadH + kTabChipIcon + kTabChipGap;
  int right = width() - kTabChipPadH;
  if (_look.closable) right -= kTabChipGap + kTabChipCross;
  // Cut only when the chip is narrower than its label: the eliding measure can come out a pixel
  // wider than the advance the chip was sized by.
  const QFontMetrics metrics(font);
  const QString shown = metrics.horizontalAdvance(_look.label) <= right - left
                            ? _look.label
                            : metrics.elidedText(_look.label, Qt::ElideRight, right - left);
  p.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void DesktopTabChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (_dragging) p.setOpacity(0.45);
  const double t = _blend->value();
  paintChip(p, lerpColor(_fromFill, _toFill, t), lerpColor(_fromInk, _toInk, t));
}

// Painted at the screen's pixel ratio to stay sharp: at ratio 2 a chip of 100 by 32 gives an image
// of 200 by 64 pixels, still drawn in the chip's own coordinates.
QPixmap DesktopTabChip::activeImage() const {
  const qreal dpr = devicePixelRatioF();
  QPixmap image(size() * dpr);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  Look look = _look;
  paintChip(p, tabForeground(this), QuillonTheme::surfaceColor(this));
  if (look.closable) {
    // paintChip() draws no cross and the close button is not part of this image, so it is drawn
    // here at the place it has on screen.
    const QRectF box(width() - kTabChipPadH - kTabChipCross, height() / 2.0 - kTabChipCross / 2.0,
                     kTabChipCross, kTabChipCross);
    paintQuillonGlyph(p, QuillonGlyph::Close, box, QuillonTheme::surfaceColor(this), 2.4);
  }
  return image;
}

// --- Bar ----------------------------------------------------------------------------------

DesktopTabBar::DesktopTabBar(QWidget* parent)
    : QWidget(parent), _scroll(new DesktopTabScroll(this)), _row(new QWidget()) {
  setObjectName(QStringLiteral("desktop_tab_bar"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // The row is stretched to the viewport but not below its minimum width. fitRow() sets that
  // minimum, and a narrower viewport then scrolls.
  _scroll->setWidgetResizable(true);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  _rowLayout = new QHBoxLayout(_row);
  _rowLayout->setContentsMargins(0, 0, 0, 0);
  _rowLayout->setSpacing(0);
  // The scroll area takes ownership of the row, which was created without a parent.
  _scroll->setWidget(_row);
  _row->setAutoFillBackground(false);

  _badge = new DesktopSplitBadge(this);
  _badge->hide();

  _add = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Plus}, [this] { emit addRequested(); },
      QuillonIconButtonOptions{.isSecondary = true, .size = 38}, this);
  _add->setObjectName(QStringLiteral("tab_add"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 10, 12, 10);
  layout->setSpacing(0);
  // No stretch of its own: the trailing stretch takes the spare room, so the area keeps the
  // row's width and gives way only when the bar is too narrow for every tab.
  layout->addWidget(_scroll);
  layout->addSpacing(2);
  layout->addWidget(_badge);
  layout->addSpacing(8);
  layout->addWidget(_add);
  layout->addStretch(1);
}

// The handlers keep the chip and look up its position when they fire. A chip already taken off the
// list but not yet deleted gets -1 and sends nothing.
void DesktopTabBar::addChip() {
  auto* chip = new DesktopTabChip();
  QuillonTapOptions options;
  options.borderRadius = kTabChipRadius;
  options.onTap = [this, chip] {
    if (const int i = positionOf(chip); i >= 0) emit openRequested(i);
  };
  // Shared by the double tap and the secondary button. The tab is opened first, then its actions
  // are asked for at the same position.
  auto actions = [this, chip] {
    if (const int i = positionOf(chip); i >= 0) {
      emit openRequested(i);
      emit actionsRequested(i);
    }
  };
  options.gestures.onDoubleTap = actions;
  options.gestures.onSecondaryTapDown = [actions](QPointF) { actions(); };
  auto* tap = new QuillonTap(chip, std::move(options));
  tap->setObjectName(QStringLiteral("tab_tap"));
  // Set once the tap exists: the drag needs the tap's coordinates.
  QuillonTapOptions withDrag = tap->options();
  withDrag.gestures.onLongPressStart = [this, chip](QPointF at) {
    if (const int i = positionOf(chip); i >= 0) beginDrag(i, at);
  };
  // The point is local to this tap, while the drag is tested against the other tabs and moves an
  // image in the window, so it is passed on in global coordinates.
  withDrag.gestures.onLongPressMoveUpdate = [this, tap](QPointF, QPointF at) {
    moveDrag(tap->mapToGlobal(at.toPoint()));
  };
  withDrag.gestures.onLongPressEnd = [this, tap](QPointF at) {
    endDrag(tap->mapToGlobal(at.toPoint()));
  };
  tap->setOptions(std::move(withDrag));
  connect(chip, &DesktopTabChip::closeRequested, this, [this, chip] {
    if (const int i = positionOf(chip); i >= 0) emit closeRequested(i);
  });
  // The cell carries the spacing as its right margin, so removing a cell removes its spacing with
  // it.
  auto* cell = new QWidget();
  auto* cellLayout = new QHBoxLayout(cell);
  cellLayout->setContentsMargins(0, 0, kTabChipSpacing, 0);
  cellLayout->addWidget(tap);
  _rowLayout->addWidget(cell);
  // Shown now, not on the next turn of the event loop: the row's width counts it at once.
  cell->show();
  _chips.append(chip);
  _taps.append(tap);
}

int DesktopTabBar::positionOf(const QObject* chip) const {
  for (int i = 0; i < _chips.size(); ++i) {
    if (_chips[i] == chip) return i;
  }
  return -1;
}

void DesktopTabBar::sync(const DesktopTabsModel& model, const std::function<QString(int)>& labelOf,
                         const std::function<QuillonGlyph(int)>& glyphOf) {
  while (_chips.size() < model.tabs.size()) addChip();
  // Surplus chips go from the end, whichever tab was closed: of A, B and C without B, the third
  // chip goes and the second takes the look of C.
  while (_chips.size() > model.tabs.size()) {
    _chips.takeLast();
    _taps.takeLast();
    // The row layout holds one cell per chip and nothing else, so its last item belongs to the
    // chip just removed.
    QLayoutItem* item = _rowLayout->takeAt(_rowLayout->count() - 1);
    if (QWidget* cell = item->widget()) {
      cell->hide();
      // Deleted later, because the chip's own click may have caused this change and still be
      // running. Deleting the layout item below does not delete its widget.
      cell->deleteLater();
    }
    delete item;
  }
  // The last remaining tab shows no cross.
  const bool closable = model.tabs.size() > 1;
  for (int i = 0; i < _chips.size(); ++i) {
    const int page = model.pageOf(i);
    DesktopTabChip::Look look;
    look.label = labelOf(page);
    look.splitMember = model.isSplitMember(i);
    look.glyph = look.splitMember ? QuillonGlyph::SplitColumnsFilled : glyphOf(page);
    look.active = i == model.activeTab;
    look.closable = closable;
    _chips[i]->setLook(look);
  }
  _badge->setVisible(model.split);
  _badge->update();
  // Has to run before the scrolling below, which depends on the row's new width.
  fitRow();
  if (model.isValidTab(model.activeTab)) {
    _scroll->ensureWidgetVisible(_taps[model.activeTab], 16, 0);
  }
}

void DesktopTabBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The chips got the new font first; the row follows their new widths.
  if (event->type() == QEvent::FontChange) fitRow();
}

void DesktopTabBar::fitRow() {
  // As wide as its tabs, so "+" follows the last one; narrower only when the bar runs out of
  // room, and then the row scrolls.
  int rowWidth = 0;
  int rowHeight = 0;
  for (DesktopTabChip* chip : _chips) {
    const QSize hint = chip->sizeHint();
    // Chips of 100 and 80 px make a row of 110 + 90 = 200 px. Without chips both sums stay 0.
    rowWidth += hint.width() + kTabChipSpacing;
    rowHeight = std::max(rowHeight, hint.height());
  }
  // The area's sizeHint() returns this maximum, so it is the width the area asks for as well as
  // its limit.
  _scroll->setMaximumWidth(rowWidth);
  _scroll->setFixedHeight(rowHeight);
  // Keeps the chips at full width when the area is squeezed; without it they would shrink instead
  // of scrolling.
  _row->setMinimumWidth(rowWidth);
  _scroll->updateGeometry();
}

// The dragged tab is skipped, so the pointer over its own place finds nothing. The gaps between
// tabs belong to no tap and give -1 too.
int DesktopTabBar::chipAt(const QPoint& globalPos) const {
  for (int i = 0; i < _chips.size(); ++i) {
    if (i == _dragged) continue;
    const QuillonTap* tap = _taps[i];
    if (tap->isVisible() && tap->rect().contains(tap->mapFromGlobal(globalPos))) return i;
  }
  return -1;
}

void DesktopTabBar::beginDrag(int position, QPointF grabPoint) {
  _dragged = position;
  _dropTarget = -1;
  DesktopTabChip* chip = _chips[position];
  chip->setDragging(true);
  // Where the tab was grabbed; moveDrag() subtracts it so the image keeps the same spot under the
  // pointer.
  _grab = grabPoint.toPoint();
  // The image belongs to the window, not to the bar, so it can be dragged beyond the bar's edges.
  QWidget* top = window();
  auto* ghost = new QLabel(top);
  ghost->setObjectName(QStringLiteral("tab_drag_image"));
  // The image lies under the pointer and would otherwise catch the mouse events of the drag.
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  ghost->setPixmap(chip->activeImage());
  ghost->resize(chip->size());
  _ghost = ghost;
  _ghost->move(top->mapFromGlobal(_taps[position]->mapToGlobal(QPoint(0, 0))));
  _ghost->show();
  _ghost->raise();
}

void DesktopTabBar::moveDrag(const QPoint& globalPos) {
  if (_dragged < 0) return;
  // With the pointer at (500, 40) and a grab point of (30, 10), the image's corner goes to (470,
  // 30) on the screen, then into the window's coordinates.
  if (_ghost) _ghost->move(_ghost->parentWidget()->mapFromGlobal(globalPos - _grab));
  const int target = chipAt(globalPos);
  if (target == _dropTarget) return;
  // The range is checked because a sync() during the drag can have removed that chip.
  if (_dropTarget >= 0 && _dropTarget < _chips.size()) _chips[_dropTarget]->setDropHighlight(false);
  _dropTarget = target;
  if (target >= 0) _chips[target]->setDropHighlight(true);
}

void DesktopTabBar::endDrag(const QPoint& globalPos) {
  if (_dragged < 0) return;
  // Cleared first, which ends the drag for later moves. chipAt() no longer skips the dragged tab
  // from here on, so the comparison with `dragged` at the end is needed.
  const int dragged = std::exchange(_dragged, -1);
  // The release point decides, not the tab highlighted last.
  const int target = chipAt(globalPos);
  if (_dropTarget >= 0 && _dropTarget < _chips.size()) _chips[_dropTarget]->setDropHighlight(false);
  _dropTarget = -1;
  if (dragged < _chips.size()) _chips[dragged]->setDragging(false);
  if (_ghost) {
    _ghost->hide();
    _ghost->deleteLater();
  }
  // A tab never accepts itself; a drop beside every tab does nothing.
  if (target >= 0 && target != dragged) emit splitRequested(dragged, target);
}

}  // namespace tellumo::app

#include "moc_desktop_tab_bar.cpp"
