#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

class QTimer;

namespace tellumo::app {

class KeyedMapHost;
class MapController;
class OrdersPage;
class QuillonTextLine;
class TileMapView;

// The driver's position on a map in a sheet, reloaded every 30 s while the sheet is open; one
// reload at a time. No marker stands before a position has arrived.
class BusinessLiveLocationModal final : public QWidget {
  Q_OBJECT

 public:
  using Loader = std::function<QCoro::Task<std::optional<Json>>(QString)>;
  static constexpr int kReloadMs = 30000;
  static constexpr double kZoom = 15;

  BusinessLiveLocationModal(QString orderId, bool dark, Loader loader, QWidget* parent = nullptr);
  ~BusinessLiveLocationModal() override;

  QCoro::Task<void> _load();
  [[nodiscard]] QString _formatLastUpdate() const;

  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] bool hasPosition() const { return _hasFix; }
  [[nodiscard]] LatLng position() const { return {_latitude, _longitude}; }
  [[nodiscard]] int loadsFinished() const { return _loadsFinished; }
  [[nodiscard]] QTimer* reloadTimer() const { return _timer; }
  [[nodiscard]] TileMapView* mapView() const;

  // The loader through the page while it exists.
  static QCoro::Task<std::optional<Json>> loadThrough(QPointer<OrdersPage> page, QString orderId);
  static void setReloadIntervalForTesting(int ms);

 signals:
  void loaded();

 private:
  void refreshHeader();
  void placeMarker();

  QString _orderId;
  bool _dark;
  Loader _loader;
  MapController* _mapController;
  KeyedMapHost* _host;
  QTimer* _timer;
  QuillonTextLine* _status = nullptr;
  QWidget* _dot = nullptr;
  QWidget* _overlay = nullptr;
  double _latitude = 52.520008;
  double _longitude = 13.404954;
  bool _hasFix = false;
  std::optional<QDateTime> _lastUpdate;
  bool _loading = false;
  int _loadsFinished = 0;
};

}  // namespace tellumo::app
