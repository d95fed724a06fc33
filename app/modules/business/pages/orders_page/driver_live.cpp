// The accepting driver and the driver's position: the loads, the 10-second tracking of the open
// details sheet and the map sheet.
#include <QTimer>

#include "modules/business/pages/orders_page/business_live_location_modal.h"
#include "modules/business/pages/orders_page/driver_live_rules.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/widgets/quillon_bottom_sheet.h"

namespace tellumo::app {

namespace {

// Loads the accepting driver's record and position for an order, and repeats the position load on
// a timer for one tracked order. _startLiveLocationTracking sets _trackedOrderId and the timer,
// whose ticks run _trackTick; that awaits _loadDriverLiveLocation, stores the result in
// _driverLiveLocation and emits driverLiveLocationChanged. _stopLiveLocationTracking clears id,
// timer and position, so a reply that arrives late no longer matches the tracked id and is
// dropped. Both loaders use driverLiveObject, which turns an unsuccessful reply into nullopt.
constexpr int kLiveLocationIntervalMs = 10000;

// One value shared by all pages of the process; zero or less selects the default. It is read when
// tracking starts, so a change leaves a running timer as it is.
int& driverLiveIntervalOverride() {
  static int ms = 0;
  return ms;
}

// The reply's object `member` on a success, else none.
std::optional<Json> driverLiveObject(const ApiResponse& reply, const char* member) {
  if (reply.status != 200 || !reply.isObject()) return std::nullopt;
  const auto success = reply.json.find("success");
  if (success == reply.json.end() || !success->is_boolean() || !success->get<bool>())
    return std::nullopt;
  const auto it = reply.json.find(member);
  // An explicit null counts as absent. The value returned is therefore never null, but it need not
  // be an object.
  if (it == reply.json.end() || it->is_null()) return std::nullopt;
  return *it;
}

}  // namespace

void OrdersPage::setLiveLocationIntervalForTesting(int ms) { driverLiveIntervalOverride() = ms; }

// Gives nullopt for an id that is not real, a destroyed page, an unsuccessful reply, or one
// without driver and vehicle objects. The caller cannot tell these cases apart.
QCoro::Task<std::optional<Json>> OrdersPage::_loadDriverAcceptanceInfo(QString orderId) {
  QPointer self(this);
  if (!orders::isRealOrderId(orderId)) co_return std::nullopt;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return std::nullopt;
  consoleLine(QStringLiteral("🚗 Loading driver acceptance info for order: %1").arg(orderId));
  ApiRequest request;
  request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/driver-acceptance");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return std::nullopt;
  // The body holds the driver's phone and e-mail: the console gets the status.
  consoleLine(QStringLiteral("🚗 Driver acceptance response: %1").arg(reply.status));
  const std::optional<Json> accepted = driverLiveObject(reply, "driverAcceptance");
  if (!accepted) {
    consoleLine(QStringLiteral("⚠️ No driver acceptance found for order %1").arg(orderId));
    co_return std::nullopt;
  }
  std::optional<Json> record = orders::acceptanceRecord(*accepted);
  if (!record) {
    consoleLine(QStringLiteral("❌ Error loading driver acceptance info: no driver or vehicle"));
  }
  co_return record;
}

QCoro::Task<std::optional<Json>> OrdersPage::_loadDriverLiveLocation(QString orderId) {
  QPointer self(this);
  if (!orders::isRealOrderId(orderId)) co_return std::nullopt;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return std::nullopt;
  consoleLine(QStringLiteral("📍 Loading driver live location for order: %1").arg(orderId));
  ApiRequest request;
  request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/driver-location");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return std::nullopt;
  consoleLine(QStringLiteral("📍 Driver location response: %1").arg(reply.status));
  const std::optional<Json> location = driverLiveObject(reply, "location");
  // No answer and an answer without a location both give nullopt; only the console line differs.
  if (!location) {
    if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Error loading driver location: %1").arg(reply.error));
    } else {
      consoleLine(QStringLiteral("⚠️ No driver location found for order %1").arg(orderId));
    }
    co_return std::nullopt;
  }
  co_return orders::liveLocationRecord(*location,
                                       AppLocalizations::ofOrEnglish(this).driverLabel());
}

// Follows one order at a time. A repeated call for the same order keeps the running timer, so it
// neither restarts the interval nor adds a request.
void OrdersPage::_startLiveLocationTracking(const QString& orderId) {
  if (!orders::isRealOrderId(orderId)) return;
  if (_liveLocationTimer && _trackedOrderId == orderId) return;
  consoleLine(QStringLiteral("🔄 Starting live location tracking for order %1").arg(orderId));
  // Has to come before _trackedOrderId is set, because it clears that id. It also drops the
  // previous order's position, which must not appear under the new order.
  _stopLiveLocationTracking();
  _trackedOrderId = orderId;
  _liveLocationTimer = new QTimer(this);
  _liveLocationTimer->setObjectName(QStringLiteral("live_location_timer"));
  const int interval = driverLiveIntervalOverride();
  _liveLocationTimer->setInterval(interval > 0 ? interval : kLiveLocationIntervalMs);
  connect(_liveLocationTimer, &QTimer::timeout, this, [this, orderId] { _trackTick(orderId); });
  _liveLocationTimer->start();
  // The timer fires only after a full interval, so one load is started at once.
  _trackTick(orderId);
}

// An empty id stops whatever is running. A given id stops only its own tracking, so a late stop
// for order A leaves order B followed.
void OrdersPage::_stopLiveLocationTracking(const QString& orderId) {
  if (!orderId.isEmpty() && orderId != _trackedOrderId) return;
  if (_liveLocationTimer) {
    _liveLocationTimer->stop();
    _liveLocationTimer->deleteLater();
    _liveLocationTimer = nullptr;
  }
  _trackedOrderId.clear();
  // The signal is sent only if a position was held, so a second stop in a row stays silent.
  if (_driverLiveLocation) {
    _driverLiveLocation.reset();
    emit driverLiveLocationChanged();
  }
}

// Takes the id by value because the timer and its lambda may be gone while the request runs. A
// failed load keeps the last position and emits nothing.
QCoro::Task<void> OrdersPage::_trackTick(QString orderId) {
  QPointer self(this);
  const std::optional<Json> position = co_await _loadDriverLiveLocation(orderId);
  if (!self) co_return;
  // The tracking ended or moved to another order meanwhile.
  if (!position || orderId != _trackedOrderId) co_return;
  _driverLiveLocation = position;
  emit driverLiveLocationChanged();
}

void OrdersPage::_showLiveLocationModal(QWidget* context, const QString& orderId, bool isLight) {
  if (!orders::isRealOrderId(orderId)) return;
  QPointer self(this);
  auto* modal = new BusinessLiveLocationModal(
      orderId, !isLight, [self](QString id) -> QCoro::Task<std::optional<Json>> {
        return BusinessLiveLocationModal::loadThrough(self, std::move(id));
      });
  // The sheet may take 85 percent of the window height, so 850 of 1000. Without a context widget
  // the page's own window is measured.
  QWidget* window = context ? context->window() : this->window();
  (void)QuillonBottomSheet::show(modal, context ? context : this,
                                 QuillonSheetOptions{.maxHeight = window->height() * 0.85});
}

}  // namespace tellumo::app
