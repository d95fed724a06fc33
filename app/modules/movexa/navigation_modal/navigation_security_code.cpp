// The order's security code: from the order record the screen was opened with, else from the
// backend's copy of the order, written back into the run's shared records.
#include <QPointer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

const QString kCodeLoading = QStringLiteral("Loading...");
// Doubles as the marker for a failed search: _loadSecurityCodeFromDatabase starts from this text
// and skips the write-back while it is unchanged, so the message does not end up in an order
// record as if it were a code.
const QString kCodeNotFound = QStringLiteral("Code not found");

bool codeIsImage(const QString& text) { return text.startsWith(QLatin1String("data:image")); }

// An acceptable code under `key`: present, not null, a non-empty text form, no image.
std::optional<QString> codeUnder(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::nullopt;
  const std::optional<QString> text = json::text(*it);
  // An image counts as absent here, so the caller goes on to its next key. pickedCode below treats
  // the same value as final.
  if (!text || text->isEmpty() || codeIsImage(*text)) return std::nullopt;
  return text;
}

// The first key holding a non-empty value decides, also when that value is an image.
std::optional<QString> pickedCode(const Json& order) {
  // With an image under "securityCode" and "4711" under "qrCode" the result is none, because the
  // search ends at the image; _extractSecurityCodeFromOrder would return "4711" for the same
  // record. A null or empty value does not end the search in either of them.
  for (const char* key : {"securityCode", "security_code", "qrCode", "qr_code"}) {
    const auto it = order.find(key);
    if (it == order.end() || it->is_null()) continue;
    const std::optional<QString> text = json::text(*it);
    if (!text || text->isEmpty()) continue;
    if (codeIsImage(*text)) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

// Both spellings are set together, since readers try one after the other and would otherwise meet
// an old code under the second. A missing record or one that is not an object is left alone:
// assigning by key into a JSON array or text throws.
void writeCode(const std::shared_ptr<Json>& record, const QString& code) {
  if (!record || !record->is_object()) return;
  (*record)["securityCode"] = code.toStdString();
  (*record)["security_code"] = code.toStdString();
}

}  // namespace

// Answers at once from the record in memory, the order's own four keys first. When nothing
// acceptable is found it starts the backend load without waiting, and the code then arrives
// through that load's setState.
QString NavigationModalState::_extractSecurityCodeFromOrder() {
  if (order && order->is_object()) {
    for (const char* key : {"securityCode", "security_code", "qrCode", "qr_code"}) {
      if (std::optional<QString> code = codeUnder(*order, key)) return *code;
    }
    const auto nested = order->find("order");
    // The nested order is searched for the two code keys, not for the QR ones.
    if (nested != order->end() && nested->is_object()) {
      for (const char* key : {"securityCode", "security_code"}) {
        if (std::optional<QString> code = codeUnder(*nested, key)) return *code;
      }
    }
  }
  (void)_loadSecurityCodeFromDatabase();
  return kCodeLoading;
}

// Placeholder texts count as no value, so " NULL " and "0" give none while " 12 " gives "12".
// Trimming comes first, because the comparisons need the bare text.
std::optional<QString> NavigationModalState::_normalizedDepartmentValue(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const QString text = json::text(value).value_or(QString()).trimmed();
  if (text.isEmpty() || text == QLatin1String("0") ||
      text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0) {
    return std::nullopt;
  }
  return text;
}

// The id comes from the stop the run is at in multi-order mode, otherwise from the order the
// screen was opened with. The stop's record is kept beside the id, as it also receives the code.
QCoro::Task<> NavigationModalState::_loadSecurityCodeFromDatabase() {
  Json id = nullptr;
  std::shared_ptr<Json> stopEntry;
  if (_isMultiOrderMode && !_allOrders.empty()) {
    const int count = int(_allOrders.size());
    // The index is compared with the list size before use, because operator[] on a vector does no
    // check of its own.
    if (_currentPhase == NavigationPhase::multiOrderPickups && _currentPickupIndex >= 0 &&
        _currentPickupIndex < count) {
      stopEntry = _allOrders[std::size_t(_currentPickupIndex)];
    } else if (_currentPhase == NavigationPhase::multiOrderDeliveries &&
               _currentDeliveryIndex >= 0 && _currentDeliveryIndex < count) {
      stopEntry = _allOrders[std::size_t(_currentDeliveryIndex)];
    }
    if (stopEntry) {
      id = navstops::recordId(*stopEntry);
    } else if (order) {
      // Without a matching stop the opening order supplies the id and stopEntry stays null, which
      // writeCode ignores.
      id = navstops::recordId(*order);
    }
  } else if (order) {
    // A single run also accepts "orderId", which recordId does not look for.
    if (const Json* found = json::first(*order, {"order_id", "id", "orderId"})) id = *found;
  }
  if (id.is_null() || (id.is_number() && id.get<double>() == 0)) {
    consoleLine(QStringLiteral("[NAV] Cannot load security code: orderId is null or 0"));
    co_return;
  }
  // The pointer turns null when the screen is destroyed during the request; members may be touched
  // again after the wait only once it has been tested.
  QPointer<NavigationModalState> self(this);
  // Kept alive by the coroutine: the write-back reaches them even once the screen has gone.
  const std::shared_ptr<Json> current = _currentOrder;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(navstops::idText(id));
  request.timeoutMs = _orderRequestTimeoutMs;
  QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(loading);
  // No answer at all leaves the displayed code as it is. An answer with another status than 200
  // goes on and shows "Code not found".
  if (!reply.answered()) co_return;
  QString code = kCodeNotFound;
  if (reply.status == 200) {
    if (!reply.isObject()) co_return;
    const Json orderJson = reply.member("order");
    const bool success = json::flag(reply.json.value("success", Json()), json::FlagTrue);
    if (success && !orderJson.is_null()) {
      if (!orderJson.is_object()) co_return;
      if (const std::optional<QString> picked = pickedCode(orderJson)) code = *picked;
    }
  }
  if (code != kCodeNotFound) {
    // Both pointers may name the same record, in which case the second write repeats the first.
    writeCode(current, code);
    writeCode(stopEntry, code);
  }
  if (!self || !self->mounted()) co_return;
  setState([this, code] { _securityCode = code; });
}

// Reports success to the caller and, on failure, leaves _securityCode and the records untouched
// instead of showing a message. The id is taken by value, so it belongs to the coroutine for as
// long as the request lasts.
QCoro::Task<bool> NavigationModalState::_loadSecurityCodeFromDatabaseForCurrentOrder(Json orderId) {
  QPointer<NavigationModalState> self(this);
  ApiRequest request;
  request.path =
      QStringLiteral("/api/movexa/orders/") + ApiClient::segment(navstops::idText(orderId));
  request.timeoutMs = _orderRequestTimeoutMs;
  QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(loading);
  if (!reply.answered()) {
    consoleLine(QStringLiteral("[NAV] Error loading security code: ") + reply.error);
    co_return false;
  }
  if (reply.status != 200) {
    consoleLine(QStringLiteral("[NAV] Order API returned status ") + QString::number(reply.status));
    co_return false;
  }
  const Json orderJson = reply.member("order");
  if (!orderJson.is_object()) {
    consoleLine(QStringLiteral("[NAV] No order data in response"));
    co_return false;
  }
  const std::optional<QString> code = pickedCode(orderJson);
  if (!code) {
    consoleLine(QStringLiteral("[NAV] Invalid security code format (base64 image or null)"));
    co_return false;
  }
  if (!self || !self->mounted()) co_return false;
  // _currentOrder is read after the wait, so the code goes to the record that is current when the
  // reply arrives. The other load fixes its record before sending.
  writeCode(_currentOrder, *code);
  setState([this, c = *code] { _securityCode = c; });
  QuillonHaptics::mediumImpact();
  co_return true;
}

}  // namespace tellumo::app
