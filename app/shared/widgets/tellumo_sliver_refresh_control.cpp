/*
 * Watches the mouse events of the whole application and turns a left-button drag that starts in
 * the list into a pull distance. The pull sizes a header laid over the top of the viewport, and
 * the release decides between collapsing it and running the refresh coroutine. While a refresh
 * runs, drags are still measured but leave the header alone.
 */
#include "shared/widgets/tellumo_sliver_refresh_control.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

TellumoSliverRefreshControl::TellumoSliverRefreshControl(QAbstractScrollArea* area,
                                                         RefreshCallback onRefresh)
    : QObject(area), _area(area), _onRefresh(std::move(onRefresh)) {
  auto* header = new QWidget(area);
  header->setObjectName(QStringLiteral("refresh_header"));
  header->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  _indicator = new TellumoLoadingIndicator(20, header);
  layout->addWidget(_indicator, 0, Qt::AlignCenter);
  header->hide();
  _header = header;
  // Application-wide: presses land on the list's rows, not on the viewport itself.
  qApp->installEventFilter(this);
}

TellumoSliverRefreshControl::~TellumoSliverRefreshControl() {
  if (qApp) qApp->removeEventFilter(this);
}

QWidget* TellumoSliverRefreshControl::header() const {
  return _header && _header->isVisibleTo(_area) ? _header.data() : nullptr;
}

bool TellumoSliverRefreshControl::insideViewport(QObject* watched) const {
  if (!_area || !watched->isWidgetType()) return false;
  const QWidget* viewport = _area->viewport();
  // A press arrives at the innermost widget, so its parents are searched for the viewport, no
  // further than its window.
  for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
    if (w == viewport) return true;
    if (w->isWindow()) break;
  }
  return false;
}

bool TellumoSliverRefreshControl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !insideViewport(watched)) break;
      _tracking = true;
      // Global coordinates stay comparable when moves arrive at different widgets or the rows
      // scroll under the pointer.
      _pressGlobalY = qRound(mouse->globalPosition().y());
      const QScrollBar* bar = _area->verticalScrollBar();
      _valueAtPress = bar->value() - bar->minimum();
      _pull = 0;
      break;
    }
    case QEvent::MouseMove:
      if (_tracking) updatePull(qRound(static_cast<QMouseEvent*>(event)->globalPosition().y()));
      break;
    case QEvent::MouseButtonRelease:
      // Only the user's own release: drag scrolling cancels the press on the row with a made-up
      // release while the pull goes on.
      if (_tracking && event->spontaneous() &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        release();
      }
      break;
    default:
      break;
  }
  // Events are only observed; the list still gets them all.
  return false;
}

void TellumoSliverRefreshControl::updatePull(int globalY) {
  // The part of the drag beyond what scrolling back to the top took up.
  const int dragged = globalY - _pressGlobalY;
  // With the list scrolled 50 px down at the press, a drag of 120 gives a pull of 70. An upward
  // drag gives 0. The header stops growing at 60, while the pull counts on towards the trigger at
  // 80.
  _pull = std::max(0, dragged - _valueAtPress);
  if (!_refreshing) layoutHeader(std::min(_pull, kIndicatorExtent));
}

void TellumoSliverRefreshControl::release() {
  _tracking = false;
  const bool trigger = _pull >= kTriggerDistance;
  _pull = 0;
  // The running refresh holds the header open and collapses it itself when done.
  if (_refreshing) return;
  if (trigger && _onRefresh) {
    runRefresh();
  } else {
    layoutHeader(0);
  }
}

void TellumoSliverRefreshControl::layoutHeader(int extent) {
  if (!_header || !_area) return;
  if (extent <= 0) {
    _header->hide();
    return;
  }
  // The viewport's geometry is in the area's coordinates, which are also the header's, since both
  // are children of the area.
  const QRect viewport = _area->viewport()->geometry();
  _header->setGeometry(viewport.x(), viewport.y(), viewport.width(), extent);
  _header->show();
  _header->raise();
}

QCoro::Task<void> TellumoSliverRefreshControl::runRefresh() {
  // The control can be destroyed while the callback's task is awaited. This pointer lives in the
  // coroutine and is checked before any member is touched again.
  QPointer self(this);
  _refreshing = true;
  layoutHeader(kIndicatorExtent);
  emit refreshStarted();
  co_await _onRefresh();
  if (!self) co_return;
  _refreshing = false;
  layoutHeader(0);
  emit refreshFinished();
}

}  // namespace tellumo::app

#include "moc_tellumo_sliver_refresh_control.cpp"
