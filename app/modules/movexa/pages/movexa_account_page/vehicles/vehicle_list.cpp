/*
 * Keeps an account's vehicle records in memory and runs the backend calls that load, save, delete
 * and promote them. The operations are static coroutines taking the list by shared pointer, so the
 * coroutine frame keeps the object alive while a reply is pending. A load replaces the records as
 * a whole and announces it through changed(); a successful save or primary change reloads
 * afterwards, while a deletion edits the records in place. Deletion and primary change then hand
 * the account's vehicle to the callback given at construction.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_record.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

constexpr int kVehicleBannerDelayMs = 100;
// Changed for the whole process by setBannerDelayForTesting(); zero makes vehicleBannerPause()
// finish without suspending.
int gVehicleBannerDelayMs = kVehicleBannerDelayMs;

// Serves the two cases in which a save has no JSON to judge: without an answer the text is the
// request's error, with one it is the parse error.
QString vehicleReplyFailure(const ApiResponse& reply) {
  if (!reply.answered()) return reply.error;
  return reply.jsonError;
}

// A null message, or one without a text form, becomes the word null, so the banner text still has
// an ending.
QString vehicleNullOr(const Json& value) {
  if (value.is_null()) return QStringLiteral("null");
  return json::textOr(&value, QStringLiteral("null"));
}

QCoro::Task<void> vehicleBannerPause() {
  if (gVehicleBannerDelayMs > 0) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(gVehicleBannerDelayMs));
  }
}

}  // namespace

VehicleList::VehicleList(std::shared_ptr<Json> accountData, VehicleUpdated onVehicleUpdated,
                         QWidget* bannerContext)
    : _accountData(std::move(accountData)),
      _onVehicleUpdated(std::move(onVehicleUpdated)),
      _bannerContext(bannerContext) {}

// A negative value restores the default, so a test can undo its change with -1, while 0 is kept
// and switches the wait off.
void VehicleList::setBannerDelayForTesting(int ms) {
  gVehicleBannerDelayMs = ms >= 0 ? ms : kVehicleBannerDelayMs;
}

void VehicleList::vehicleUpdated(const Json& vehicle) const {
  if (_onVehicleUpdated) _onVehicleUpdated(vehicle);
}

// Emits changed() even when the flag keeps its value. _loadVehicles() shows its result through
// this signal, so _vehicles must be assigned before the closing setLoading(false).
void VehicleList::setLoading(bool loading) {
  _isLoading = loading;
  emit changed();
}

// The QPointer clears itself when the widget is destroyed; the active window then takes over and
// may itself be null. Operations ask again after their waits, because the widget can go while a
// reply is pending.
QWidget* VehicleList::bannerContext() const {
  if (_bannerContext) return _bannerContext;
  return QApplication::activeWindow();
}

QCoro::Task<void> VehicleList::_loadVehicles(std::shared_ptr<VehicleList> list) {
  list->setLoading(true);
  const std::optional<QString> owner = vehicles::ownerKey(list->_accountData.get());
  if (!owner) {
    list->_vehicles = Json::array();
    list->setLoading(false);
    co_return;
  }
  const ApiResponse reply =
      co_await ApiClient::get(QStringLiteral("/api/movexa/vehicles/") + ApiClient::segment(*owner));
  Json loaded = Json::array();
  const Json records = reply.member("vehicles");
  // One record that is not an object rejects the whole reply, so later code can rely on objects.
  // An empty array passes, since all_of holds for it. A rejected or failed reply leaves the list
  // empty and shows no banner.
  if (reply.status == 200 && reply.member("success") == Json(true) && records.is_array() &&
      std::all_of(records.begin(), records.end(), [](const Json& r) { return r.is_object(); })) {
    loaded = records;
  }
  list->_vehicles = std::move(loaded);
  list->setLoading(false);
}

QCoro::Task<void> VehicleList::_saveVehicleToDatabase(std::shared_ptr<VehicleList> list,
                                                      Json vehicleData, bool isNew, bool primary) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(list->bannerContext());
  QString failure;
  const std::optional<QString> owner = vehicles::ownerKey(list->_accountData.get());
  if (!owner) {
    failure = QStringLiteral("Exception: No user ID found");
  } else {
    vehicles::SaveBodyInputs inputs;
    inputs.owner = *owner;
    // A new vehicle ignores the primary argument: with no vehicles loaded it sends 1, with two
    // loaded it sends 0. An update sends the flag it was given.
    inputs.primary = isNew ? (list->_vehicles.empty() ? 1 : 0) : (primary ? 1 : 0);
    inputs.currentYear = Clock::now().date().year();
    inputs.defaultCountry = t.unitedStates();
    const Json body = vehicles::saveBody(vehicleData, inputs);
    ApiRequest request;
    request.method = isNew ? "POST" : "PUT";
    request.path = QStringLiteral("/api/movexa/vehicle");
    if (!isNew) {
      const std::optional<QString> id = json::firstText(vehicleData, {"id"});
      request.path += QStringLiteral("/") + ApiClient::segment(id.value_or(QString()));
    }
    request.body = body;
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    // The order decides the message. A 500 with an unreadable body falls through to the status
    // text, while a 200 with an unreadable body is reported as a JSON error here; success is
    // looked at once a 200 with JSON is certain.
    if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
      failure = vehicleReplyFailure(reply);
    } else if (reply.status != 200) {
      failure =
          QStringLiteral("Exception: Failed to save vehicle: ") + QString::number(reply.status);
    } else if (reply.member("success") != Json(true)) {
      failure = QStringLiteral("Exception: API returned error: ") +
                vehicleNullOr(reply.member("message"));
    }
  }
  if (!failure.isEmpty()) {
    co_await vehicleBannerPause();
    TopNotification::error(list->bannerContext(),
                           t.errorSavingVehicle() + QStringLiteral(": ") + failure);
    co_return;
  }
  // Reloading before the pause puts the saved record in the list by the time the banner appears.
  co_await _loadVehicles(list);
  co_await vehicleBannerPause();
  TopNotification::success(list->bannerContext(),
                           isNew ? t.vehicleAddedSuccessfully() : t.vehicleUpdatedSuccessfully());
}

QCoro::Task<void> VehicleList::_deleteVehicleFromDatabase(std::shared_ptr<VehicleList> list,
                                                          int index) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(list->bannerContext());
  if (index < 0 || index >= static_cast<int>(list->_vehicles.size())) co_return;
  // A copy, because the array can be replaced while the request is pending and a reference or the
  // index would then point elsewhere.
  const Json record = list->_vehicles[static_cast<std::size_t>(index)];
  QString failure;
  const std::optional<QString> id = vehicles::recordId(record, true);
  if (!id) {
    failure = QStringLiteral("Exception: No vehicle ID found for deletion");
  } else {
    const ApiResponse reply =
        co_await ApiClient::del(QStringLiteral("/api/movexa/vehicle/") + ApiClient::segment(*id));
    if (!reply.answered()) {
      failure = reply.error;
    } else if (reply.status != 200) {
      failure =
          QStringLiteral("Exception: Failed to delete vehicle: ") + QString::number(reply.status);
    }
  }
  if (!failure.isEmpty()) {
    TopNotification::error(list->bannerContext(),
                           t.errorDeletingVehicle() + QStringLiteral(": ") + failure);
    co_return;
  }
  // The list may have been reloaded meanwhile: remove the record itself, not a position.
  Json& vehicles = list->_vehicles;
  for (auto it = vehicles.begin(); it != vehicles.end(); ++it) {
    if (*it == record) {
      vehicles.erase(it);
      break;
    }
  }
  // No reload follows a deletion, so setLoading() does not run and the signal has to be sent here
  // for the cards to be rebuilt.
  emit list->changed();
  // Evaluated after the erase: if the primary vehicle was deleted, the callback receives another
  // flagged record or else the first one left.
  if (const std::optional<Json> vehicle = vehicles::accountVehicle(vehicles)) {
    list->vehicleUpdated(*vehicle);
  }
  TopNotification::success(list->bannerContext(), t.vehicleDeletedSuccessfully());
}

QCoro::Task<void> VehicleList::_setMainVehicle(std::shared_ptr<VehicleList> list, int index) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(list->bannerContext());
  if (index < 0 || index >= static_cast<int>(list->_vehicles.size())) co_return;
  const std::optional<QString> id =
      vehicles::recordId(list->_vehicles[static_cast<std::size_t>(index)], false);
  if (!id) co_return;
  const ApiResponse reply =
      co_await ApiClient::put(QStringLiteral("/api/movexa/vehicle/") + ApiClient::segment(*id) +
                              QStringLiteral("/set-primary"));
  if (!reply.answered() || reply.status != 200) {
    const QString failure =
        reply.answered() ? QStringLiteral("Exception: Status ") + QString::number(reply.status)
                         : reply.error;
    TopNotification::error(list->bannerContext(),
                           t.errorSettingPrimaryVehicle() + QStringLiteral(": ") + failure);
    co_return;
  }
  if (reply.member("success") != Json(true)) co_return;
  // Awaited so that accountVehicle() below sees the flags the backend now reports; nothing is
  // changed locally when the primary vehicle moves.
  co_await _loadVehicles(list);
  if (const std::optional<Json> vehicle = vehicles::accountVehicle(list->_vehicles)) {
    list->vehicleUpdated(*vehicle);
  }
  TopNotification::success(list->bannerContext(), t.primaryVehicleSet());
}

}  // namespace tellumo::app

#include "moc_vehicle_list.cpp"
