// The Account tab's side of the profile photo: opening the sheet, taking the new address, and
// reloading the driver's record with its statistics and groups.
#include <QPointer>
#include <QUrlQuery>

#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_modal.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_save_rules.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/services/api_client.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

// Registers the sheets under names, so a caller can open one without knowing its method. Each
// opener gets the page as an argument and captures none, so it can be installed before a page
// exists.
void installProfileSheets() {
  MovexaAccountPage::setOpener(QStringLiteral("profileEdit"), [](MovexaAccountPage& page) {
    (void)page._showProfileEditModal();
  });
  MovexaAccountPage::setOpener(QStringLiteral("profileImage"), [](MovexaAccountPage& page) {
    page._showProfileImageModal();
  });
  MovexaAccountPage::setOpener(QStringLiteral("accountSettings"), [](MovexaAccountPage& page) {
    (void)page._showSettingsModal();
  });
}

// The sheet reads the same map object the page holds. The callback holds the page weakly, since
// the upload may end after the page is gone.
void MovexaAccountPage::_showProfileImageModal() {
  QPointer self(this);
  auto* sheet = new ProfileImageUploadModal(light(), _userData, [self](const QString& address) {
    if (!self) return;
    self->_onProfileImageUpdated(address);
    if (self->_userData) (*self->_userData)["profileImage"] = address.toStdString();
    self->scheduleRebuild();
  });
  (void)presentSheet(sheet, Frame::none);
}

// Shows the new address at once from the local map and only then reloads from the server. After a
// removal both keys hold an empty string and are not erased.
void MovexaAccountPage::_onProfileImageUpdated(const QString& address) {
  if (_userData) {
    (*_userData)["profile_image"] = address.toStdString();
    (*_userData)["profileImage"] = address.toStdString();
  }
  scheduleRebuild();
  // Counting up makes each update a new value, for example 3 becomes 4, even when the address is
  // the same as before.
  refreshUserDataNotifier().setValue(refreshUserDataNotifier().value() + 1);
  // Without any of these keys the reload is skipped and the local change stands by itself.
  const std::optional<QString> key =
      _userData ? json::firstText(*_userData, {"userId", "username", "email"}) : std::nullopt;
  if (!key) return;
  (void)_loadSpecificUserData(*key);
}

// Loads in three steps: the record, the statistics merged into it, then the groups. The page is
// checked after each of the first waits.
QCoro::Task<void> MovexaAccountPage::_loadSpecificUserData(QString key) {
  QPointer self(this);
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  QCoro::Task<ApiResponse> call = ApiClient::send(
      StoredToken::request("GET", QStringLiteral("/api/driver/user-data/") + ApiClient::segment(key),
                           token));
  const ApiResponse reply = co_await call;
  if (!self) co_return;
  const Json data = reply.member("data");
  // A failed record load keeps the old account map, only ends the loading state, and skips
  // statistics and groups.
  if (reply.status != 200 || !reply.success() || !data.is_object()) {
    _isLoading = false;
    scheduleRebuild();
    co_return;
  }
  // The record comes raw: it becomes the account map as the profile load builds it. The payout
  // figure is the wallet's, which this record does not carry.
  Json map = account::accountMapOf(data, key);
  // Must run before setAccountMap, while _userData still holds the old figure.
  if (_userData && _userData->contains("pendingPayout")) map["pendingPayout"] = (*_userData)["pendingPayout"];
  setAccountMap(std::move(map));
  _isLoading = false;
  scheduleRebuild();
  // An empty username never overwrites the stored one, which the photo upload reads from
  // "username".
  if (const std::optional<QString> username = json::firstText(data, {"username"});
      username && !username->isEmpty()) {
    PreferenceStore& prefs = PreferenceStore::instance();
    (void)prefs.setString(QStringLiteral("username"), *username);
    (void)prefs.setString(QStringLiteral("movexa_username"), *username);
  }

  ApiRequest stats = StoredToken::request("GET", QStringLiteral("/api/delivery-stats"), token);
  stats.query.addQueryItem(QStringLiteral("driverId"), key);
  QCoro::Task<ApiResponse> statsCall = ApiClient::send(std::move(stats));
  const ApiResponse figures = co_await statsCall;
  if (!self) co_return;
  const Json statistics = figures.member("data");
  // Failed statistics are not fatal: the merge is skipped and the groups still load. The map is
  // checked again because it may have changed during the wait.
  if (figures.status == 200 && figures.success() && statistics.is_object() && _userData) {
    profile_save::mergeStatistics(*_userData, statistics, figures.member("groupAggregation"));
    scheduleRebuild();
  }
  QCoro::Task<void> groups = _loadUserGroups();
  co_await groups;
}

}  // namespace tellumo::app
