// The shell's one load: the seller's profile for the profile block.
#include <QUrlQuery>

#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/shell_profile.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"

namespace tellumo::app {

// Runs as a coroutine with two waits, the token read and the profile request. Every exit reached
// while the page still exists clears _loadingUserData and emits userDataLoadFinished(), so a
// waiting listener hears of skipped and failed loads too.
QCoro::Task<void> MainNavigationPage::_loadUserData() {
  QPointer self(this);
  _loadingUserData = true;
  const std::optional<QString> token = co_await StoredToken::read();
  // The page can be destroyed during a wait, so no member may be touched after co_await until this
  // check has passed.
  if (!self) co_return;
  // Whether there is a token and how long it is; never the token.
  consoleLine(
      QStringLiteral("👤 [MainNavigation] Loading user data (token found: %1, length: %2)")
          .arg(token && !token->isEmpty() ? QStringLiteral("true") : QStringLiteral("false"))
          .arg(token ? token->size() : 0));

  PreferenceStore& preferences = PreferenceStore::instance();
  const QString usernameKey = QString::fromLatin1(settings_keys::kUsername);
  const shell_profile::UsernameFound found =
      shell_profile::findUsername({token, preferences.getString(usernameKey),
                                   _appSettings->userName(), _appSettings->userId()});
  // A failed save is only logged, since the request below uses found.name and not the stored
  // preference.
  if (found.fromToken && found.name) {
    // The store saves before it returns.
    if (!preferences.setString(usernameKey, *found.name)) {
      consoleLine(QStringLiteral("⚠️ [MainNavigation] Could not store the user name: %1")
                      .arg(preferences.lastError()));
    }
  }
  if (!found.name || found.name->isEmpty()) {
    consoleLine(QStringLiteral("⚠️ [MainNavigation] No user name found; profile not loaded"));
    _loadingUserData = false;
    emit userDataLoadFinished();
    co_return;
  }

  ApiRequest request;
  request.path = QStringLiteral("/api/business/profile");
  request.query.addQueryItem(QStringLiteral("username"), *found.name);
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("👤 [MainNavigation] Profile response: %1").arg(reply.status));
  // Other outcomes leave _userData and the profile block as they were. A 404, for example, passes
  // through all three branches and leaves just the status line above.
  if (reply.status == 200 && reply.isObject()) {
    _userData = reply.json;
    _refreshProfile();
  } else if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ [MainNavigation] Profile request failed: %1").arg(reply.error));
  } else if (reply.status == 200) {
    consoleLine(QStringLiteral("❌ [MainNavigation] Profile reply is not a JSON object"));
  }
  // Cleared before the signal, so a slot that asks isUserDataLoading() already gets false.
  _loadingUserData = false;
  emit userDataLoadFinished();
}

}  // namespace tellumo::app
