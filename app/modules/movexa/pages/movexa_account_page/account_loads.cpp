// The Account tab's loads: the profile with its earnings merge, the reviews, the waiting terms,
// and the refresh that waits for all of them.
#include <QPointer>

#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Limit in milliseconds for the reviews request; a test may change the working copy below, and
// this constant stays as the value to return to.
constexpr int kAccountLoadTimeoutMs = 5000;
int gAccountLoadTimeoutMs = kAccountLoadTimeoutMs;

std::optional<QString> accountPreference(const char* key) {
  return PreferenceStore::instance().getString(QString::fromLatin1(key));
}

// The first present of the keys, none when it is empty.
std::optional<QString> accountIdFrom(std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (std::optional<QString> value = accountPreference(key)) {
      // An empty value ends the search here, so a later key is not tried even when it holds an id.
      if (value->isEmpty()) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

// Text for the log: the HTTP status when the server answered, otherwise the request's own error,
// since there is no status to show.
QString accountStatusLine(const ApiResponse& reply) {
  return reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error;
}

}  // namespace

void MovexaAccountPage::setLoadTimeoutForTesting(int ms) {
  // Zero or a negative number restores the default of 5000 ms. The value is shared by every page
  // instance, so a test that shortens it has to reset it.
  gAccountLoadTimeoutMs = ms > 0 ? ms : kAccountLoadTimeoutMs;
}

int MovexaAccountPage::loadTimeoutMs() { return gAccountLoadTimeoutMs; }

// Loads in two steps, profile first and earnings second, and schedules a rebuild after each, so
// the tab can show the profile while the earnings are still on their way.
QCoro::Task<void> MovexaAccountPage::_loadUserData() {
  // The page can be destroyed while a request is pending. Every resume checks this pointer before
  // it touches a member.
  QPointer self(this);
  _isLoading = true;
  scheduleRebuild();
  const AppSettings& settings = AppSettings::instance();
  const std::optional<QString> name =
      account::lookupName(accountPreference("username"), accountPreference("movexa_username"),
                          settings.userEmail(), settings.userName());
  if (!name) {
    _setFallbackUserData();
    co_return;
  }
  const ApiResponse reply =
      co_await ApiClient::get(QStringLiteral("/api/movexa/profile/") + ApiClient::segment(*name));
  if (!self) co_return;
  const Json user = reply.member("user");
  // A 200 alone is not enough: the reply must also report success and carry `user` as an object,
  // because accountMapOf looks up keys in it.
  if (reply.status != 200 || !reply.success() || !user.is_object()) {
    consoleLine(QStringLiteral("❌ Driver profile not loaded: ") + accountStatusLine(reply));
    // A refresh that fails keeps the profile an earlier load showed: the fallback would blank
    // the address and phone on screen and in every sheet the tab opens with its record.
    if (_profileLoaded && _userData) {
      _isLoading = false;
      scheduleRebuild();
      co_return;
    }
    _setFallbackUserData();
    co_return;
  }
  // Kept under the second key that lookupName tries, so a later load can find the profile by the
  // backend's username when the `username` preference is absent.
  if (const std::optional<QString> username = account::rowValue(user, "username");
      username && !username->isEmpty()) {
    (void)PreferenceStore::instance().setString(QStringLiteral("movexa_username"), *username);
  }
  setAccountMap(account::accountMapOf(user, *name));
  _profileLoaded = true;
  _isLoading = false;
  scheduleRebuild();
  // During a refresh, _refreshAllData starts the groups and mileage loads itself and waits for
  // them; starting them here too would run them twice.
  if (!_isRefreshing) startAccountMapLoads();

  // `userId` is used when `user_id` is absent or empty: with `user_id` "" and `userId` "42" the
  // request goes out for 42.
  const std::optional<QString> id = accountIdFrom({"user_id"}).has_value()
                                        ? accountIdFrom({"user_id"})
                                        : accountIdFrom({"userId"});
  if (!id) co_return;
  const ApiResponse earnings =
      co_await ApiClient::get(QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*id) +
                              QStringLiteral("/earnings"));
  if (!self) co_return;
  // On failure the figures from the profile record stay as they are. The test of `_userData`
  // guards the dereference in the merge below.
  if (earnings.status != 200 || !earnings.success() || !_userData) {
    consoleLine(QStringLiteral("⚠️ Driver earnings not merged: ") +
                accountStatusLine(earnings));
    co_return;
  }
  account::mergeEarnings(*_userData, earnings.json);
  scheduleRebuild();
}

void MovexaAccountPage::_setFallbackUserData() {
  const AppSettings& settings = AppSettings::instance();
  setAccountMap(account::fallbackAccountMap(settings.userName(), settings.userEmail()));
  _isLoading = false;
  scheduleRebuild();
  if (!_isRefreshing) startAccountMapLoads();
}

// Starts the loads that follow a new account map without waiting for them. A QCoro task runs on
// after its handle is dropped. The mileage load is optional and is skipped when none is set.
void MovexaAccountPage::startAccountMapLoads() {
  (void)_loadUserGroups();
  if (const PageLoad& load = mileageLoad()) (void)load(*this);
}

QCoro::Task<void> MovexaAccountPage::_loadReviews() {
  QPointer self(this);
  // Here `userId` comes first, and its mere presence decides: when it is stored but empty, the
  // result is no id and `user_id` is not consulted.
  const std::optional<QString> id = accountPreference("userId").has_value()
                                        ? accountIdFrom({"userId"})
                                        : accountIdFrom({"user_id"});
  // Shared by the missing id and the failed reply. Unlike the profile, reviews shown before are
  // dropped on failure, and the loading flag is cleared so the section leaves its loading text.
  const auto clear = [this] {
    _reviews = Json::array();
    _averageRating = 0.0;
    _isLoadingReviews = false;
    scheduleRebuild();
  };
  if (!id) {
    clear();
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/reviews/driver/") + ApiClient::segment(*id);
  request.timeoutMs = gAccountLoadTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // A time-out reads as a 408 without success.
  const int status = reply.timedOut ? 408 : reply.status;
  const Json data = reply.member("data");
  // Absent or null `data` counts as an empty list; any other type that is not an array makes the
  // reply unusable.
  bool usable = status == 200 && reply.success() && (data.is_null() || data.is_array());
  if (usable && data.is_array()) {
    // One entry that is not an object rejects the whole list, so code that reads `_reviews` can
    // rely on finding objects.
    for (const Json& review : data) usable = usable && review.is_object();
  }
  if (!usable) {
    consoleLine(QStringLiteral("⚠️ Reviews not loaded: ") +
                (reply.timedOut ? QStringLiteral("HTTP 408") : accountStatusLine(reply)));
    clear();
    co_return;
  }
  _reviews = data.is_array() ? data : Json::array();
  const Json average = reply.member("averageRating");
  // The average passes through text before it is read as a number. If no number comes out, it is
  // 0.0.
  _averageRating = json::number(Json(json::textOr(&average).toStdString())).value_or(0.0);
  _isLoadingReviews = false;
  scheduleRebuild();
}

QCoro::Task<void> MovexaAccountPage::_refreshAllData() {
  QPointer self(this);
  // Must be set before the loads start: _loadUserData runs at once up to its first wait and may
  // reach the fallback, which reads this flag.
  _isRefreshing = true;
  scheduleRebuild();
  // QCoro tasks start when called, so all the loads are under way before the first wait below. The
  // waits only collect them, and the refresh lasts as long as the slowest.
  QCoro::Task<void> profile = _loadUserData();
  QCoro::Task<void> groups = _loadUserGroups();
  std::optional<QCoro::Task<void>> mileage;
  if (const PageLoad& load = mileageLoad()) mileage.emplace(load(*this));
  QCoro::Task<void> credits = _loadWaitingChargeCredits();
  QCoro::Task<void> reviews = _loadReviews();
  co_await profile;
  co_await groups;
  if (mileage) co_await *mileage;
  co_await credits;
  co_await reviews;
  if (!self) co_return;
  _isRefreshing = false;
  scheduleRebuild();
}

QCoro::Task<void> MovexaAccountPage::_loadWaitingTimeSettings() {
  QPointer self(this);
  // Loads once per page. The flag is set only after a usable reply, so a failed attempt can be
  // repeated by calling again.
  if (_waitingSettingsLoaded) co_return;
  const std::optional<QString> id = accountIdFrom({"user_id"});
  if (!id) co_return;
  const ApiResponse reply =
      co_await ApiClient::get(QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*id) +
                              QStringLiteral("/waiting-settings"));
  if (!self) co_return;
  if (reply.status != 200 || !reply.success()) co_return;
  const auto minutes = reply.json.find("waiting_free_minutes");
  const auto rate = reply.json.find("waiting_rate_per_hour");
  // A missing key is accepted and gets a default later, but a present value of the wrong type
  // rejects both settings, before the conversions below run.
  const bool minutesOk = minutes == reply.json.end() || minutes->is_number_integer();
  const bool rateOk = rate == reply.json.end() || rate->is_number();
  if (!minutesOk || !rateOk) {
    consoleLine(QStringLiteral("❌ Error loading waiting settings: ") +
                QStringLiteral("unexpected value"));
    co_return;
  }
  // Defaults are 15 minutes and a rate of 25: a reply holding only a rate of 30 gives 15 and 30.0.
  _freeWaitingMinutes = minutes == reply.json.end() ? 15 : static_cast<int>(minutes->get<qint64>());
  _waitingRatePerHour = rate == reply.json.end() ? 25.0 : rate->get<double>();
  // The stored pair mirrors the backend. _saveWaitingTimeSettings returns the rows to it when a
  // save fails.
  _storedFreeMinutes = _freeWaitingMinutes;
  _storedRatePerHour = _waitingRatePerHour;
  _waitingSettingsLoaded = true;
  scheduleRebuild();
}

QCoro::Task<void> MovexaAccountPage::_saveWaitingTimeSettings() {
  QPointer self(this);
  const std::optional<QString> id = accountIdFrom({"user_id"});
  if (!id) co_return;
  Json body = Json::object();
  body["waiting_free_minutes"] = _freeWaitingMinutes;
  body["waiting_rate_per_hour"] = _waitingRatePerHour;
  const ApiResponse reply =
      co_await ApiClient::put(QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*id) +
                                  QStringLiteral("/waiting-settings"),
                              body);
  if (!self) co_return;
  if (reply.status == 200 && reply.success()) {
    consoleLine(QStringLiteral("✅ Waiting settings saved"));
    // Taken from the body that was sent, not from the members, which another edit may have changed
    // while the request was pending.
    _storedFreeMinutes = body["waiting_free_minutes"].get<int>();
    _storedRatePerHour = body["waiting_rate_per_hour"].get<double>();
    co_return;
  }
  // Only a request that got no answer is logged here; a refusal by the server goes straight on to
  // the same rollback and notification.
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error saving waiting settings: ") + reply.error);
  }
  // The rows show what the backend holds, not a value it refused.
  _freeWaitingMinutes = _storedFreeMinutes;
  _waitingRatePerHour = _storedRatePerHour;
  TopNotification::error(this, l10n().failedToSaveWaitingTimeSettings());
  scheduleRebuild();
}

QCoro::Task<void> MovexaAccountPage::applyWaitingEdit(std::optional<int> minutes,
                                                      std::optional<double> rateUsd) {
  // The new values show at once and are rolled back if the save fails. An omitted argument keeps
  // its current value, yet both are sent: 20 minutes without a rate sends 20 and the present rate.
  if (minutes) _freeWaitingMinutes = *minutes;
  if (rateUsd) _waitingRatePerHour = *rateUsd;
  scheduleRebuild();
  co_await _saveWaitingTimeSettings();
}

}  // namespace tellumo::app
