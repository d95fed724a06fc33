#include "shared/widgets/incremental_rows.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tellumo::app {

IncrementalRows::IncrementalRows(QBoxLayout* column, QScrollBar* bar, Options options,
                                 Builder build)
    : QObject(column->parentWidget()),
      _column(column),
      _bar(bar),
      _options(options),
      _build(std::move(build)) {
  buildUpTo(_options.first);
  if (!_bar) return;
  // Checked on a later turn: the range changes while the scroll area lays itself out, and rows
  // must not be added inside that.
  connect(_bar, &QScrollBar::valueChanged, this, [this] { scheduleCheck(); });
  connect(_bar, &QScrollBar::rangeChanged, this, [this] { scheduleCheck(); });
  if (_built < _options.count) scheduleCheck();
}

void IncrementalRows::buildUpTo(int rows) {
  const int target = std::min(rows, _options.count);
  for (; _built < target; ++_built) {
    _column->insertWidget(_options.insertAt + _built, _build(_built));
  }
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
  if (_bar->maximum() - _bar->value() > std::max(_bar->pageStep(), 1)) return;
  buildUpTo(_built + std::max(_options.batch, 1));
}

}  // namespace tellumo::app
