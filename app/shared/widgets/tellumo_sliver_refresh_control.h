#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractScrollArea;
class QWidget;

namespace tellumo::app {

class TellumoLoadingIndicator;

// Pull-to-refresh for a scrolling list: dragging the list down past its top by the trigger
// distance and releasing starts `onRefresh`; the indicator above the content stays until the
// task it returns has completed, then collapses. One refresh at a time.
class TellumoSliverRefreshControl final : public QObject {
  Q_OBJECT

 public:
  using RefreshCallback = std::function<QCoro::Task<void>()>;

  static constexpr int kTriggerDistance = 80;
  static constexpr int kIndicatorExtent = 60;

  TellumoSliverRefreshControl(QAbstractScrollArea* area, RefreshCallback onRefresh);
  ~TellumoSliverRefreshControl() override;

  [[nodiscard]] bool isRefreshing() const { return _refreshing; }
  // How far the list is pulled past its top right now (0 when not pulled).
  [[nodiscard]] int pullDistance() const { return _pull; }
  // The header shown while pulling or refreshing; null when collapsed.
  [[nodiscard]] QWidget* header() const;

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] bool insideViewport(QObject* watched) const;
  void updatePull(int globalY);
  void release();
  void layoutHeader(int extent);
  QCoro::Task<void> runRefresh();

  QPointer<QAbstractScrollArea> _area;
  RefreshCallback _onRefresh;
  QPointer<QWidget> _header;
  QPointer<TellumoLoadingIndicator> _indicator;
  bool _tracking = false;
  bool _refreshing = false;
  int _pressGlobalY = 0;
  int _valueAtPress = 0;
  int _pull = 0;
};

}  // namespace tellumo::app
