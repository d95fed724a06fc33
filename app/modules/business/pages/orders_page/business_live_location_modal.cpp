/*
 * Shows a driver's position on a map, with a status line, a refresh button and a loading overlay.
 * The constructor builds the widgets, then a post-frame callback runs the first load and starts
 * the repeating timer. Timer, button and callback all go through the same load coroutine, which
 * fetches a record through the injected loader, updates the coordinates, redraws the marker and
 * header, and finally recentres the map. The loading flag both blocks overlapping loads and
 * decides what the header shows, so the header must be refreshed after each change to it.
 */
#include "modules/business/pages/orders_page/business_live_location_modal.h"

#include <QPainter>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorotimer.h>
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/driver_live_rules.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

// Holds the reload interval shared by all sheets; zero or less means kReloadMs. It is read once,
// in the constructor, so a new value affects only sheets built afterwards.
int& liveModalIntervalOverride() {
  static int ms = 0;
  return ms;
}

class LiveModalDot final : public QWidget {
 public:
  LiveModalDot() { setFixedSize(8, 8); }
  void setColor(QColor color) {
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor _color = QColor(0xFF43A047);
};

}  // namespace

BusinessLiveLocationModal::BusinessLiveLocationModal(QString orderId, bool dark, Loader loader,
                                                     QWidget* parent)
    : QWidget(parent),
      _orderId(std::move(orderId)),
      _dark(dark),
      _loader(std::move(loader)),
      _mapController(new MapController(this)),
      _host(new KeyedMapHost()),
      _timer(new QTimer(this)) {
  setObjectName(QStringLiteral("live_location_modal"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = ordersColumn(this, 16, QMargins(24, 24, 24, 24));
  auto* header = new QWidget();
  QHBoxLayout* row = ordersRow(header, 12);
  row->addWidget(
      new OrdersGlyph(QuillonGlyph::Pin, 28, 1.0, dark ? QColor(Qt::white) : QColor(Qt::black)));
  auto* texts = new QWidget();
  QVBoxLayout* titles = ordersColumn(texts, 4);
  titles->addWidget(ordersText(l10n.liveLocation(), 22, 800, 1.0));
  auto* statusRow = new QWidget();
  QHBoxLayout* status = ordersRow(statusRow, 6);
  auto* dot = new LiveModalDot();
  _dot = dot;
  status->addWidget(dot);
  _status = ordersText(QString(), 13, 500, 0.6);
  _status->setObjectName(QStringLiteral("live_status"));
  status->addWidget(_status, 1);
  titles->addWidget(statusRow);
  row->addWidget(texts, 1);
  // The callbacks below hold this guarded pointer rather than a bare this, because they may run
  // after the sheet has been destroyed.
  QPointer self(this);
  auto* refresh = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Refresh},
      [self] {
        if (self) self->_load();
      },
      QuillonIconButtonOptions{.isSecondary = true, .size = 44});
  refresh->setObjectName(QStringLiteral("live_refresh"));
  row->addWidget(refresh);
  column->addWidget(header);

  _host->setObjectName(QStringLiteral("live_map_host"));
  _host->setMinimumHeight(320);
  _host->setController(_mapController);
  const bool highDensity = devicePixelRatioF() > 1.0;
  // No position has been loaded yet, so the map opens at the members' default coordinates. They
  // are copied so that the view builder does not depend on the sheet.
  const double lat = _latitude;
  const double lng = _longitude;
  _host->showView(dark ? QStringLiteral("live_dark") : QStringLiteral("live_light"),
                  [dark, highDensity, lat, lng](QWidget* parent) {
                    auto* map =
                        new TileMapView(MapViewOptions{.initialCentre = LatLng{lat, lng},
                                                       .initialZoom = kZoom,
                                                       .minZoom = 5,
                                                       .maxZoom = 18,
                                                       .gestures = MapGestures(0xFFu),
                                                       .background = QColor(0xEE, 0xEE, 0xEE)},
                                        parent);
                    map->setTileLayer(rasterTileLayer(configuredTileTemplate(dark), highDensity));
                    return map;
                  });
  // Must follow showView, so that the controller is given the view that was just shown.
  _mapController->attach(_host->view());
  column->addWidget(_host, 1);
  // The overlay is a plain child of the host and in no layout; refreshHeader gives it its size.
  _overlay = new QWidget(_host);
  auto* overlayLayout = new QVBoxLayout(_overlay);
  overlayLayout->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignCenter);
  _overlay->hide();

  const int interval = liveModalIntervalOverride();
  _timer->setInterval(interval > 0 ? interval : kReloadMs);
  connect(_timer, &QTimer::timeout, this, [this] { _load(); });
  refreshHeader();
  // The first load waits for a frame, and the timer starts only after that load has begun. With
  // the default interval the second load is therefore due about 30 seconds after the first one
  // started, not after the sheet was built.
  FrameScheduler::addPostFrameCallback([self] {
    if (!self) return;
    self->_load();
    self->_timer->start();
  });
  FrameScheduler::requestFrame();
}

BusinessLiveLocationModal::~BusinessLiveLocationModal() { _timer->stop(); }

void BusinessLiveLocationModal::setReloadIntervalForTesting(int ms) {
  liveModalIntervalOverride() = ms;
}

TileMapView* BusinessLiveLocationModal::mapView() const { return _host->view(); }

// Both parameters are taken by value, so they stay valid while the coroutine is suspended. A page
// that is already gone gives no record, which the load treats like an answer without a position.
QCoro::Task<std::optional<Json>> BusinessLiveLocationModal::loadThrough(QPointer<OrdersPage> page,
                                                                        QString orderId) {
  if (!page) co_return std::nullopt;
  const std::optional<Json> position = co_await page->_loadDriverLiveLocation(orderId);
  co_return position;
}

QString BusinessLiveLocationModal::_formatLastUpdate() const {
  return orders::formatLastUpdate(_lastUpdate, Clock::now());
}

void BusinessLiveLocationModal::refreshHeader() {
  _status->setText(_loading ? QStringLiteral("Updating...") : _formatLastUpdate());
  // The cast holds because _dot is assigned only once, in the constructor, from a LiveModalDot.
  static_cast<LiveModalDot*>(_dot)->setColor(_loading ? QColor(0xFFFF9800) : QColor(0xFF43A047));
  // Copies the host's current size and lifts the overlay above the map view, which is its sibling.
  _overlay->setGeometry(_host->rect());
  _overlay->setVisible(_loading);
  _overlay->raise();
}

void BusinessLiveLocationModal::placeMarker() {
  TileMapView* map = _host->view();
  if (!map) return;
  // Before the first fix the coordinates are only the opening map centre, so a marker there would
  // show a false driver position.
  if (!_hasFix) {
    map->setMarkers({});
    return;
  }
  const bool dark = _dark;
  MapMarker marker;
  marker.key = QStringLiteral("driver");
  marker.position = LatLng{_latitude, _longitude};
  marker.size = QSizeF(50, 50);
  // Stands above the point.
  marker.anchor = QPointF(0.5, 1.0);
  // Draws three concentric circles: in the 50 px box a translucent halo of 50, a solid disc of 50
  // - 2 * 7 = 36 and a centre dot of 12. The theme flag is captured by value, so painting needs
  // nothing from the sheet.
  marker.paint = [dark](QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 26));
    p.drawEllipse(box);
    p.setBrush(dark ? Qt::white : Qt::black);
    p.drawEllipse(box.adjusted(7, 7, -7, -7));
    p.setBrush(dark ? Qt::black : Qt::white);
    p.drawEllipse(QRectF(box.center() - QPointF(6, 6), QSizeF(12, 12)));
  };
  map->setMarkers({marker});
}

QCoro::Task<void> BusinessLiveLocationModal::_load() {
  QPointer self(this);
  // The flag is tested and set before the first suspension, so a timer tick or button press during
  // a running load returns at once instead of queuing another.
  if (_loading) co_return;
  _loading = true;
  refreshHeader();
  const std::optional<Json> record = co_await _loader(_orderId);
  if (!self) co_return;
  // Both coordinates must be readable. Otherwise the earlier position, marker and update time stay
  // as they were, and only the loading state ends.
  const auto lat = record ? orders::degreesOf(record->value("latitude", Json())) : std::nullopt;
  const auto lng = record ? orders::degreesOf(record->value("longitude", Json())) : std::nullopt;
  if (lat && lng) {
    _latitude = *lat;
    _longitude = *lng;
    _hasFix = true;
    std::optional<QDateTime> fix;
    // The first key holding a string decides, even if its text gives no moment; the current time
    // is then used. A missing or non-string updatedAt passes on to timestamp.
    for (const char* key : {"updatedAt", "timestamp"}) {
      const auto it = record->find(key);
      if (it != record->end() && it->is_string()) {
        fix = orders::isoMoment(QString::fromStdString(it->get<std::string>()));
        break;
      }
    }
    _lastUpdate = fix ? fix : std::optional<QDateTime>(Clock::now());
    placeMarker();
  }
  // Cleared before the header refresh and the signal, so the header shows the update time and
  // listeners see the load as finished.
  _loading = false;
  ++_loadsFinished;
  refreshHeader();
  emit loaded();
  // A load that brought no position leaves the map where the user has moved it.
  if (!_hasFix || !(lat && lng)) co_return;
  co_await QCoro::sleepFor(std::chrono::milliseconds(100));
  // The sheet may have closed during the pause. The members are read only now, so a newer load
  // that finished meanwhile supplies the target; the move also returns the zoom to kZoom.
  if (!self) co_return;
  (void)_mapController->move(LatLng{_latitude, _longitude}, kZoom);
}

}  // namespace tellumo::app

#include "moc_business_live_location_modal.cpp"
