// The Orders tab's loads: accepted orders, the request inbox with its announcements, accept and
// reject, request pricing, the driver's position and the one-time security code load.
#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/platform/geolocation_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/local_notifications.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The status number means something only once the server has answered. Without an answer the
// transport's error text is used, so a 503 gives "HTTP 503" and a dropped connection gives its own
// message.
QString ordersLoadStatus(const ApiResponse& reply) {
  return reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error;
}

// "Exception: " texts are the error forms the banners strip.
QString ordersWithoutException(QString text) { return text.remove(QStringLiteral("Exception: ")); }

}  // namespace

// The first key that exists decides the result, even when its value can't be read as text. With a
// number under "user_id" and "d7" under "driver_id" the result is empty, not "d7", because the
// loop returns at "user_id".
std::optional<QString> MovexaOrdersPage::boardDriverId() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  for (const char* key : {"user_id", "userId", "driver_id"}) {
    const QString name = QString::fromLatin1(key);
    if (!prefs.containsKey(name)) continue;
    // A value stored with another type than text counts as present but unreadable.
    return prefs.getString(name);
  }
  // Nothing is stored under any of the three keys. This looks the same to a caller as an
  // unreadable value, which is why _loadAcceptedOrders tests for the keys itself before calling.
  return std::nullopt;
}

// Unlike boardDriverId, this prefers "driver_id" over "user_id", accepts a username as the last
// resort and moves on past a key that yields no text. An empty result means no identity, and the
// pricing calls test for exactly that.
QString MovexaOrdersPage::_getDriverIdForSettings() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  for (const char* key : {"driver_id", "driverId", "user_id", "userId", "username"}) {
    if (const std::optional<QString> value = prefs.getString(QString::fromLatin1(key))) {
      return *value;
    }
  }
  return QString();
}

// The strictest of the three lookups: blank text is skipped, surrounding spaces are trimmed and
// whole numbers are accepted. With "user_id" holding only spaces and "userId" holding the number
// 17, the result is "17".
std::optional<QString> MovexaOrdersPage::_driverIdOrUsernameForRequestsApi() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  const auto nonEmptyStringOrInt = [&prefs](const char* key) -> std::optional<QString> {
    const QString name = QString::fromLatin1(key);
    if (const std::optional<QString> text = prefs.getString(name);
        text && !text->trimmed().isEmpty()) {
      return text->trimmed();
    }
    // Zero and negative numbers count as not set, so the search goes on to the next key.
    if (const std::optional<qint64> number = prefs.getInt(name); number && *number > 0) {
      return QString::number(*number);
    }
    return std::nullopt;
  };
  for (const char* key : {"user_id", "userId", "driver_id", "driverId"}) {
    if (std::optional<QString> id = nonEmptyStringOrInt(key)) return id;
  }
  // Usernames are tried only after every id key has failed, and only as text, since a number here
  // would not be a name.
  for (const char* key : {"username", "movexa_username"}) {
    const std::optional<QString> name = prefs.getString(QString::fromLatin1(key));
    if (name && !name->trimmed().isEmpty()) return name->trimmed();
  }
  return std::nullopt;
}

// Fetches the accepted orders and replaces the whole list in one step. Each way out after the
// loading flag is set clears that flag and emits "orders", except when the page was destroyed
// during the request.
QCoro::Task<void> MovexaOrdersPage::_loadAcceptedOrders() {
  // The page can be deleted while the coroutine is suspended. After every co_await this pointer
  // must be tested before any member is touched, and the same pattern holds in the other loads.
  QPointer self(this);
  if (!attached()) co_return;
  _isLoading = true;
  _errorMessage.reset();
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
  // Captures the bare page pointer, so it may be called only where the page is known to be alive:
  // before the first co_await or after the self test.
  const auto failWith = [this](const QString& error) {
    consoleLine(QStringLiteral("❌ Error loading accepted orders: ") + error);
    _errorMessage = error;
    _isLoading = false;
    _allOrders.clear();
    _filteredOrders.clear();
    // The requests come from a separate load, so a failure of the accepted orders must not empty
    // the Requests view while it is showing.
    if (_currentFilter == QStringLiteral("requests")) _filteredOrders = _driverRequests;
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
    emit loadFinished(QStringLiteral("orders"));
  };
  const PreferenceStore& prefs = PreferenceStore::instance();
  // These are the keys boardDriverId reads. No key at all ends the load quietly with no error,
  // while a key with an unreadable value is reported below as a failure.
  const bool anyStored = prefs.containsKey(QStringLiteral("user_id")) ||
                         prefs.containsKey(QStringLiteral("userId")) ||
                         prefs.containsKey(QStringLiteral("driver_id"));
  if (!anyStored) {
    _isLoading = false;
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
    emit loadFinished(QStringLiteral("orders"));
    co_return;
  }
  const std::optional<QString> driverId = boardDriverId();
  if (!driverId) {
    failWith(QStringLiteral("The stored driver id is not text"));
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver-acceptances/") + ApiClient::segment(*driverId);
  ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // This test comes before the status test so that a transport failure shows its own error text
  // instead of a meaningless HTTP number.
  if (!reply.answered()) {
    failWith(reply.error);
    co_return;
  }
  if (reply.status != 200) {
    // Only the first 500 bytes of the body go into the message, so a long error page can't flood
    // the banner or the log.
    failWith(QStringLiteral("Exception: HTTP %1: %2")
                 .arg(reply.status)
                 .arg(QString::fromUtf8(reply.body.left(500))));
    co_return;
  }
  if (!reply.isObject()) {
    failWith(reply.jsonError.isEmpty() ? QStringLiteral("The reply is not JSON") : reply.jsonError);
    co_return;
  }
  // A missing "success" reads as null and fails just like false. The comparison is with the JSON
  // boolean, so the text "true" fails as well.
  if (reply.json.value("success", Json()) != Json(true)) {
    failWith(QStringLiteral("Exception: API returned success: false"));
    co_return;
  }
  const auto list = reply.json.find("acceptances");
  if (list == reply.json.end() || !list->is_array()) {
    failWith(QStringLiteral("The reply has no list of acceptances"));
    co_return;
  }
  // The records move out of the reply: hundreds of them are not copied twice.
  OrderRecords kept;
  kept.reserve(list->size());
  for (Json& record : *list) {
    if (!record.is_object()) continue;
    const Json id = orderboard::orderId(record);
    // An order whose navigation was cleared stays hidden while it is open, but comes back once its
    // status contains "delivered". If id 12 is in the cleared set, it is dropped as in transit and
    // kept as delivered.
    if (_clearedNavigationOrderIds.contains(id) &&
        !orderboard::statusOf(record).contains("delivered")) {
      continue;
    }
    kept.push_back(std::make_shared<Json>(std::move(record)));
  }
  // The old list stays in place until the reply has passed every check, and the filtered view is
  // then rebuilt from the new one.
  _allOrders = std::move(kept);
  _filteredOrders = _filterOrders(_allOrders);
  _isLoading = false;
  _updateActiveOrderCount();
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
  // Listeners are told before the navigation check starts. That check is not awaited, so the
  // orders count as loaded without it.
  emit loadFinished(QStringLiteral("orders"));
  (void)_checkActiveNavigation();
}

// Fetches the open requests, drops those already handled here and announces the ones that were not
// there at the previous load. Only page 3 is marked for rebuilding, since the other pages don't
// depend on this list.
QCoro::Task<void> MovexaOrdersPage::_loadDriverRequests() {
  QPointer self(this);
  if (!attached()) co_return;
  _isLoadingRequests = true;
  _pageDirty[3] = true;
  scheduleRebuild();
  // The ending for loads that bring no usable list. It leaves _driverRequests and _knownRequestIds
  // untouched, so after a failed poll the old requests stay visible and are not announced again
  // later.
  const auto finish = [this] {
    _isLoadingRequests = false;
    _pageDirty[3] = true;
    scheduleRebuild();
    emit loadFinished(QStringLiteral("requests"));
  };
  const std::optional<QString> identity = _driverIdOrUsernameForRequestsApi();
  if (!identity) {
    finish();
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver-requests/") + ApiClient::segment(*identity);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status != 200) {
    consoleLine(QStringLiteral("❌ Driver requests: ") + ordersLoadStatus(reply));
    finish();
    co_return;
  }
  const std::optional<Json> body = orderboard::decodeJsonObjectLoose(reply.body);
  if (!body) {
    finish();
    co_return;
  }
  if (body->value("success", Json()) != Json(true)) {
    finish();
    co_return;
  }
  const Json rows = orderboard::parseDriverRequestsList(body->value("requests", Json()));
  // An empty list is only logged, not treated as an early exit: the code below must still run to
  // clear requests that have gone.
  if (rows.empty()) {
    const Json* resolved = json::first(*body, {"resolvedDriverId", "resolved_driver_id"});
    consoleLine(QStringLiteral("📭 No driver requests (resolved driver %1)")
                    .arg(resolved ? json::text(*resolved).value_or(QString()) : QString()));
  }
  OrderRecords kept;
  for (const Json& row : rows) {
    const Json id = orderboard::orderId(row);
    // JSON 42 and JSON "42" are different values, so the id is looked up both as it came and as
    // text. A row without an id can't be matched and is kept.
    if (!id.is_null() &&
        (_handledRequestIds.contains(id) ||
         _handledRequestIds.contains(Json(orderboard::idText(id).toStdString())))) {
      continue;
    }
    kept.push_back(std::make_shared<Json>(row));
  }
  orderboard::IdSet ids;
  for (const OrderRecord& row : kept) ids.insert(orderboard::orderId(*row));
  orderboard::IdSet fresh;
  // The first successful load only sets the baseline. If it brings ids 1 and 2, nothing is
  // announced; if the next brings 1, 2 and 3, only 3 is fresh.
  if (_hasPolledRequests) {
    for (const Json& id : ids.values()) {
      if (!_knownRequestIds.contains(id)) fresh.insert(id);
    }
  }
  // Holds the first fresh row in the server's order, and stays null when nothing is fresh, which
  // also suppresses the notification below.
  OrderRecord named;
  for (const OrderRecord& row : kept) {
    if (!fresh.empty() && fresh.contains(orderboard::orderId(*row))) {
      named = row;
      break;
    }
  }
  // Must come after the comparison above. The set is replaced, not merged, so a request that
  // vanishes and later returns counts as new again.
  _knownRequestIds = ids;
  _hasPolledRequests = true;
  // The records are shared pointers, so the row held in "named" stays valid after the list has
  // been moved.
  _driverRequests = std::move(kept);
  if (_currentFilter == QStringLiteral("requests")) _filteredOrders = _filterOrders(_allOrders);
  _isLoadingRequests = false;
  _pageDirty[3] = true;
  scheduleRebuild();
  emit loadFinished(QStringLiteral("requests"));
  if (named) {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    const int count = fresh.size();
    // One fresh request is announced with its seller. Three give "3 new delivery requests" and a
    // general text, because a single seller's name would mislead.
    const QString title = count == 1
                              ? QStringLiteral("New delivery request")
                              : QString::number(count) + QStringLiteral(" new delivery requests");
    const QString body = count == 1
                             ? QStringLiteral("You received a new request from ") +
                                   orderboard::notificationSeller(*named, l10n) + QLatin1Char('.')
                             : QStringLiteral("Open Requests to review and accept them.");
    // Seconds fit the 32-bit id where milliseconds would not, and announcements made in different
    // seconds get different ids.
    const auto id = static_cast<qint32>(Clock::now().toSecsSinceEpoch());
    (void)_notificationsPlugin->show(id, title, body);
  }
}

QCoro::Task<void> MovexaOrdersPage::_initRequestNotifications() {
  (void)_notificationsPlugin->initialize();
  // With no co_await in the body, this statement is what makes the function a coroutine and hands
  // the caller a finished task.
  co_return;
}

// Goes through location service, permission and position in that order, and stops quietly at the
// first one that is unavailable. "position" is emitted only when a new position has been stored.
QCoro::Task<void> MovexaOrdersPage::_refreshDriverLocationForRequests() {
  QPointer self(this);
  Geolocation geolocation;
  const bool enabled = co_await geolocation.isLocationServiceEnabled();
  if (!self || !enabled) co_return;
  LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
  // Only a plain denial leads to a prompt. DeniedForever skips it and ends at the next test, as
  // does a prompt the driver turns down.
  if (permission == LocationPermission::Denied) {
    permission = co_await geolocation.requestPermission();
    if (!self) co_return;
  }
  if (permission == LocationPermission::Denied || permission == LocationPermission::DeniedForever) {
    co_return;
  }
  const PositionResult result = co_await geolocation.getCurrentPosition();
  if (!self) co_return;
  if (!result.ok()) {
    consoleLine(QStringLiteral("❌ Driver position for requests: ") + result.errorMessage);
    co_return;
  }
  // The prompt and the position fix can take long, so the page may still exist but no longer be
  // attached.
  if (!attached()) co_return;
  // Latitude comes first, longitude second.
  _driverPosition = std::make_pair(result.position->latitude, result.position->longitude);
  _pageDirty[3] = true;
  scheduleRebuild();
  emit loadFinished(QStringLiteral("position"));
}

// The record is taken by value as a shared pointer, which keeps it alive across the waits even
// when a reload replaces the list it came from.
QCoro::Task<void> MovexaOrdersPage::_acceptRequestOrder(OrderRecord row) {
  QPointer self(this);
  const Json id = orderboard::orderId(*row);
  if (id.is_null()) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json body = Json::object();
  body["orderId"] = id;
  body["driverId"] = _getDriverIdForSettings().toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/accept-order");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status != 200) {
    // An answered failure shows the server's message with a translated fallback, while an
    // unanswered one shows the transport error.
    const QString message =
        reply.answered() ? reply.message(l10n.tr(QStringLiteral("Accept failed"))) : reply.error;
    TopNotification::error(this, l10n.tr(QStringLiteral("errorPrefix")) + QLatin1Char(' ') +
                                     ordersWithoutException(message));
    emit loadFinished(QStringLiteral("accept"));
    co_return;
  }
  TopNotification::success(this, l10n.tr(QStringLiteral("orderAccepted")) + QStringLiteral(" #") +
                                     orderboard::idText(id));
  // Must happen before the reload, so that the request disappears even if the server still lists
  // it for a moment.
  _handledRequestIds.insert(id);
  // The reloads run one after the other. Listeners therefore see "requests", then "orders", and
  // "accept" last, when both lists are up to date.
  co_await _loadDriverRequests();
  if (!self) co_return;
  co_await _loadAcceptedOrders();
  if (!self) co_return;
  emit loadFinished(QStringLiteral("accept"));
}

// Works like _acceptRequestOrder, but reloads only the requests, since a rejected order never
// joins the accepted ones.
QCoro::Task<void> MovexaOrdersPage::_rejectRequestOrder(OrderRecord row) {
  QPointer self(this);
  const Json id = orderboard::orderId(*row);
  if (id.is_null()) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json body = Json::object();
  body["orderId"] = id;
  body["driverId"] = _getDriverIdForSettings().toStdString();
  body["reason"] = "rejected_in_orders_requests_tab";
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/reject-order");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status != 200) {
    const QString message =
        reply.answered() ? reply.message(l10n.tr(QStringLiteral("Reject failed"))) : reply.error;
    TopNotification::error(this, l10n.tr(QStringLiteral("errorPrefix")) + QLatin1Char(' ') +
                                     ordersWithoutException(message));
    emit loadFinished(QStringLiteral("reject"));
    co_return;
  }
  // Recorded before the reload below, whose filter then leaves this request out.
  _handledRequestIds.insert(id);
  TopNotification::info(this, l10n.tr(QStringLiteral("Order")) + QStringLiteral(" #") +
                                  orderboard::idText(id) + QLatin1Char(' ') +
                                  l10n.tr(QStringLiteral("rejected")));
  co_await _loadDriverRequests();
  if (!self) co_return;
  emit loadFinished(QStringLiteral("reject"));
}

// --- Pricing -----------------------------------------------------------------------------------

bool MovexaOrdersPage::_useMilesForPricingInput() const {
  return AppSettings::instance().effectiveDistanceUnit() == QStringLiteral("Miles");
}

// Prices are kept per kilometre, and a price per mile is the larger number, so this multiplies. At
// about 1.609 km to the mile, 1.2 per km shows as roughly 1.93 per mile.
double MovexaOrdersPage::_kmToSelectedDistancePrice(double pricePerKm) const {
  return _useMilesForPricingInput() ? pricePerKm * orderboard::kKmPerMile : pricePerKm;
}

// The inverse of _kmToSelectedDistancePrice: an entered 1.93 per mile goes back to about 1.2 per
// km.
double MovexaOrdersPage::_selectedDistancePriceToKm(double price) const {
  return _useMilesForPricingInput() ? price / orderboard::kKmPerMile : price;
}

QCoro::Task<void> MovexaOrdersPage::_loadDriverPricingSettings(bool force) {
  QPointer self(this);
  // One load at a time: even a forced call returns here while another is running. "force" only
  // overrides the test for settings that are already loaded.
  if (_isLoadingPricingSettings) co_return;
  if (_pricingSettingsLoaded && !force) co_return;
  _isLoadingPricingSettings = true;
  scheduleRebuild();
  // Every exit after the flag is set has to go through here while the page lives, or the guard
  // above would block all later loads.
  const auto finish = [this] {
    _isLoadingPricingSettings = false;
    scheduleRebuild();
    emit loadFinished(QStringLiteral("pricing"));
  };
  const QString identity = _getDriverIdForSettings();
  if (identity.isEmpty()) {
    consoleLine(QStringLiteral("❌ Pricing settings: Missing driver identity for pricing settings"));
    finish();
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver/") + ApiClient::segment(identity) +
                 QStringLiteral("/pricing-settings");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Pricing settings: ") + reply.error);
  } else if (reply.status == 200) {
    if (!reply.isObject()) {
      consoleLine(QStringLiteral("❌ Pricing settings: the reply is not JSON"));
    } else if (reply.json.value("success", Json()) == Json(true)) {
      const Json price = reply.member("price_per_km");
      const Json cleaning = reply.member("cleaning_certificate_price");
      // Both prices are checked before either is stored, so one bad value leaves the old pair
      // intact. The loaded flag then stays as it was. Null is allowed and leads to the defaults
      // below.
      if ((!price.is_null() && !price.is_number()) ||
          (!cleaning.is_null() && !cleaning.is_number())) {
        consoleLine(QStringLiteral("❌ Pricing settings: a price is not a number"));
      } else {
        // A price per kilometre of zero or less falls back to 1.2. The cleaning price has no such
        // limit: 0 is kept as 0, and only a null becomes 25.
        _pricePerKm = price.is_number() && price.get<double>() > 0 ? price.get<double>() : 1.2;
        _cleaningCertificatePrice = cleaning.is_number() ? cleaning.get<double>() : 25.0;
        _pricingSettingsLoaded = true;
      }
    }
  }
  finish();
}

// The outcome is reported through "failure": cleared on success, filled on error, and left
// untouched if the page is destroyed during the request. The string must outlive the task. The
// price is per kilometre, so a per-mile entry needs converting first.
QCoro::Task<void> MovexaOrdersPage::_saveDriverPricingSettings(double cleaningPrice,
                                                               double pricePerKm,
                                                               QString* failure) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString identity = _getDriverIdForSettings();
  if (identity.isEmpty()) {
    *failure = QStringLiteral("Missing driver identity for pricing settings");
    co_return;
  }
  Json body = Json::object();
  body["price_per_km"] = pricePerKm;
  body["cleaning_certificate_price"] = cleaningPrice;
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/movexa/driver/") + ApiClient::segment(identity) +
                 QStringLiteral("/pricing-settings");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // The page's own values change only after the server has accepted them, so a failed save leaves
  // the former prices in use.
  if (reply.status == 200) {
    _pricePerKm = pricePerKm;
    _cleaningCertificatePrice = cleaningPrice;
    _pricingSettingsLoaded = true;
    failure->clear();
    co_return;
  }
  if (!reply.answered()) {
    *failure = reply.error;
    co_return;
  }
  const Json message = reply.member("message");
  *failure = message.is_string() ? QString::fromStdString(message.get<std::string>())
                                 : l10n.tr(QStringLiteral("Failed to save settings"));
}

// --- Security code -----------------------------------------------------------------------------

QString MovexaOrdersPage::_getSecurityCode(const OrderRecord& order) {
  // Returns at once with whatever can be shown now. A missing code starts a background load, and
  // the rebuild after it brings the caller back here.
  if (const std::optional<QString> code = orderboard::storedSecurityCode(*order)) return *code;
  const Json id = orderboard::orderId(*order);
  // Zero stands for "no usable id". Text ids are parsed as numbers, and toLongLong gives 0 for
  // something like "A17", so no request is sent for it.
  qint64 number = 0;
  if (id.is_number_integer()) {
    number = id.get<qint64>();
  } else if (!id.is_null()) {
    number = orderboard::idText(id).toLongLong();
  }
  // The marker lives in the record itself and limits it to one load; otherwise every rebuild would
  // send another request. Records from a later reload of the orders are new objects and start
  // without this page's marker.
  if (number != 0 && !order->contains("_loading_security_code")) {
    (*order)["_loading_security_code"] = true;
    (void)_loadSecurityCodeFromDatabase(number, order);
    return QStringLiteral("Loading...");
  }
  return QStringLiteral("Code missing");
}

// Writes the code into the shared record, so the list entry the page shows is updated in place
// without reloading the orders.
QCoro::Task<void> MovexaOrdersPage::_loadSecurityCodeFromDatabase(qint64 orderId,
                                                                  OrderRecord order) {
  QPointer self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/security-code");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json code = reply.member("security_code");
  if (reply.status == 200 && reply.success() && !code.is_null()) {
    const std::string text = json::text(code).value_or(QString()).toStdString();
    (*order)["qrCode"] = text;
    (*order)["securityCode"] = text;
    // Every page is marked because the same record can appear under several filters.
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
  } else if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Security code load failed: ") + reply.error);
  }
  // Emitted whether or not a code arrived, so a listener learns only that the attempt has ended.
  emit loadFinished(QStringLiteral("security-code"));
}

}  // namespace tellumo::app
