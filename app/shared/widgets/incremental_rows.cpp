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
  if (!_bar) return;
  if (_options.towardStart) {
    // Connected first, so a check sees the view already put back.
    _fromEnd = _bar->maximum() - _bar->value();
    connect(_bar, &QScrollBar::valueChanged, this,
            [this](int value) { _fromEnd = _bar->maximum() - value; });
    connect(_bar, &QScrollBar::rangeChanged, this,
            [this] { _bar->setValue(_bar->maximum() - _fromEnd); });
  }
  // Checked on a later turn: the range changes while the scroll area lays itself out, and rows
  // must not be added inside that.
  connect(_bar, &QScrollBar::valueChanged, this, [this] { scheduleCheck(); });
  connect(_bar, &QScrollBar::rangeChanged, this, [this] { scheduleCheck(); });
  if (_built < _options.count) scheduleCheck();
}

void IncrementalRows::buildUpTo(int rows) {
  const int target = std::min(rows, _options.count);
  if (_options.rowsPerBlock > 1) {
    while (_built < target) buildBlock();
    return;
  }
  for (; _built < target; ++_built) {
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
  const int at = _options.towardStart ? _options.insertAt : _options.insertAt + _blocks;
  _column->insertWidget(at, block);
  ++_blocks;
}

void IncrementalRows::scheduleCheck() {
  if (_checkPending || _built >= _options.count) return;
  _checkPending = true;
  QTimer::singleShot(0, this, [this] {
    _checkPending = false;
    check();
  });
}

void IncrementalRows::check() {
  if (!_bar || _built >= _options.count) return;
  // A column taken out of its scroll area (and waiting for deletion) grows no further.
  const QWidget* host = _column->parentWidget();
  if (!host || host->window() != _bar->window()) return;
  const int left = _options.towardStart ? _bar->value() - _bar->minimum()
                                        : _bar->maximum() - _bar->value();
  if (left > std::max(_bar->pageStep(), 1)) return;
  buildUpTo(_built + std::max(_options.batch, 1));
}

}  // namespace tellumo::app
