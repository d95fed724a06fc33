// The driver frame's AI order suggestions: the check, its sheet, the bid pad and the submission.
#include <QTimer>

#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/platform/geolocation_client.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// How long, in milliseconds, a suggested order stays out of later checks. It is shared by every
// frame in the process and is read when a block starts, so a change leaves blocks already running
// as they are.
int gBlockMs = static_cast<int>(ai::kBlockSeconds * 1000);

// Gives 0 when no id is stored or the text is not a whole number, and callers can take 0 as "no
// driver". Surrounding spaces are dropped first, so " 17 " reads as 17.
qint64 aiDriverId() {
  const std::optional<QString> stored =
      PreferenceStore::instance().getString(QStringLiteral("user_id"));
  if (!stored) return 0;
  bool ok = false;
  const qint64 id = stored->trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

// The first of the two names that holds an array wins, even when that array is empty. Any status
// but 200 gives an empty array, so a failed vehicle request only means a suggestion without a
// vehicle.
Json aiVehicleList(const ApiResponse& reply) {
  if (reply.status != 200) return Json::array();
  for (const char* name : {"vehicles", "data"}) {
    const Json list = reply.member(name);
    if (list.is_array()) return list;
  }
  return Json::array();
}

}  // namespace

// Zero or a negative value puts the default block time back.
void MovexaMainPage::setSuggestionBlockForTesting(int ms) {
  gBlockMs = ms > 0 ? ms : static_cast<int>(ai::kBlockSeconds * 1000);
}

// No suggestion over the navigation screen, nor over the board while it offers Resume: a sheet
// coming up there takes the click the driver meant for Resume.
bool MovexaMainPage::suggestionHeldBack() const {
  // An open navigation modal holds suggestions back on every tab, an active run only while the
  // orders tab is the current one.
  return navigationModalOpenNotifier().value() ||
         (navigationRunActiveNotifier().value() && _currentIndex == kOrdersTab);
}

// Runs one check from start to end: the gates, the position, the vehicles, the opportunities, the
// choice and the sheet. The frame can be destroyed during any co_await, so self is tested after
// each one before a member is touched.
QCoro::Task<void> MovexaMainPage::_checkAiOrderSuggestions() {
  QPointer self(this);
  if (_disposed) co_return;
  const AppSettings& settings = AppSettings::instance();
  if (!settings.lastMileEnabled() || _isCheckingAiSuggestions) co_return;
  // Set before the first suspension, so a second call made while this one waits returns at the
  // test above. It stays set until the sheet has closed.
  _isCheckingAiSuggestions = true;
  // Every way out below clears the flag while the frame lives.
  auto stop = [self] {
    if (self) self->_isCheckingAiSuggestions = false;
  };
  if (!ai::spacingAllowsCheck(_lastAiCheck, Clock::now())) co_return stop();
  // Leaving here does not touch _lastAiCheck, so a check that was held back does not use up the
  // spacing.
  if (suggestionHeldBack() || _isAiSuggestionSheetOpen) co_return stop();
  // Stamped before the position and the requests, so an attempt that fails further down still
  // counts towards the spacing.
  _lastAiCheck = Clock::now();

  const Geolocation geolocation;
  const bool serviceOn = co_await geolocation.isLocationServiceEnabled();
  if (!self) co_return;
  if (!serviceOn) co_return stop();
  LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
  // Only a plain denial is worth asking about again; DeniedForever goes straight to the exit
  // below.
  if (permission == LocationPermission::Denied) {
    permission = co_await geolocation.requestPermission();
    if (!self) co_return;
  }
  if (permission == LocationPermission::Denied || permission == LocationPermission::DeniedForever) {
    co_return stop();
  }
  const PositionResult fix = co_await geolocation.getCurrentPosition(ai::kPositionTimeoutMs);
  if (!self) co_return;
  if (!fix.ok()) {
    // Expected failures, such as a switched-off location service, end the check without a log
    // line; the others are logged first.
    if (!ai::isExpectedAiLocationFailure(fix.errorMessage)) {
      consoleLine(QStringLiteral("❌ AI order suggestion error: ") + fix.errorMessage);
    }
    co_return stop();
  }
  const GeoPosition position = *fix.position;

  const qint64 driverId = aiDriverId();
  if (driverId == 0) co_return stop();

  ApiRequest vehiclesRequest;
  vehiclesRequest.path = QStringLiteral("/api/movexa/vehicles/") + ApiClient::segment(driverId);
  vehiclesRequest.timeoutMs = ai::kVehiclesTimeoutMs;
  const ApiResponse vehiclesReply = co_await ApiClient::send(std::move(vehiclesRequest));
  if (!self) co_return;
  // This reply is not a condition for going on: with no usable list the suggestion is shown
  // without a vehicle.
  const Json vehicles = aiVehicleList(vehiclesReply);

  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/last-mile-opportunities");
  request.query = ai::opportunitiesQuery(driverId, position.latitude, position.longitude,
                                         ai::radiusMetres(settings.aiSuggestionRadiusKm()));
  request.timeoutMs = ai::kOpportunitiesTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // No answer at all is logged, while an answer with another status than 200 ends the check
  // silently.
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ AI order suggestion error: ") + reply.error);
    co_return stop();
  }
  if (reply.status != 200) co_return stop();
  const Json opportunities = reply.member("opportunities");
  if (!opportunities.is_array() || opportunities.empty()) co_return stop();

  // Orders still in _suggestedOrderIds are passed over, so the next best one can come up instead.
  const std::optional<ai::BestOpportunity> best =
      ai::bestOpportunity(opportunities, _suggestedOrderIds, position.latitude, position.longitude);
  if (!best || best->points < 0) co_return stop();
  // The driver may have opened the run, or come to its Resume, while the requests were out.
  if (_isAiSuggestionSheetOpen || suggestionHeldBack()) co_return stop();

  QuillonHaptics::mediumImpact();
  // Nothing suspends between the last hold-back test and this line, so no other check can slip in
  // before the flag is set.
  _isAiSuggestionSheetOpen = true;
  const qint64 orderId = ai::orderIdOf(best->record);
  // An order without a readable id, -1, cannot be remembered, so a later check may suggest it
  // again.
  if (orderId != -1) {
    _suggestedOrderIds.insert(orderId);
    // The block runs from the moment of showing, not from closing. The frame is the timer's
    // context object, so Qt drops the call if the frame is destroyed first, which is why the plain
    // this is enough here.
    QTimer::singleShot(gBlockMs, this, [this, orderId] { _suggestedOrderIds.remove(orderId); });
  }
  // The first vehicle in the list stands for the driver's vehicle, on the sheet and in a later
  // bid.
  const std::optional<Json> vehicle =
      vehicles.empty() ? std::nullopt : std::optional<Json>(vehicles.front());
  QCoro::Task<Json> shown = _showAiOrderSuggestionSheet(best->record, vehicle);
  // Waits until the sheet closes, which keeps both flags set for as long as it is up. The result
  // is not needed here because _showAiOrderSuggestionSheet has already acted on it.
  const Json closedWith = co_await std::move(shown);
  (void)closedWith;
  if (!self) co_return;
  _isAiSuggestionSheetOpen = false;
  stop();
}

// The record and the vehicle are taken by value because the coroutine goes on using them after it
// suspends, when a caller's reference could be gone. The bid pad can be reached through the
// sheet's callback or through its closing result.
QCoro::Task<Json> MovexaMainPage::_showAiOrderSuggestionSheet(Json record,
                                                              std::optional<Json> vehicle) {
  QPointer self(this);
  if (_disposed) co_return Json();
  const AppSettings& settings = AppSettings::instance();
  const AiSuggestionFacts facts =
      AiSuggestionFacts::of(record, vehicle, settings.isLightMode(this));
  auto* sheet = new AiSuggestionSheet(facts, settings, [self, record, vehicle] {
    if (self) self->_showAiBidNumpad(record, vehicle);
  });
  QCoro::Task<Json> closing = QuillonBottomSheet::show(sheet, this);
  // Emitted after show has been called but before the wait, so listeners get the sheet while its
  // result is still open.
  emit aiSuggestionSheetOpened(sheet);
  const Json result = co_await std::move(closing);
  if (!self) co_return result;
  // The type is tested first because get<std::string>() throws on a null or any other value that
  // is not a string.
  if (result.is_string() && result.get<std::string>() == "bid") _showAiBidNumpad(record, vehicle);
  co_return result;
}

// The facts are built again from the record rather than handed over by the sheet, so the pad
// follows the settings as they are when it opens.
void MovexaMainPage::_showAiBidNumpad(Json record, std::optional<Json> vehicle) {
  if (_disposed) return;
  const AppSettings& settings = AppSettings::instance();
  const AiSuggestionFacts facts =
      AiSuggestionFacts::of(record, vehicle, settings.isLightMode(this));
  QPointer self(this);
  auto* pad = new AiBidPad(facts, settings, [self, record, vehicle](double amount) {
    // The submission is started and not waited for; it reports its own outcome in a banner. The
    // amount is still in the display currency at this point.
    if (self) (void)self->_submitAiBid(record, vehicle, amount);
  });
  // Not awaited: the pad hands over its amount itself.
  (void)QuillonBottomSheet::show(pad, this);
}

// Places the driver's amount in two steps: it looks up the open auctions, then bids on the one for
// this order or, if there is none, accepts the order directly. The second request depends on the
// first, so they must run in this order.
QCoro::Task<void> MovexaMainPage::_submitAiBid(Json record, std::optional<Json> vehicle,
                                               double displayAmount) {
  QPointer self(this);
  if (_disposed) co_return;
  const AppSettings& settings = AppSettings::instance();
  const AppLocalizations l10n = AppLocalizations::ofOrEnglish(this);
  // Typed in the display currency, sent in US dollars: converted once, whole cents.
  const double amountUsd = ai::displayAmountToUsd(displayAmount, aiDisplayRate(settings));
  // Only for the success banner, so the driver sees the amount as entered while the request
  // carries dollars.
  const QString typed = aiDisplayAmountText(settings, displayAmount);
  const qint64 driverId = aiDriverId();
  PreferenceStore& prefs = PreferenceStore::instance();
  std::optional<QString> userName = prefs.getString(QStringLiteral("username"));
  // The second key is read only when the first is absent; a stored empty name counts as found.
  // With neither, the bid goes out with an empty user name.
  if (!userName) userName = prefs.getString(QStringLiteral("movexa_username"));
  const SecureStorage storage;
  std::optional<QString> token = co_await storage.read(QStringLiteral("auth_token"));
  if (!self) co_return;
  // The same fallback for the token: a stored empty one stops the search, and the requests then go
  // without a token.
  if (!token) {
    token = co_await storage.read(QStringLiteral("token"));
    if (!self) co_return;
  }
  // The key is checked first because operator[] on this non-const record would insert a null entry
  // for a missing one.
  const QString orderId = json::textOr(record.contains("order_id") ? &record["order_id"] : nullptr);
  // The banner shows the failure as the error reads, "Exception: " and all.
  auto fail = [self, l10n](const QString& why) {
    // The lambda may run after a suspension, so it does its own test before using the frame as the
    // banner's parent.
    if (!self) return;
    TopNotification::error(
        self, l10n.tr(QStringLiteral("Bid failed")) + QStringLiteral(": Exception: ") + why);
  };

  ApiRequest lookup;
  lookup.path = QStringLiteral("/api/movexa/auctions");
  lookup.query.addQueryItem(QStringLiteral("status"), QStringLiteral("open"));
  lookup.timeoutMs = ai::kAuctionsTimeoutMs;
  if (token && !token->isEmpty()) lookup.token = token;
  const ApiResponse auctions = co_await ApiClient::send(std::move(lookup));
  if (!self) co_return;
  // A lookup that got no answer, or one the backend could not serve, sends nothing: only a
  // lookup that worked without a match leads to the direct acceptance.
  if (!auctions.answered()) co_return fail(auctions.error);
  if (auctions.status != 200) co_return fail(QStringLiteral("HTTP %1").arg(auctions.status));
  const std::optional<qint64> auctionId = ai::auctionIdFor(auctions.json, record);

  ApiRequest post;
  post.method = "POST";
  if (token && !token->isEmpty()) post.token = token;
  // The lookup result picks both path and body. If order 7 has open auction 12, the post goes to
  // auctions/12/bids; without an auction it goes to accept-order/7.
  if (!auctionId) {
    post.path = QStringLiteral("/api/movexa/accept-order/") + ApiClient::segment(orderId);
    post.body = ai::acceptanceBody(driverId, amountUsd);
  } else {
    post.path = QStringLiteral("/api/movexa/auctions/") + ApiClient::segment(*auctionId) +
                QStringLiteral("/bids");
    post.body = ai::bidBody(driverId, userName.value_or(QString()), amountUsd,
                            vehicle ? &*vehicle : nullptr);
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(post));
  if (!self) co_return;
  if (!reply.answered()) co_return fail(reply.error);
  // A bid may be answered with 200 or 201, a direct acceptance only with 200; anything else is
  // shown as a failure.
  const bool accepted =
      auctionId ? (reply.status == 200 || reply.status == 201) : reply.status == 200;
  if (!accepted) co_return fail(QStringLiteral("HTTP %1").arg(reply.status));
  QuillonHaptics::heavyImpact();
  if (auctionId) {
    TopNotification::success(this, QStringLiteral("Bid submitted for Order #") + orderId +
                                       QStringLiteral("  ") + typed + QStringLiteral(" 🎯"));
  } else {
    TopNotification::success(this, QStringLiteral("Order #") + orderId +
                                       QStringLiteral(" accepted! ") + typed +
                                       QStringLiteral(" 🎯"));
  }
}

}  // namespace tellumo::app
