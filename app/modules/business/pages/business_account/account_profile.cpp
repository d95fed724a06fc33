// The tab's profile: its load (with the records that stand in before the first real one), the
// profile update, the saved payment methods and the payment set-up flag.
#include <QUrl>

#include "config/app_config.h"
#include "modules/business/pages/business_account/account_profile_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

void BusinessAccountPage::_storeProfile(Json record, bool real) {
  _userData = std::move(record);
  _hasRealProfile = _hasRealProfile || real;
  _isLoading = false;
  _isFirstLoad = false;
  _rebuild();
}

QCoro::Task<void> BusinessAccountPage::_loadUserData() {
  QPointer self(this);
  // The loading state appears only before the first record; later reloads run while the tab keeps
  // showing what it has.
  if (_isFirstLoad && !_isLoading) {
    _isLoading = true;
    _rebuild();
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  consoleLine(QStringLiteral("👤 Loading business profile..."));
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/users/profile"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString placeholder = AppConfig::current().placeholderAccountEmail;
  const Json user = reply.member("user");
  // Needs all three: status 200, success as the JSON value true, and a user that is not null.
  // Anything else goes to the fallbacks below.
  if (reply.status == 200 && reply.member("success") == Json(true) && !user.is_null()) {
    _storeProfile(account_rules::normaliseBusinessProfile(user), true);
    ++_profileLoadsFinished;
    // Runs after _storeProfile because it reads the new _userData. The load counter has already
    // gone up by now, whereas profileLoaded waits for both follow-ups.
    co_await _synchronizeBiometricSettings();
    if (!self) co_return;
    co_await _refreshPaymentSetupStatus();
    if (!self) co_return;
    emit profileLoaded();
    co_return;
  }
  // True when there is no answer or no JSON, which leads to the demo record. A refusal with a JSON
  // body, such as a 401, is not counted here and builds the record from the settings instead.
  const bool failed = !reply.answered() || !reply.hasJson();
  if (_hasRealProfile) {
    // A failed reload keeps the profile the tab already shows.
    consoleLine(QStringLiteral("⚠️ Profile reload failed; keeping the current profile"));
    _isLoading = false;
    _isFirstLoad = false;
    _rebuild();
  } else if (failed) {
    _hasPaymentSetup = false;
    _storeProfile(account_rules::demoProfileRecord(l10n, placeholder), false);
  } else {
    const account_rules::SettingsIdentity identity{_appSettings->userId(), _appSettings->userName(),
                                                   _appSettings->userEmail()};
    _storeProfile(account_rules::settingsProfileRecord(identity, l10n, placeholder, Clock::now()),
                  false);
  }
  ++_profileLoadsFinished;
  emit profileLoaded();
}

// Gives true only when the backend confirmed the change and the record on the page already
// contains it. Each failure shows its own notification and leaves _userData as it was.
QCoro::Task<bool> BusinessAccountPage::_updateUserData(Json fields) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return false;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  std::optional<QString> userId = _appSettings->userId();
  if (userId && userId->isEmpty()) userId.reset();
  // The stand-in records never name a user: their placeholders must not reach the backend.
  if (!userId && _hasRealProfile) userId = json::text(_userData.value("username", Json()));
  if (!userId && _hasRealProfile) userId = json::text(_userData.value("email", Json()));
  if (!userId) {
    _showSafeNotification(
        l10n.errorUpdatingProfile() + QStringLiteral(": ") + QStringLiteral("User ID not found"),
        true);
    co_return false;
  }
  ApiRequest request = StoredToken::request("PUT", QStringLiteral("/api/business/profile"), token);
  request.body = account_rules::profileUpdateBody(*userId, fields);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return false;
  if (reply.status == 200 && reply.member("success") == Json(true)) {
    // The fields just sent are merged into the local record, so the page shows them without
    // another load.
    _userData = account_rules::mergeProfileFields(_userData, fields);
    _rebuild();
    _showSafeNotification(l10n.profileUpdatedSuccess());
    co_return true;
  }
  if (reply.status == 200 && reply.hasJson()) {
    const Json message = reply.member("message");
    _showSafeNotification(l10n.failedToUpdateProfile() + QStringLiteral(": ") +
                              json::text(message).value_or(l10n.unknownError()),
                          true);
  } else if (reply.answered() && reply.status != 200) {
    _showSafeNotification(l10n.failedUpdateProfile(), true);
  } else {
    // Reached without an answer or with a 200 that has no JSON; the connection error is preferred,
    // and the parse error fills in when it is empty.
    const QString why = reply.error.isEmpty() ? reply.jsonError : reply.error;
    _showSafeNotification(l10n.errorUpdatingProfile() + QStringLiteral(": ") + why, true);
  }
  co_return false;
}

QCoro::Task<void> BusinessAccountPage::_synchronizeBiometricSettings() {
  PreferenceStore& prefs = PreferenceStore::instance();
  const QString key = QString::fromLatin1(settings_keys::kBiometricEnabled);
  const bool stored = prefs.getBool(key).value_or(false);
  const bool wanted = json::flag(_userData.value("biometric_enabled", Json()), json::FlagNumberOne);
  // Writes only on a difference. A preference that was never stored counts as false, so a profile
  // without the flag causes no write.
  if (stored != wanted && !prefs.setBool(key, wanted)) {
    consoleLine(QStringLiteral("⚠️ Biometric preference could not be written"));
  }
  co_return;
}

// Either source is enough: the profile record itself, or the flag that _refreshPaymentSetupStatus
// keeps from the last lookup.
bool BusinessAccountPage::paymentRequirementMet() const {
  return hasConnectedPaymentSetup(_userData) || _hasPaymentSetup;
}

QCoro::Task<std::vector<Json>> BusinessAccountPage::_loadSavedPaymentMethods() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return {};
  // A copy, because _userData can be replaced by a reload while the requests below are waiting.
  const Json profile = _userData;
  const QString username = json::textOr(json::first(profile, {"username"})).trimmed();
  if (token) {
    QStringList paths{QStringLiteral("/api/business/payment-methods")};
    // With the username shop1 the same path is asked twice, first plain and then with
    // username=shop1. Without a username there is a single attempt.
    if (!username.isEmpty()) paths << paths.first();
    for (int i = 0; i < paths.size(); ++i) {
      ApiRequest request = StoredToken::request("GET", paths[i], token);
      if (i == 1) request.query.addQueryItem(QStringLiteral("username"), username);
      const ApiResponse reply = co_await ApiClient::send(std::move(request));
      if (!self) co_return {};
      // A lost connection or a malformed reply ends the search with an empty list, whereas a
      // status other than 200 or an empty result moves on to the next attempt.
      if (!reply.answered()) co_return {};
      if (reply.status != 200) continue;
      if (!reply.isObject()) co_return {};
      const Json methods = reply.member("methods");
      if (!methods.is_null() && !methods.is_array()) co_return {};
      std::vector<Json> records = account_rules::savedPaymentMethodRecords(methods);
      if (!records.empty()) co_return records;
    }
  }
  // Reached without a token or when no attempt gave a record; the methods are then derived from
  // the profile copy.
  co_return account_rules::profileBasedPaymentMethods(profile, AppLocalizations::ofOrEnglish(this));
}

// A connected set-up in the profile settles the flag without a request. Otherwise the flag follows
// whether any method was found, and the page is rebuilt only when the value changes.
QCoro::Task<void> BusinessAccountPage::_refreshPaymentSetupStatus() {
  QPointer self(this);
  if (hasConnectedPaymentSetup(_userData)) {
    if (!_hasPaymentSetup) {
      _hasPaymentSetup = true;
      _rebuild();
    }
    co_return;
  }
  const std::vector<Json> methods = co_await _loadSavedPaymentMethods();
  if (!self) co_return;
  const bool value = !methods.empty();
  if (value != _hasPaymentSetup) {
    _hasPaymentSetup = value;
    _rebuild();
  }
}

}  // namespace tellumo::app
