// The Map tab's loads: open orders, the driver's acceptances, active auctions, vehicles, the
// products' pickup positions, the payout-account check, the position and the radius settings.
#include <QPointer>
#include <QTimer>

#include <limits>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "shared/platform/geolocation_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/map_controller.h"

namespace tellumo::app {

namespace {

// These two are variables so that setTimingForTesting can change them. They are shared by every
// page in the process.
int gMapsRefreshMs = 30000;
int gMapsProductPauseMs = 200;
constexpr int kMapsProductTimeoutMs = 10000;
constexpr int kMapsPositionTimeLimitMs = 15000;

// The HTTP status when the server replied, otherwise the error text of the request.
QString mapsStatusLine(const ApiResponse& reply) {
  return reply.answered() ? QString::number(reply.status) : reply.error;
}

// A blank value counts as missing, which lets callers go on to their next key. The value itself is
// returned untrimmed.
std::optional<QString> mapsPreference(const char* key) {
  const std::optional<QString> value =
      PreferenceStore::instance().getString(QString::fromLatin1(key));
  if (!value || value->trimmed().isEmpty()) return std::nullopt;
  return value;
}

}  // namespace

// A pause of 0 is allowed, but an interval of 0 falls back to 30000, as a timer without an
// interval would fire constantly. Timers already running keep their old interval, so this has to
// be called before they are made.
void MovexaMapsPage::setTimingForTesting(int refreshMs, int productPauseMs) {
  gMapsRefreshMs = refreshMs > 0 ? refreshMs : 30000;
  gMapsProductPauseMs = productPauseMs >= 0 ? productPauseMs : 200;
}

// Starts five loads side by side without waiting for them, so they may finish in any order, and
// then waits only for the payout-account check. That check decides when the refresh timers start,
// not whether they do.
QCoro::Task<void> MovexaMapsPage::_initializeMapsAccess() {
  QPointer self(this);
  (void)_getCurrentLocation();
  (void)_loadOrders();
  (void)_loadAcceptedOrders();
  (void)_loadAuctions();
  (void)_loadDriverVehicles();
  const bool configured = co_await _hasPayoutAccountConfigured();
  if (!self) co_return;
  (void)configured;
  // The refreshes start once the check has answered, whatever its answer.
  delete _locationTimer;
  // The previous timer was deleted just above, so a second run does not leave two of them ticking.
  _locationTimer = new QTimer(this);
  _locationTimer->setInterval(gMapsRefreshMs);
  connect(_locationTimer, &QTimer::timeout, this, [this] { (void)_getCurrentLocation(); });
  _locationTimer->start();
  delete _auctionTimer;
  _auctionTimer = new QTimer(this);
  _auctionTimer->setInterval(gMapsRefreshMs);
  connect(_auctionTimer, &QTimer::timeout, this, [this] { (void)_loadAuctions(); });
  _auctionTimer->start();
  emit loadFinished(QStringLiteral("timers"));
}

// Answers from a stored flag when it can, otherwise from the driver's profile. Only a positive
// result is stored, so a driver without an account is checked again each time, while one who has
// it costs no further request.
QCoro::Task<bool> MovexaMapsPage::_hasPayoutAccountConfigured() {
  QPointer self(this);
  PreferenceStore& prefs = PreferenceStore::instance();
  if (prefs.getBool(QStringLiteral("movexa_payout_account_verified")).value_or(false)) {
    co_return true;
  }
  // The first name that is not blank wins, in the order username, movexa_username, the account's
  // e-mail, the account's name. With none of them there is no profile to ask for.
  std::optional<QString> username = mapsPreference("username");
  if (!username) username = mapsPreference("movexa_username");
  const AppSettings& settings = AppSettings::instance();
  if (!username && settings.userEmail() && !settings.userEmail()->trimmed().isEmpty()) {
    username = settings.userEmail();
  }
  if (!username && settings.userName() && !settings.userName()->trimmed().isEmpty()) {
    username = settings.userName();
  }
  if (!username) co_return false;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/profile/") + ApiClient::segment(*username);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return false;
  if (reply.status != 200 || !reply.success()) co_return false;
  const Json user = reply.member("user");
  // The profile's bank details are only read, never written to the console.
  const bool configured = user.is_object() && movexamap::payoutAccountConfigured(user);
  if (configured) prefs.setBool(QStringLiteral("movexa_payout_account_verified"), true);
  co_return configured;
}

// Replaces the orders only after a good reply; a failed load keeps the ones already there.
// "orders" is announced before the product positions are fetched, so a listener must wait for
// "products" to have those too.
QCoro::Task<void> MovexaMapsPage::_loadOrders() {
  QPointer self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json& body = reply.json;
  if (reply.status == 200 && body.is_array()) {
    Json kept = Json::array();
    for (const Json& order : body) {
      // Orders without a filled item list are dropped. The pickup position is looked up through an
      // order's first item, so there would be nothing to look up.
      const Json items = order.is_object() ? order.value("items", Json()) : Json();
      if (items.is_array() && !items.empty()) kept.push_back(order);
    }
    _orders = kept;
    // Reset whenever _orders or _auctions is replaced, so that no merge of the earlier lists stays
    // in use.
    _merged.reset();
    consoleLine(
        QStringLiteral("📦 Map orders: %1 of %2 with items").arg(kept.size()).arg(body.size()));
    scheduleRebuild();
    emit loadFinished(QStringLiteral("orders"));
    co_await _enrichOrdersInBackground(kept);
    co_return;
  }
  consoleLine(QStringLiteral("⚠️ Map orders not loaded: ") + mapsStatusLine(reply));
  emit loadFinished(QStringLiteral("orders"));
}

// The driver id may be stored under any of three keys, tried in turn. Without one nothing is
// requested, yet the signal still goes out so that listeners do not wait in vain. After a failed
// reply the earlier list stays.
QCoro::Task<void> MovexaMapsPage::_loadAcceptedOrders() {
  QPointer self(this);
  std::optional<QString> driverId = mapsPreference("user_id");
  if (!driverId) driverId = mapsPreference("userId");
  if (!driverId) driverId = mapsPreference("driver_id");
  if (!driverId) {
    emit loadFinished(QStringLiteral("acceptances"));
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver-acceptances/") + ApiClient::segment(*driverId);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  const Json list = reply.member("acceptances");
  if (reply.status == 200 && reply.success() && list.is_array()) {
    // The one list of the process: written even when the page has gone.
    acceptedOrders() = list;
    if (self) scheduleRebuild();
  } else {
    consoleLine(QStringLiteral("⚠️ Acceptances not loaded: ") + mapsStatusLine(reply));
  }
  if (self) emit loadFinished(QStringLiteral("acceptances"));
}

// Unlike the orders, the auctions are emptied when a load fails, so none stays on the map that may
// have ended in the meantime. The timer calls this again at each interval.
QCoro::Task<void> MovexaMapsPage::_loadAuctions() {
  QPointer self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/auctions/active");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json success = reply.member("success");
  // The flag may come as a boolean, a number or text. These are different JSON types that do not
  // compare equal, hence three tests.
  const bool good = success == Json(true) || success == Json(1) || success == Json("true");
  Json list = reply.member("auctions");
  // The list is looked for under "auctions" first and under "data" only when that is no array.
  if (!list.is_array()) list = reply.member("data");
  if (reply.status == 200 && good && list.is_array()) {
    _auctions = list;
    _merged.reset();
    for (const Json& auction : list) {
      // A list item that is no object names no auction: its line shows empty ids.
      const Json* id = json::first(auction, {"id"}, json::SkipNothing);
      const Json* orderId = json::first(auction, {"order_id"}, json::SkipNothing);
      consoleLine(QStringLiteral("🔨 Auction %1 for order %2")
                      .arg(movexamap::idText(id ? *id : Json()),
                           movexamap::idText(orderId ? *orderId : Json())));
    }
  } else {
    QString body = QString::fromUtf8(reply.body);
    // Cuts a long error body, so that a failing server does not fill the console at every refresh.
    if (body.size() > 400) body = body.left(400) + QStringLiteral("…");
    consoleLine(
        QStringLiteral("⚠️ Auctions not loaded: %1 %2").arg(mapsStatusLine(reply), body));
    _auctions = Json::array();
    _merged.reset();
  }
  scheduleRebuild();
  emit loadFinished(QStringLiteral("auctions"));
}

QCoro::Task<void> MovexaMapsPage::_loadDriverVehicles() {
  QPointer self(this);
  // A second call during a running load returns at once and does not wait for it. Its caller goes
  // on with _driverVehicles as it stands at that moment.
  if (_isLoadingVehicles) co_return;
  _isLoadingVehicles = true;
  const QString username =
      PreferenceStore::instance().getString(QStringLiteral("username")).value_or(QString());
  co_await _loadVehiclesForUser(username);
  if (!self) co_return;
  emit loadFinished(QStringLiteral("vehicles"));
}

QCoro::Task<void> MovexaMapsPage::_loadVehiclesForUser(QString username) {
  QPointer self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/vehicles/") + ApiClient::segment(username);
  request.jsonContentType = false;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Cleared before the reply is judged, because a failed load would otherwise block all later
  // ones.
  _isLoadingVehicles = false;
  const Json list = reply.member("vehicles");
  const Json success = reply.member("success");
  if (reply.status == 200 && success == Json(true) && !list.is_null()) {
    // The list is replaced only here, so after a failed reply the known vehicles remain available
    // for a bid.
    _driverVehicles = list;
  } else if (!success.is_boolean() && reply.status == 200) {
    consoleLine(QStringLiteral("❌ Vehicles reply without a success flag"));
  }
}

// Collects the distinct product ids whose position is neither known nor being fetched, then asks
// for them one at a time with a pause after each. Ten new products at 200 ms spend at least two
// seconds in pauses alone. The map is rebuilt once at the end, not after each product.
QCoro::Task<void> MovexaMapsPage::_enrichOrdersInBackground(Json orders) {
  QPointer self(this);
  std::vector<qint64> ids;
  QSet<qint64> seen;
  for (const Json& order : orders) {
    const std::optional<qint64> id = movexamap::firstItemProductId(order);
    if (!id || seen.contains(*id)) continue;
    seen.insert(*id);
    if (_productCoordinates.contains(*id) || _productFetchesInFlight.contains(*id)) continue;
    ids.push_back(*id);
  }
  for (const qint64 id : ids) {
    // Checked on both sides of the fetch, as the page may go during the request or during the
    // pause.
    if (!self) co_return;
    co_await _fetchProductCoordinatesAsync(id);
    if (!self) co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(gMapsProductPauseMs));
  }
  if (!self) co_return;
  scheduleRebuild();
  emit loadFinished(QStringLiteral("products"));
}

QCoro::Task<void> MovexaMapsPage::_fetchProductCoordinatesAsync(qint64 productId) {
  QPointer self(this);
  // Tested again here, since another run of the enrichment may have taken up this id after the
  // list was collected.
  if (_productCoordinates.contains(productId) || _productFetchesInFlight.contains(productId)) {
    co_return;
  }
  _productFetchesInFlight.insert(productId);
  ApiRequest request;
  request.path =
      QStringLiteral("/api/movexa/products/") + ApiClient::segment(QString::number(productId));
  request.timeoutMs = kMapsProductTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json lat = reply.member("lat");
  const Json lng = reply.member("lng");
  // Only JSON floating-point numbers are taken: 52.5 passes, while the text "52.5" does not.
  if (reply.status == 200 && lat.is_number_float() && lng.is_number_float()) {
    _productCoordinates.insert(productId, LatLng{lat.get<double>(), lng.get<double>()});
  } else {
    // An empty entry marks the product as asked, so failures are not requested again on every load
    // of the orders.
    _productCoordinates.insert(productId, std::nullopt);
  }
  _productFetchesInFlight.remove(productId);
}

// Asks in turn whether the service is on, whether permission is given and where the device is. A
// failure at any stage clears the position, so an outdated one is not kept. Each path that ends
// with the page alive emits "position".
QCoro::Task<void> MovexaMapsPage::_getCurrentLocation() {
  QPointer self(this);
  Geolocation geolocation;
  const bool enabled = co_await geolocation.isLocationServiceEnabled();
  if (!self) co_return;
  if (!enabled) {
    _currentPosition.reset();
    emit loadFinished(QStringLiteral("position"));
    co_return;
  }
  LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
  if (permission == LocationPermission::Denied) {
    // A denial leads to one request within this run; a permanent denial is not asked about again
    // and ends below.
    permission = co_await geolocation.requestPermission();
    if (!self) co_return;
  }
  if (permission == LocationPermission::Denied || permission == LocationPermission::DeniedForever) {
    _currentPosition.reset();
    emit loadFinished(QStringLiteral("position"));
    co_return;
  }
  if (permission == LocationPermission::WhileInUse) {
    (void)co_await geolocation.requestPermission();
    if (!self) co_return;
  }
  const PositionResult result = co_await geolocation.getCurrentPosition(kMapsPositionTimeLimitMs);
  if (!self) co_return;
  // On this map a latitude or longitude of exactly 0 is no position.
  if (!result.ok() || result.position->latitude == 0 || result.position->longitude == 0) {
    _currentPosition.reset();
  } else {
    _currentPosition = LatLng{result.position->latitude, result.position->longitude};
    // The map is moved only once it is ready. As the timer repeats this method, each successful
    // refresh centres the map on the driver again at zoom 13.
    if (_isMapReady && !_mapController->move(*_currentPosition, 13)) {
      consoleLine(QStringLiteral("⚠️ Map not moved to the position"));
    }
  }
  scheduleRebuild();
  emit loadFinished(QStringLiteral("position"));
}

// "All" becomes an infinite radius, which any finite distance is below, so comparisons need no
// special case. The stored radius is left untouched, and 75 applies only when none was saved.
void MovexaMapsPage::_loadMapSettings() {
  PreferenceStore& prefs = PreferenceStore::instance();
  const bool all = prefs.getBool(QStringLiteral("movexa_search_radius_all")).value_or(false);
  const double radius = prefs.getDouble(QStringLiteral("movexa_search_radius")).value_or(75);
  _searchRadiusKm = all ? std::numeric_limits<double>::infinity() : radius;
}

}  // namespace tellumo::app
