// What the details sheet's sections ask of the backend on the page's behalf: saving the seller
// information and switching the delivery service off.
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Why a reply is no success, as the banners show it; empty for a success.
QString ordersActionFailure(const ApiResponse& reply, const QString& fallback) {
  // The checks run from the outside in, and each relies on the ones before it: first that an
  // answer came at all, then its status, then that the body is an object, and only then the fields
  // of that object.
  if (!reply.answered()) return QStringLiteral("Exception: ") + reply.error;
  if (reply.status != 200)
    return QStringLiteral("Exception: Server error: ") + QString::number(reply.status);
  if (!reply.isObject()) return QStringLiteral("Exception: ") + reply.jsonError;
  // Only a JSON true counts as success. A missing flag, the text "true" or the number 1 falls
  // through to the failure text below, so a reply with status 200 can still be a failure.
  const auto success = reply.json.find("success");
  if (success != reply.json.end() && success->is_boolean() && success->get<bool>()) return {};
  const Json* message = json::first(reply.json, {"message"});
  return QStringLiteral("Exception: ") +
         (message ? json::text(*message).value_or(fallback) : fallback);
}

}  // namespace

// The order and the body are taken by value because the coroutine outlives the call that started
// it. The sheet is a guarded pointer, since the user may close it before the reply comes.
QCoro::Task<void> OrdersPage::_saveSellerInfo(Json order, Json body,
                                              QPointer<OrderDetailsSheet> sheet) {
  // The page can be destroyed while the coroutine waits, so `self` is tested after each co_await
  // before a member or `this` is used again.
  QPointer self(this);
  const QString id = orders::orderIdText(order);
  if (!orders::isRealOrderId(id)) co_return;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  consoleLine(
      QStringLiteral("🔑 Token for seller info update available: %1")
          .arg(token && !token->isEmpty() ? QStringLiteral("true") : QStringLiteral("false")));
  const Json* movexa = json::first(order, {"movexa"});
  consoleLine(QStringLiteral("📝 Sending seller info for order %1 (movexa: %2)")
                  .arg(id, movexa ? json::text(*movexa).value_or(QStringLiteral("null"))
                                  : QStringLiteral("null")));
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(id);
  request.body = std::move(body);
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("📡 Response status: %1").arg(reply.status));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString failure = ordersActionFailure(reply, l10n.failedToSave());
  // A failure returns before the sheet is closed and the orders are loaded again, so the sheet
  // stays open behind the banner.
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("❌ Error saving seller info: %1").arg(failure));
    TopNotification::error(this, l10n.error() + QStringLiteral(": ") + failure);
    co_return;
  }
  TopNotification::success(this, l10n.sellerInfoSavedSuccessfully());
  // Both tests are needed: the sheet may be gone by now, and a sheet still there may have no scope
  // around it.
  if (sheet) {
    if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
  }
  _loadOrders();
}

// True is returned only after the server has confirmed the change; an id that is not real, a page
// that is gone and a failed reply all give false.
QCoro::Task<bool> OrdersPage::_toggleMovexaShipping(QString orderId, bool enabled) {
  QPointer self(this);
  if (!orders::isRealOrderId(orderId)) co_return false;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return false;
  consoleLine(QStringLiteral("🚚 Toggling Movexa for order %1: %2")
                  .arg(orderId, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
  ApiRequest request;
  request.method = "PATCH";
  request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/movexa");
  // The inner pair makes this an object with one field, such as {"movexa_enabled": false}.
  request.body = Json{{"movexa_enabled", enabled}};
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The request has been answered here, so false means that the page could not follow up, not that
  // the server left the order as it was.
  if (!self) co_return false;
  consoleLine(QStringLiteral("📡 Toggle Movexa response: %1").arg(reply.status));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString failure = ordersActionFailure(reply, l10n.failedToToggleMovexa());
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("❌ Error toggling Movexa: %1").arg(failure));
    TopNotification::error(this, l10n.failedToToggleMovexa() + QStringLiteral(": ") + failure);
    co_return false;
  }
  QuillonHaptics::lightImpact();
  TopNotification::warning(this, l10n.movexaDisabledHandleShipping());
  _loadOrders();
  co_return true;
}

}  // namespace tellumo::app
