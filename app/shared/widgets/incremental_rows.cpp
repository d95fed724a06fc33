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
  for (; _built < target; ++_built) {
    const int at = _options.towardStart ? _options.insertAt : _options.insertAt + _built;
    _column->insertWidget(at, _build(_built));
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
  const int left = _options.towardStart ? _bar->value() - _bar->minimum()
                                        : _bar->maximum() - _bar->value();
  if (left > std::max(_bar->pageStep(), 1)) return;
  buildUpTo(_built + std::max(_options.batch, 1));
}

}  // namespace tellumo::app
