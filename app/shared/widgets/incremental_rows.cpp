/*
 * Fills a box layout with rows in batches as its scroll bar nears the end of what is built.
 * IncrementalRows builds the first rows in its constructor, then leaves it to ScrollEndWatch to
 * call back for more. Added rows change the scroll range, which schedules another check, so
 * batches follow one another until more than a page is left or the rows run out. With rowsPerBlock
 * above 1, rows go into fixed-height block widgets instead of straight into the column.
 */
#include "shared/widgets/incremental_rows.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace tellumo::app {

namespace {

// A block of rows that takes the height its rows need at its width, worked out when its width
// or rows change. The column sees blocks of known height and no height-for-width.
class IncrementalRowsBlock final : public QWidget {
 public:
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) fit();
    return QWidget::event(event);
  }

 private:
  void fit() {
    const int needed = layout() ? layout()->totalHeightForWidth(width()) : -1;
    // Setting the height causes further layout and resize events; skipping an unchanged height
    // lets that settle.
    if (needed > 0 && (needed != minimumHeight() || needed != maximumHeight())) {
      setFixedHeight(needed);
    }
  }
};

}  // namespace

IncrementalRows::IncrementalRows(QBoxLayout* column, QScrollBar* bar, Options options,
                                 Builder build)
    : QObject(column->parentWidget()),
      _column(column),
      _bar(bar),
      _options(options),
      _build(std::move(build)) {
  buildUpTo(_options.first);
  // Without a scroll bar only the first rows appear by themselves; the rest need calls to
  // buildUpTo.
  if (!_bar) return;
  if (_options.towardStart) {
    // Connected first, so a check sees the view already put back.
    _fromEnd = _bar->maximum() - _bar->value();
    connect(_bar, &QScrollBar::valueChanged, this,
            [this](int value) { _fromEnd = _bar->maximum() - value; });
    // With a maximum of 1000 and a value of 900, _fromEnd is 100; when the maximum grows to 1500
    // the value becomes 1400, so the same rows stay in view.
    connect(_bar, &QScrollBar::rangeChanged, this,
            [this] { _bar->setValue(_bar->maximum() - _fromEnd); });
  }
  _watch = new ScrollEndWatch(
      _column->parentWidget(), _bar, _options.towardStart,
      [this] { return _built < _options.count; },
      [this] { buildUpTo(_built + std::max(_options.batch, 1)); }, this);
  _watch->schedule();
}

void IncrementalRows::buildUpTo(int rows) {
  const int target = std::min(rows, _options.count);
  // Blocks are built whole, so the target can be passed: 20 rows in blocks of 8 builds 24, limited
  // by the count.
  if (_options.rowsPerBlock > 1) {
    while (_built < target) buildBlock();
    return;
  }
  for (; _built < target; ++_built) {
    // Toward the start, each new row takes the same position and pushes the earlier ones down;
    // otherwise it goes after the rows already built.
    const int at = _options.towardStart ? _options.insertAt : _options.insertAt + _built;
    _column->insertWidget(at, _build(_built));
  }
}

void IncrementalRows::buildBlock() {
  // Made inside the column's window: a row moved between two windows walks the focus chain of
  // the window it leaves, every widget of a long list.
  auto* block = new IncrementalRowsBlock();
  block->setParent(_column->parentWidget());
  auto* rows = new QVBoxLayout(block);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(_column->spacing());
  const int end = std::min(_built + _options.rowsPerBlock, _options.count);
  for (; _built < end; ++_built) {
    QWidget* row = _build(_built);
    if (_options.towardStart) {
      rows->insertWidget(0, row);
    } else {
      rows->addWidget(row);
    }
  }
  // The column holds one item per block here, so the position counts blocks, not rows.
  const int at = _options.towardStart ? _options.insertAt : _options.insertAt + _blocks;
  _column->insertWidget(at, block);
  ++_blocks;
}

ScrollEndWatch::ScrollEndWatch(QWidget* column, QScrollBar* bar, bool towardStart,
                               std::function<bool()> waiting, std::function<void()> more,
                               QObject* parent)
    : QObject(parent),
      _column(column),
      _bar(bar),
      _towardStart(towardStart),
      _waiting(std::move(waiting)),
      _more(std::move(more)) {
  if (!_bar) return;
  connect(_bar, &QScrollBar::valueChanged, this, [this] { schedule(); });
  connect(_bar, &QScrollBar::rangeChanged, this, [this] { schedule(); });
}

void ScrollEndWatch::schedule() {
  if (_pending || !_waiting()) return;
  _pending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the check, so range changes caused by the rows it adds can schedule the next
    // one.
    _pending = false;
    check();
  });
}

void ScrollEndWatch::check() {
  if (!_bar || !_column || !_waiting()) return;
  if (_column->window() != _bar->window()) return;
  const int left = _towardStart ? _bar->value() - _bar->minimum() : _bar->maximum() - _bar->value();
  // At most one page may be left: with a maximum of 3000 and a page step of 600, rows are added
  // from value 2400 on.
  if (left > std::max(_bar->pageStep(), 1)) return;
  _more();
}

}  // namespace tellumo::app
