/*
 * Shows one page, or two pages with a draggable divider between them, as a tabs model asks. sync()
 * compares the model with what is on screen, rebuilds only the places that changed and ends in
 * place(), which sets the geometry. The divider moves nothing by itself: its drag distance goes
 * out as a signal with the area's width, and the layout follows once sync() brings a new ratio.
 */
#include "modules/business/pages/main_navigation/desktop_page_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "modules/business/pages/main_navigation/desktop_tabs_model.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

DesktopSplitDivider::DesktopSplitDivider(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("split_divider"));
  setCursor(Qt::SizeHorCursor);
}

QColor DesktopSplitDivider::pillColor() const {
  return QuillonTheme::isLight(this) ? QColor(0, 0, 0, qRound(0.16 * 255))
                                     : QColor(255, 255, 255, qRound(0.18 * 255));
}

void DesktopSplitDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill((width() - 4) / 2.0, (height() - 72) / 2.0, 4, 72);
  QPainterPath path;
  path.addRoundedRect(pill, 2, 2);
  p.fillPath(path, pillColor());
}

void DesktopSplitDivider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _dragging = true;
  // Global coordinates, because the divider itself moves during the drag and a local x would shift
  // with it.
  _lastX = event->globalPosition().x();
  event->accept();
}

void DesktopSplitDivider::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return;
  const double x = event->globalPosition().x();
  // The distance since the last move, not since the press: 600, 605, 603 gives 5 and then -2. A
  // purely vertical move gives 0 and is not sent.
  const double delta = x - _lastX;
  _lastX = x;
  if (delta != 0) emit dragged(delta);
}

void DesktopSplitDivider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _dragging = false;
}

DesktopPageArea::DesktopPageArea(PageBuilder build, QWidget* parent)
    : QWidget(parent), _build(std::move(build)), _divider(new DesktopSplitDivider(this)) {
  setObjectName(QStringLiteral("desktop_page_area"));
  _divider->hide();
  connect(_divider, &DesktopSplitDivider::dragged, this,
          [this](double delta) { emit dividerDragged(delta, width()); });
}

// The builder must return a widget, as the result is used unchecked. show() is needed because a
// child added to a visible parent stays hidden.
QWidget* DesktopPageArea::replace(QPointer<QWidget>& slot, int index) {
  discard(slot);
  QWidget* page = _build(index);
  page->setParent(this);
  slot = page;
  page->show();
  return page;
}

// The slot is emptied and the page hidden at once, so it no longer counts as shown while it waits
// for its deletion.
void DesktopPageArea::discard(QPointer<QWidget>& slot) {
  if (!slot) return;
  QWidget* page = slot;
  slot = nullptr;
  page->hide();
  // Later: the page may be the one whose click asked for the change.
  page->deleteLater();
}

void DesktopPageArea::sync(const DesktopTabsModel& model) {
  if (model.showsSplit()) {
    const int left = model.pageOf(model.splitLeftTab);
    const int right = model.pageOf(model.splitRightTab);
    // A new generation rebuilds both pages, even when their indexes are the same as before.
    const bool fresh = !_split || _generation != model.splitGeneration;
    if (!_split) {
      discard(_single);
      _singleIndex = -1;
    }
    // An empty slot also covers a page that was deleted elsewhere, since the QPointer is null
    // then.
    if (fresh || !_left || left != _leftIndex) replace(_left, left);
    if (fresh || !_right || right != _rightIndex) replace(_right, right);
    _leftIndex = left;
    _rightIndex = right;
    _generation = model.splitGeneration;
    _ratio = model.splitRatio;
    _split = true;
  } else {
    if (_split) {
      discard(_left);
      discard(_right);
      _leftIndex = _rightIndex = -1;
    }
    const int index = DesktopTabsModel::clampPage(model.currentIndex);
    // _split still holds the previous state here, so leaving a split builds the single page anew
    // even if one half showed the same page. It may be updated only after this test.
    if (_split || !_single || index != _singleIndex) replace(_single, index);
    _singleIndex = index;
    _split = false;
  }
  _divider->setVisible(_split);
  place();
}

void DesktopPageArea::resizeEvent(QResizeEvent*) { place(); }

// The ratio divides the width without the divider. At 1012 px, a 12 px divider and ratio 0.5, the
// left page gets 500, the divider starts at 500 and the right page takes 512 to the end.
void DesktopPageArea::place() {
  if (!_split) {
    if (_single) _single->setGeometry(rect());
    return;
  }
  const double divider = DesktopTabsModel::kDividerWidth;
  const double room = std::max(0.0, width() - divider);
  const int leftWidth = int(std::lround(_ratio * room));
  if (_left) _left->setGeometry(0, 0, leftWidth, height());
  _divider->setGeometry(leftWidth, 0, int(divider), height());
  // Pages are created after the divider and would otherwise stack above it.
  _divider->raise();
  const int rightX = leftWidth + int(divider);
  // The right page takes what is left over, so rounding the left width leaves no gap.
  if (_right) _right->setGeometry(rightX, 0, std::max(0, width() - rightX), height());
}

}  // namespace tellumo::app

#include "moc_desktop_page_area.cpp"
