// The Account tab's side of the account settings sheet: the launcher in the full sheet frame and
// the save path of the settings the sheet hands over.
#include <QPointer>

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

QCoro::Task<void> MovexaAccountPage::_showSettingsModal() {
  QPointer self(this);
  std::optional<Json> record;
  if (_userData) record = *_userData;
  // Made under the page, the sheet reads its texts in the page's language.
  auto* sheet = new AccountSettingsModal(
      light(), std::move(record),
      [self](Json settings) {
        if (self) (void)self->_updateAccountSettingsInDatabase(std::move(settings));
      },
      this);
  sheet->setNavigator(Navigator::rootOf(this));
  QCoro::Task<Json> shown = presentSheet(sheet, Frame::full);
  (void)co_await shown;
}

QCoro::Task<void> MovexaAccountPage::_updateAccountSettingsInDatabase(Json settings) {
  QPointer self(this);
  if (!_userData) co_return;
  const Json id = _userData->value("id", Json());
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  // Signed out meanwhile: the switch's own preference is kept, nothing goes out.
  if (!token || token->isEmpty()) {
    TopNotification::warning(this, l10n().settingsUpdatedLocally());
    co_return;
  }
  ApiRequest request =
      StoredToken::request("PATCH", QStringLiteral("/api/driver/account-settings"), token);
  request.body = Json{{"userId", id}, {"settings", std::move(settings)}};
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await call;
  if (!self) co_return;
  if (reply.status == 200) {
    TopNotification::success(this, l10n().settingsUpdatedSuccessfully());
    co_return;
  }
  consoleLine(
      QStringLiteral("⚠️ Account settings kept locally: ") +
      (reply.answered() ? QStringLiteral("HTTP ") + QString::number(reply.status) : reply.error));
  TopNotification::warning(this, l10n().settingsUpdatedLocally());
}

}  // namespace tellumo::app
