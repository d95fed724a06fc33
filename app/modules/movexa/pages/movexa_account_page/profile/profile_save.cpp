// The Account tab's side of the profile edit: opening the sheet, showing what it saved at once
// and storing it on the backend.
#include <QPointer>

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_save_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

QCoro::Task<void> MovexaAccountPage::_showProfileEditModal() {
  // The callback goes through a QPointer, so a save that arrives after the page is gone is
  // dropped.
  QPointer self(this);
  // Made under the page, the sheet reads its texts in the page's language.
  auto* sheet = new ProfileEditModal(
      light(), _userData ? *_userData : Json::object(),
      [self](Json saved) {
        if (self) self->onProfileSaved(std::move(saved));
      },
      this);
  QCoro::Task<Json> shown = presentSheet(sheet, Frame::headerOnly);
  (void)co_await shown;
}

// Shows the edit before the backend has it: earlyCopy writes into the shared map, and the old
// values travel on as `previous` so that a failed update can be undone. Without account data there
// is nothing to copy, and _updateProfileInDatabase returns at once.
void MovexaAccountPage::onProfileSaved(Json saved) {
  Json previous = Json::object();
  if (_userData) {
    previous = profile_save::earlyCopy(*_userData, saved);
    scheduleRebuild();
  }
  (void)_updateProfileInDatabase(std::move(saved), std::move(previous));
}

QCoro::Task<void> MovexaAccountPage::_updateProfileInDatabase(Json saved, Json previous) {
  QPointer self(this);
  if (!_userData) co_return;
  // Holding the shared_ptr keeps the map that took the early copy alive during the request, even
  // if `_userData` points to another one by then.
  const std::shared_ptr<Json> map = _userData;
  const auto undo = [&] {
    profile_save::undoEarlyCopy(*map, saved, previous);
    scheduleRebuild();
  };
  const std::optional<Json> body = profile_save::updateBody(*map, saved);
  if (!body) {
    consoleLine(QStringLiteral("❌ No user ID found for the profile update"));
    undo();
    TopNotification::error(this, l10n().errorNoUserIdFound());
    co_return;
  }
  QCoro::Task<ApiResponse> call =
      ApiClient::patch(QStringLiteral("/api/driver/update-profile"), *body);
  const ApiResponse reply = co_await call;
  // From here on `undo` and the notifications use `this`, so a destroyed page has to end here.
  if (!self) co_return;
  // Two failures share this path: no answer at all, and a 200 whose body cannot be read as JSON.
  // Another status goes to the refusal below, whatever its body.
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    const QString why = reply.answered() ? reply.jsonError : reply.error;
    consoleLine(QStringLiteral("❌ Error updating profile: ") + why);
    undo();
    TopNotification::error(this, l10n().errorUpdatingProfile() + QStringLiteral(": ") + why);
    co_return;
  }
  if (reply.status != 200 || reply.member("success") != Json(true)) {
    consoleLine(QStringLiteral("❌ Profile update refused: HTTP ") +
                QString::number(reply.status) + QStringLiteral(" ") +
                QString::fromUtf8(reply.body));
    undo();
    TopNotification::error(this, l10n().failedToUpdateProfile());
    co_return;
  }
  // The page's map now, which a photo change may have replaced meanwhile.
  if (_userData) profile_save::mergeStored(*_userData, reply.member("data"));
  scheduleRebuild();
  TopNotification::success(this, l10n().profileUpdatedSuccessfully());
}

}  // namespace tellumo::app
