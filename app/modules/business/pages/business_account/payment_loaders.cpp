// The seller's money figures: the earnings summary (with the orders as stand-by), the earnings
// history, the waiting-charge deductions and, for a group's admin, each member's earnings.
// A 401 renews the token once per candidate and the new token serves the rest of the load; a
// call that gets no answer or a reply that is no JSON object ends the load and keeps the data.
#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

namespace {

// How the loaders read one reply.
enum class MoneyReading { Usable, Renew, Next, Broken };

// Sorts a reply in a fixed order: no answer is Broken, 401 is Renew, another status than 200 is
// Next, and a 200 without a JSON object is Broken. Only "success" being the boolean true makes it
// Usable; the text "true" or a missing member gives Next. So a 404 lets the loaders try another
// path, while a 200 holding a list stops them.
MoneyReading moneyReadingOf(const ApiResponse& reply) {
  if (!reply.answered()) return MoneyReading::Broken;
  if (reply.status == 401) return MoneyReading::Renew;
  if (reply.status != 200) return MoneyReading::Next;
  if (!reply.isObject()) return MoneyReading::Broken;
  return reply.member("success") == Json(true) ? MoneyReading::Usable : MoneyReading::Next;
}

// Trimming turns a name of spaces alone into an empty one, which _loadEarningsData takes as no
// name.
QString moneyUsername(const Json& profile) {
  return json::textOr(json::first(profile, {"username"})).trimmed();
}

// The request of one candidate path; the user name goes in as a query value or as one
// percent-encoded segment.
ApiRequest moneyCandidateRequest(const payment_rules::Candidate& candidate, const QString& username,
                            const std::optional<QString>& token) {
  // arg() is called only when the path has a place for the name, since Qt warns about an argument
  // without a marker.
  QString path = candidate.path;
  if (path.contains(QLatin1String("%1"))) path = path.arg(ApiClient::segment(username));
  ApiRequest request = StoredToken::request("GET", path, token);
  if (candidate.byName) request.query.addQueryItem(QStringLiteral("username"), username);
  return request;
}

}  // namespace

// Tries the earnings address plainly and then, if a user name is known, with the name as a query
// value. The first usable reply fills the summary, the group figures and the recent payouts
// together and ends the load. When no candidate is usable, the orders stand in for the total and
// the seller is told. _moneyLoadsFinished rises once for each load that ends while the page lives.
QCoro::Task<void> BusinessAccountPage::_loadEarningsData() {
  QPointer self(this);
  std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    ++_moneyLoadsFinished;
    co_return;
  }
  const QString username = moneyUsername(_userData);
  std::vector<payment_rules::Candidate> candidates{{QStringLiteral("/api/business/earnings"), false}};
  if (!username.isEmpty()) candidates.push_back({QStringLiteral("/api/business/earnings"), true});
  for (const payment_rules::Candidate& candidate : candidates) {
    ApiRequest request = moneyCandidateRequest(candidate, username, token);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return;
    const MoneyReading reading = moneyReadingOf(reply);
    if (reading == MoneyReading::Broken) {
      // The figures on screen stay: zeros would read as a real balance of nothing.
      consoleLine(QStringLiteral("❌ Error loading earnings: %1")
                      .arg(reply.error.isEmpty() ? reply.jsonError : reply.error));
      ++_moneyLoadsFinished;
      co_return;
    }
    if (reading == MoneyReading::Renew) {
      const std::optional<QString> fresh = co_await _refreshToken();
      if (!self) co_return;
      // The renewed token goes to the next candidate, and to the orders request if none is left;
      // the refused request is not sent again. If the renewal fails, the old token stays in use.
      if (fresh) token = fresh;
      continue;
    }
    if (reading != MoneyReading::Usable) continue;
    _earningsData = payment_rules::earningsSummary(reply.member("earnings"));
    const Json group = reply.member("groupEarnings");
    // A null group clears the former record, so the figures of a group the seller has left do not
    // linger.
    _groupEarnings = group.is_null() ? Json() : payment_rules::groupEarningsRecord(group);
    _recentPayouts = payment_rules::recentPayoutRecords(reply.member("recentPayouts"));
    ++_moneyLoadsFinished;
    co_return;
  }
  (void)co_await _loadEarningsFromOrdersFallback(token);
  if (!self) co_return;
  // Also after the stand-by: what it shows is gross sales, not money that can be paid out.
  _showSafeNotification(QStringLiteral("Earnings could not be loaded. Please refresh."), true);
  ++_moneyLoadsFinished;
}

// Sums the seller's orders into the total when the earnings address gave nothing usable. Only two
// members of _earningsData are written, so the others keep their earlier values. False means the
// reply was unusable and nothing was changed; true is also returned when the page is gone, so the
// caller has to check its own pointer.
QCoro::Task<bool> BusinessAccountPage::_loadEarningsFromOrdersFallback(
    std::optional<QString> token) {
  QPointer self(this);
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/business/orders"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return true;
  if (reply.status != 200 || !reply.isObject()) co_return false;
  const Json orders = reply.member("orders");
  if (reply.member("success") != Json(true) || !orders.is_array()) co_return false;
  // Only the total: the available balance and the payouts are the backend's to say.
  _earningsData["totalEarnings"] = payment_rules::ordersEarnings(orders);
  _earningsData["lastUpdated"] = Clock::now().toString(Qt::ISODateWithMs).toStdString();
  co_return true;
}

// Walks the candidate paths for one leaf, such as "waiting-charges", and returns the first usable
// reply. An empty result can mean that the page is gone, that a reply was Broken, or that the
// candidates ran out, so callers test their own page pointer before touching members. A Broken
// reply ends the walk at once, without trying the remaining paths.
QCoro::Task<std::optional<ApiResponse>> BusinessAccountPage::_loadFromAccountCandidates(
    QString leaf, std::optional<QString> token) {
  QPointer self(this);
  const QString username = moneyUsername(_userData);
  for (const payment_rules::Candidate& candidate : payment_rules::accountCandidates(username, leaf)) {
    ApiRequest request = moneyCandidateRequest(candidate, username, token);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return std::nullopt;
    const MoneyReading reading = moneyReadingOf(reply);
    if (reading == MoneyReading::Broken) co_return std::nullopt;
    if (reading == MoneyReading::Renew) {
      const std::optional<QString> fresh = co_await _refreshToken();
      if (!self) co_return std::nullopt;
      // token is this coroutine's own copy: the new value serves the remaining candidates here and
      // does not reach the caller's variable.
      if (fresh) token = fresh;
      continue;
    }
    if (reading == MoneyReading::Usable) co_return reply;
  }
  co_return std::nullopt;
}

QCoro::Task<void> BusinessAccountPage::_loadEarningsHistory() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  // Looked up once before the requests and handed to earningsHistoryRow for each entry.
  const QString sale = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("sale"));
  QCoro::Task<std::optional<ApiResponse>> loading =
      _loadFromAccountCandidates(QStringLiteral("earnings-history"), token);
  const std::optional<ApiResponse> reply = co_await loading;
  if (!self) co_return;
  Json entries = reply ? reply->member("transactions") : Json();
  // The list is taken from "transactions" and, when that is null, from "earnings". If both are
  // null the reply still counts as valid and gives an empty history.
  if (reply && entries.is_null()) entries = reply->member("earnings");
  if (!reply || (!entries.is_null() && !entries.is_array())) {
    _earningsHistory = Json::array();
    ++_moneyLoadsFinished;
    co_return;
  }
  Json rows = Json::array();
  for (const Json& entry : entries.is_array() ? entries : Json::array()) {
    // Entries that are not objects are left out one by one: a list of two records and a number
    // gives two rows.
    if (entry.is_object()) rows.push_back(payment_rules::earningsHistoryRow(entry, sale));
  }
  _earningsHistory = std::move(rows);
  ++_moneyLoadsFinished;
}

// Replaces the waiting charges as a whole or not at all. The new list is gathered in kept and
// moved into the page only after the last entry has been checked.
QCoro::Task<void> BusinessAccountPage::_loadWaitingChargeDeductions() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    ++_moneyLoadsFinished;
    co_return;
  }
  QCoro::Task<std::optional<ApiResponse>> loading =
      _loadFromAccountCandidates(QStringLiteral("waiting-charges"), token);
  const std::optional<ApiResponse> reply = co_await loading;
  if (!self) co_return;
  const Json charges = reply ? reply->member("charges") : Json();
  // A usable reply with null charges counts as an empty list and clears the old charges, whereas a
  // missing reply or a value of another type leaves them alone.
  const bool listed = reply && (charges.is_null() || charges.is_array());
  Json kept = Json::array();
  bool records = listed;
  for (const Json& charge : listed && charges.is_array() ? charges : Json::array()) {
    // One entry that is no object spoils the whole list: a record followed by the number 7 leaves
    // the former charges in place.
    records = records && charge.is_object();
    kept.push_back(charge);
  }
  // Anything but a list of records keeps the charges shown.
  if (records) _waitingCharges = std::move(kept);
  ++_moneyLoadsFinished;
}

// Returns the members' earnings to the caller instead of storing them in the page. It sends one
// request, without other candidates or a token renewal. An empty list stands for every failure as
// well as for a group without entries, so the caller cannot tell these apart.
QCoro::Task<std::vector<Json>> BusinessAccountPage::_loadGroupMemberEarnings() {
  QPointer self(this);
  if (!_currentGroup.is_object() || !_isCurrentGroupAdmin()) co_return {};
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return {};
  const Json* id = json::first(_currentGroup, {"id"});
  // The id is copied out of _currentGroup before the request, so a change of group during the wait
  // does not affect it.
  const std::optional<QString> idText = id ? json::text(*id) : std::nullopt;
  if (!idText) co_return {};
  ApiRequest request = StoredToken::request(
      "GET", QStringLiteral("/api/business/group/%1/member-earnings").arg(ApiClient::segment(*idText)),
      token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self || reply.status != 200 || !reply.isObject()) co_return {};
  const Json members = reply.member("memberEarnings");
  if (reply.member("success") != Json(true) || !members.is_array()) co_return {};
  std::vector<Json> list;
  for (const Json& member : members) {
    // One malformed entry discards the members already collected, so a partial list is not
    // returned as if it were complete.
    if (!member.is_object()) co_return {};
    list.push_back(member);
  }
  co_return list;
}

}  // namespace tellumo::app
