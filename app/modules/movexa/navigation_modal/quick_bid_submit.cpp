/*
 * Turns a suggested order into a backend action in two requests. The first asks for the driver's
 * active auctions, and its outcome picks the second: a bid on the auction found for this order, or
 * direct acceptance of the order. Both choices carry the same amount, converted once to US dollars
 * before the first request. The coroutine suspends at each request and checks `screen` again on
 * resuming, since the widget can be destroyed in the meantime.
 */
#include "modules/movexa/navigation_modal/quick_bid_submit.h"

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "modules/movexa/navigation_modal/quick_bid_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_rules.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// A currency without a row gives 1.0, so the typed amount is taken as dollars.
double displayRate(const AppSettings& settings) {
  const display_rules::Currency* row = display_rules::findCurrency(settings.effectiveCurrency());
  return row ? row->rate : 1.0;
}

}  // namespace

// The parameters are held by value because the coroutine frame outlives the call, while a caller's
// temporaries may not; the QPointer becomes null if the widget is destroyed during a wait.
QCoro::Task<bool> submitAiBid(QPointer<QWidget> screen, Json suggestion, double displayAmount,
                              std::function<void()> hideSuggestion) {
  const AppSettings& settings = AppSettings::instance();
  // A copy: the screen's translations may go with it while a request runs.
  const AppLocalizations l10n = AppLocalizations::ofOrEnglish(screen);
  const QString bidFailed = l10n.tr(QStringLiteral("bidFailed"));
  const QString orderId = quickbid::orderIdText(suggestion);
  // Typed in the display currency; the backend holds US dollars, to the cent.
  const double amountUsd = quickbid::displayAmountToUsd(displayAmount, displayRate(settings));
  const std::optional<qint64> driverId = lastmile::preferenceDriverId();
  if (!driverId || orderId.isEmpty()) {
    consoleLine(QStringLiteral("❌ Quick bid: no driver id or order id"));
    if (screen) TopNotification::error(screen, bidFailed);
    co_return false;
  }
  const QString userName = PreferenceStore::instance()
                               .getString(QStringLiteral("username"))
                               .value_or(l10n.tr(QStringLiteral("driver")));

  ApiRequest lookup;
  lookup.path = QStringLiteral("/api/auctions/active");
  lookup.query.addQueryItem(QStringLiteral("driver_id"), QString::number(*driverId));
  const ApiResponse auctions = co_await ApiClient::send(std::move(lookup));
  // If the screen went away during the lookup, the bid is dropped before anything is posted.
  if (!screen) co_return false;
  const quickbid::AuctionLookup found =
      auctions.answered() && auctions.hasJson()
          ? quickbid::readAuctionLookup(auctions.status, auctions.json, orderId)
          : quickbid::AuctionLookup{};
  // Stopping here keeps a failed lookup from passing for "no auction", which would accept the
  // order outright.
  if (found.outcome == quickbid::AuctionLookup::Outcome::Failed) {
    consoleLine(QStringLiteral("❌ Quick bid: auction lookup failed (") +
                (auctions.answered() ? QString::number(auctions.status) : auctions.error) +
                QLatin1Char(')'));
    TopNotification::error(screen, bidFailed);
    co_return false;
  }

  const bool onAuction = found.outcome == quickbid::AuctionLookup::Outcome::Auction;
  ApiRequest post;
  post.method = "POST";
  if (onAuction) {
    post.path = QStringLiteral("/api/auctions/") + ApiClient::segment(found.auctionId) +
                QStringLiteral("/bid");
    post.body = quickbid::bidBody(*driverId, userName, amountUsd,
                                  l10n.tr(QStringLiteral("aiSuggestionDuringNav")));
  } else {
    post.path = QStringLiteral("/api/movexa/accept-order/") + ApiClient::segment(orderId);
    post.body = quickbid::acceptBody(*driverId, amountUsd);
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(post));
  if (!screen) co_return false;
  // A bid needs 200 or 201 and the reply's own success(); a direct acceptance goes by status 200
  // alone.
  const bool accepted = onAuction ? (reply.status == 200 || reply.status == 201) && reply.success()
                                  : reply.status == 200;
  if (!accepted) {
    consoleLine(QStringLiteral("❌ Quick bid refused: ") +
                (reply.answered()
                     ? QString::number(reply.status) + QLatin1Char(' ') + reply.message()
                     : reply.error));
    TopNotification::error(screen, bidFailed);
    co_return false;
  }
  QuillonHaptics::heavyImpact();
  const QString what =
      l10n.tr(onAuction ? QStringLiteral("bidSubmittedForOrder") : QStringLiteral("orderAccepted"));
  // `amountUsd` is the amount posted, so the banner is based on it and not on the typed one.
  TopNotification::success(screen, what + QStringLiteral(" #") + orderId + QLatin1Char(' ') +
                                       settings.formatCurrency(amountUsd) + QStringLiteral(" 🎯"));
  // Calling an empty std::function throws, so it is tested first.
  if (hideSuggestion) hideSuggestion();
  co_return true;
}

}  // namespace tellumo::app
