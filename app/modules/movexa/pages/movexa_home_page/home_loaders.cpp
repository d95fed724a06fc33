// The Home tab's loaders: statistics, monthly rows, vehicles, their sections and occupation, the
// refresh, and making a vehicle the primary one.
#include <QPointer>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Every call of the tab carries the session's token, also those sent without one before.
ApiRequest homeGet(QString path, QUrlQuery query = {}) {
  ApiRequest request;
  request.path = std::move(path);
  request.query = std::move(query);
  return request;
}

QUrlQuery homeDriverQuery(const QString& driverId) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("driverId"), driverId);
  return query;
}

// Gives the log the status number when the server answered, and the transport's error text when it
// did not.
QString homeStatusLine(const ApiResponse& reply) {
  return reply.answered() ? QString::number(reply.status) : reply.error;
}

}  // namespace

// The page can be deleted while a request is pending, so the loaders hold a guarded pointer and
// test it after waiting, before touching any member. Here a failure replaces earlier figures with
// zeros, and the entrance starts either way.
QCoro::Task<void> MovexaHomePage::_loadDeliveryStats() {
  QPointer self(this);
  _isLoading = true;
  scheduleRebuild();
  ApiRequest request =
      homeGet(QStringLiteral("/api/delivery-stats"), homeDriverQuery(home::statsDriverId()));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json data = reply.member("data");
  // Success needs all three: status 200, the reply's own success mark and a `data` that is not
  // null.
  if (reply.status == 200 && reply.success() && !data.is_null()) {
    _stats = home::flattenStats(data);
  } else {
    consoleLine(QStringLiteral("❌ Delivery statistics failed: ") + homeStatusLine(reply));
    TopNotification::error(this, l10n().failedToLoadDeliveryStatistics());
    _stats = home::zeroStats();
  }
  _isLoading = false;
  scheduleRebuild();
  startEntrance();
}

// A failure is only logged; the rows already held stay in place.
QCoro::Task<void> MovexaHomePage::_loadMonthlyData() {
  QPointer self(this);
  ApiRequest request = homeGet(QStringLiteral("/api/delivery-stats/monthly"),
                               homeDriverQuery(home::statsDriverId()));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json data = reply.member("data");
  if (reply.status == 200 && reply.success() && data.is_array()) {
    Json rows = Json::array();
    for (const Json& row : data) {
      // Rows that are no objects are dropped here because later readers, such as
      // _showPeriodSelector, call value() on each row, which throws on anything else.
      if (row.is_object()) rows.push_back(row);
    }
    _monthlyData = std::move(rows);
    scheduleRebuild();
    co_return;
  }
  consoleLine(QStringLiteral("⚠️ Monthly statistics not loaded: ") + homeStatusLine(reply));
}

// A failed request leaves the vehicles and the selection as they were. On success the selection is
// taken anew from the list, and the selected vehicle's sections and occupation follow in sequence.
QCoro::Task<void> MovexaHomePage::_loadDriverVehicles() {
  QPointer self(this);
  _isLoadingVehicles = true;
  scheduleRebuild();
  ApiRequest request = homeGet(QStringLiteral("/api/movexa/vehicles/") +
                               ApiClient::segment(home::vehiclesDriverId()));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json list = reply.member("vehicles");
  if (reply.status != 200 || !reply.success() || !list.is_array()) {
    consoleLine(QStringLiteral("⚠️ Vehicles not loaded: ") + homeStatusLine(reply));
    _isLoadingVehicles = false;
    scheduleRebuild();
    co_return;
  }
  _vehicles = list;
  const std::optional<int> selected = home::selectedVehicleIndex(list);
  _selectedVehicle = selected ? std::optional<Json>(list[*selected]) : std::nullopt;
  // The vehicles count as loaded from here on; the sections and their occupation arrive afterwards
  // with their own rebuilds.
  _isLoadingVehicles = false;
  scheduleRebuild();
  if (!_selectedVehicle) co_return;
  const Json vehicle = *_selectedVehicle;
  co_await _loadVehicleSectionsFromVehicle(vehicle);
}

// Takes the vehicle by value so that the coroutine owns its copy, whatever happens to the page's
// selection while it waits.
QCoro::Task<void> MovexaHomePage::_loadVehicleSectionsFromVehicle(Json vehicle) {
  QPointer self(this);
  const home::SectionsResult sections = home::sectionsOf(vehicle);
  if (!sections.ok) {
    consoleLine(QStringLiteral("❌ Vehicle sections could not be read"));
    _vehicleSections = Json::array();
    scheduleRebuild();
    co_return;
  }
  _vehicleSections = sections.sections;
  scheduleRebuild();
  // value() throws on a non-object, hence the test first.
  const Json id = vehicle.is_object() ? vehicle.value("id", Json()) : Json();
  co_await _loadOccupiedSections(id);
}

// When the request fails or the reply cannot be read, the occupation held so far is kept.
QCoro::Task<void> MovexaHomePage::_loadOccupiedSections(Json vehicleId) {
  QPointer self(this);
  const QString id = json::textOr(&vehicleId);
  ApiRequest request = homeGet(QStringLiteral("/api/movexa/vehicles/") + ApiClient::segment(id) +
                               QStringLiteral("/occupied-sections"));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status != 200 || !reply.success()) {
    consoleLine(QStringLiteral("⚠️ Occupied sections not loaded: ") + homeStatusLine(reply));
    co_return;
  }
  const std::optional<home::Occupation> occupation = home::occupationOf(reply.json);
  if (!occupation) {
    consoleLine(QStringLiteral("❌ Occupied sections could not be read"));
    co_return;
  }
  // Both come from the same reply, so every index in the set has its load in the map.
  _occupiedSectionIndices = occupation->indices;
  _occupiedSectionData = occupation->loads;
  scheduleRebuild();
}

// QCoro tasks start running when called, so the three requests are under way together, and
// awaiting them in turn only gathers their ends. The refresh flag falls after the slowest, which
// for the vehicles includes sections and occupation.
QCoro::Task<void> MovexaHomePage::_refreshAllData() {
  QPointer self(this);
  _isRefreshing = true;
  scheduleRebuild();
  QCoro::Task<void> stats = _loadDeliveryStats();
  QCoro::Task<void> monthly = _loadMonthlyData();
  QCoro::Task<void> vehicles = _loadDriverVehicles();
  co_await stats;
  co_await monthly;
  co_await vehicles;
  if (!self) co_return;
  _isRefreshing = false;
  scheduleRebuild();
}

// A vehicle without an id sends nothing. After success the vehicles are loaded again, so the
// selection then follows the primary flag the server reports.
QCoro::Task<void> MovexaHomePage::_setVehicleAsPrimary(Json vehicle) {
  QPointer self(this);
  const Json id = vehicle.is_object() ? vehicle.value("id", Json()) : Json();
  if (id.is_null()) co_return;
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/movexa/vehicle/") + ApiClient::segment(json::textOr(&id)) +
                 QStringLiteral("/set-primary");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status == 200 && reply.success()) {
    co_await _loadDriverVehicles();
    co_return;
  }
  consoleLine(QStringLiteral("❌ Error setting primary vehicle from home: ") +
              (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
  TopNotification::error(this, l10n().errorSettingPrimaryVehicle());
}

// The choice shows at once, before the server has answered, and a failed request does not undo it.
// The sections are loaded for the chosen vehicle whether or not it became the primary one.
QCoro::Task<void> MovexaHomePage::selectVehicle(Json vehicle) {
  QPointer self(this);
  _selectedVehicle = vehicle;
  // Cleared so that the former vehicle's occupied sections are not marked on the new one while its
  // own are loading.
  _occupiedSectionIndices = {};
  scheduleRebuild();
  co_await _setVehicleAsPrimary(vehicle);
  if (!self) co_return;
  co_await _loadVehicleSectionsFromVehicle(vehicle);
}

}  // namespace tellumo::app
