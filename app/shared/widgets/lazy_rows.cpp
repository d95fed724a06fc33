/*
 * Shows a long column of equally high rows while creating widgets only for those near the
 * viewport. Scrolling, viewport resizes, and moves, resizes or showing of the column all lead to
 * buildNearViewport, which turns pixel positions into row indices by dividing by the pitch, the
 * row height plus the gap. build creates a missing row and may raise the shared heights, in which
 * case the built rows are placed again. With keep set, release gives back rows far from view, and
 * their slots become null until they are built again.
 */
#include "shared/widgets/lazy_rows.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace tellumo::app {

namespace {

// Resizes of the viewport uncover rows without moving or resizing the column.
class LazyRowsViewportWatch final : public QObject {
 public:
  LazyRowsViewportWatch(LazyRows* rows, QObject* viewport) : QObject(rows), _rows(rows) {
    // As a child of the column, this filter is destroyed with it, and Qt then drops it from the
    // viewport.
    viewport->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) _rows->buildNearViewport();
    return QObject::eventFilter(watched, event);
  }

 private:
  LazyRows* _rows;
};

}  // namespace

LazyRows::LazyRows(QScrollArea* scroll, LazyRowsOptions options, QWidget* parent)
    : QWidget(parent), _scroll(scroll), _options(std::move(options)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _options.count = std::max(0, _options.count);
  _rows.assign(std::size_t(_options.count), nullptr);
  _separators.assign(std::size_t(_options.count), nullptr);
  // The gap starts as the plain spacing and grows once a separator has been measured.
  _gapHeight = _options.spacing;
  if (_scroll) {
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { buildNearViewport(); });
    new LazyRowsViewportWatch(this, _scroll->viewport());
  }
  // These rows also supply the first height, without which the pitch and the size hint have
  // nothing but spacing to go on.
  for (int i = 0; i < std::min(_options.count, _options.eagerRows); ++i) build(i);
}

QWidget* LazyRows::rowAt(int index) const {
  if (index < 0 || index >= _options.count) return nullptr;
  return _rows[std::size_t(index)];
}

QSize LazyRows::sizeHint() const {
  const int n = _options.count;
  // There is one gap fewer than rows: 3 rows of 40 with gaps of 8 give 136. Rows not yet built
  // count at the tallest height seen so far.
  const int height = n == 0 ? 0 : n * _rowHeight + (n - 1) * _gapHeight;
  return {QWidget::sizeHint().width(), height};
}

void LazyRows::buildNearViewport() {
  // A column taken off the screen (about to go) builds nothing more.
  if (!_scroll || !isVisible() || _options.count == 0 || pitch() <= 0) return;
  QWidget* viewport = _scroll->viewport();
  if (!viewport->isAncestorOf(this)) return;
  // Where the viewport lies in this column, widened by the reach on both sides.
  const int shownTop = -mapTo(viewport, QPoint(0, 0)).y();
  const int shown = std::max(viewport->height(), 1);
  const int reach = int(std::max(0.0, _options.reach) * shown);
  const int top = shownTop - reach;
  const int bottom = shownTop + shown + reach;
  if (bottom < 0) return;
  // With a pitch of 50, a viewport of 500, a reach of 1 and shownTop at 2000, the range is 1500 to
  // 3000, which builds rows 30 to 60.
  const int first = std::max(0, top / pitch());
  const int last = std::min(_options.count - 1, bottom / pitch());
  for (int i = first; i <= last; ++i) build(i);
  if (_options.keep <= 0) return;
  // Keeping at least the reach stops rows just built ahead from being released in the same pass.
  const int kept = int(std::max(_options.keep, _options.reach) * shown);
  const int keepFirst = (shownTop - kept) / pitch();
  const int keepLast = (shownTop + shown + kept) / pitch();
  // The set is ordered, so the rows furthest from view sit at its two ends and the loops stop at
  // the first row to keep.
  while (!_builtIndices.empty() && *_builtIndices.begin() < keepFirst) {
    release(*_builtIndices.begin());
  }
  while (!_builtIndices.empty() && *_builtIndices.rbegin() > keepLast) {
    release(*_builtIndices.rbegin());
  }
}

// The measured heights stay as they are, so the other rows do not shift when one is given back.
void LazyRows::release(int index) {
  const auto at = std::size_t(index);
  _builtIndices.erase(index);
  // Later: the row may be the one whose event brought the scroll.
  for (QWidget** widget : {&_rows[at], &_separators[at]}) {
    if (!*widget) continue;
    (*widget)->hide();
    (*widget)->deleteLater();
    *widget = nullptr;
  }
  --_built;
}

void LazyRows::build(int index) {
  const auto at = std::size_t(index);
  if (_rows[at]) return;
  QWidget* row = _options.build(index);
  row->setParent(this);
  _rows[at] = row;
  _builtIndices.insert(index);
  ++_built;
  bool grown = false;
  const int height = row->sizeHint().height();
  if (height > _rowHeight) {
    _rowHeight = height;
    grown = true;
  }
  if (_options.separator && index + 1 < _options.count) {
    QWidget* separator = _options.separator(index);
    separator->setParent(this);
    _separators[at] = separator;
    const int gap = _options.spacing + separator->sizeHint().height();
    if (gap > _gapHeight) {
      _gapHeight = gap;
      grown = true;
    }
  }
  // A new height or gap changes the pitch and with it the position of the built rows, so they are
  // all placed again and the parent layout is told of the new size hint.
  if (grown) {
    for (int i = 0; i < _options.count; ++i) {
      if (_rows[std::size_t(i)]) place(i);
    }
    updateGeometry();
  } else {
    place(index);
  }
  // Qt does not show a child added to a visible parent by itself; before that, the children appear
  // together with the column.
  if (isVisible()) {
    row->show();
    if (_separators[at]) _separators[at]->show();
  }
}

void LazyRows::place(int index) {
  const auto at = std::size_t(index);
  const int top = index * pitch();
  _rows[at]->setGeometry(0, top, width(), _rowHeight);
  if (QWidget* separator = _separators[at]) {
    // With spacing 8 and a separator 1 high, the gap is 9: the separator gets height 1 and starts
    // 4 pixels below the row.
    const int height = _gapHeight - _options.spacing;
    separator->setGeometry(0, top + _rowHeight + _options.spacing / 2, width(), height);
  }
}

void LazyRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (int i = 0; i < _options.count; ++i) {
    if (_rows[std::size_t(i)]) place(i);
  }
  buildNearViewport();
}

void LazyRows::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  buildNearViewport();
}

void LazyRows::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  buildNearViewport();
}

}  // namespace tellumo::app

#include "moc_lazy_rows.cpp"
