// The driver's recent sign-ins: loaded once when the account settings sheet opens, shown in a
// sheet of their own.
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_scroll_bar.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Builds one row: the device's icon, its name with the time underneath, and a check at the end.
// Icon, name and the automatic badge are all worked out from the entry's user agent; only the time
// comes from `loginTime`.
QWidget* loginHistoryItem(const login_history::LoginEntry& entry, bool light,
                          const AppLocalizations& t) {
  auto* card = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.04), 14, std::nullopt, 1, QMargins(14, 12, 14, 12)});
  card->setObjectName(QStringLiteral("login_history_item"));
  auto* line = ui::row(12);
  const QuillonGlyph icon = login_history::deviceIcon(entry.userAgent);
  auto* glyph =
      new ui::Glyph(ui::GlyphStyle{icon, ui::foreground(light), 20, ui::tint(light, 0.07), 40, 12});
  // The icon's number is kept as a property too, so it can be read off the widget without looking
  // at what is drawn.
  glyph->setProperty("glyph", static_cast<int>(icon));
  line->addWidget(glyph);
  auto* texts = ui::column(3);
  auto* top = ui::row(8);
  auto* device =
      new ui::Text(login_history::deviceName(entry.userAgent, t), 15, 600, ui::foreground(light));
  device->setObjectName(QStringLiteral("login_history_device"));
  top->addWidget(device);
  if (login_history::isAutomatic(entry.userAgent)) {
    QWidget* badge = ui::pill(t.autoMode(), ui::foreground(light), ui::tint(light, 0.1), 11, 700);
    badge->setObjectName(QStringLiteral("login_history_auto"));
    top->addWidget(badge);
  }
  top->addStretch(1);
  texts->addLayout(top);
  // The time is worded against the clock at the moment the row is built; nothing here refreshes it
  // while the sheet is open.
  auto* time = new ui::Text(
      login_history::formatTimestamp(entry.loginTime, Clock::now(), AppSettings::instance(), t), 13,
      500, ui::tint(light, 0.55));
  time->setObjectName(QStringLiteral("login_history_time"));
  texts->addWidget(time);
  line->addLayout(texts, 1);
  line->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, QColor(0x34, 0xC7, 0x59), 20}));
  card->column()->addLayout(line);
  return card;
}

}  // namespace

// Fills `_loginHistory` after two waits, one for the stored token and one for the reply. A missing
// token or user id ends it without a message and leaves the list as it was.
QCoro::Task<void> AccountSettingsModal::_loadLoginHistory() {
  QPointer self(this);
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  // `_userData` is read below, so a destroyed sheet has to end here.
  if (!self) co_return;
  if (!token || token->isEmpty()) co_return;
  // The account data is asked first, `userId` before `email`, then the preferences' `user_id`.
  // When the data holds only an email, that email becomes the id in the request's path.
  std::optional<QString> userId =
      _userData ? json::firstText(*_userData, {"userId", "email"}) : std::nullopt;
  if (!userId) userId = PreferenceStore::instance().getString(QStringLiteral("user_id"));
  if (!userId || userId->isEmpty()) co_return;
  QCoro::Task<ApiResponse> call = ApiClient::send(
      StoredToken::request("GET",
                           QStringLiteral("/api/driver/") + ApiClient::segment(*userId) +
                               QStringLiteral("/login-history"),
                           token));
  const ApiResponse reply = co_await call;
  // The reply is dropped if the sheet was destroyed or closed during the request.
  if (!self || !open()) co_return;
  // Cleared before the status is looked at, so a failed reply leaves an empty list and the history
  // sheet shows its empty text rather than earlier rows.
  _loginHistory.clear();
  if (reply.status == 200 && reply.hasJson()) {
    _loginHistory = login_history::reduceEntries(reply.member("data"), t().unknownDevice());
  }
  scheduleRebuild();
}

// Reads `_loginHistory` once while building the sheet, so a load that ends later does not change a
// sheet already shown.
QCoro::Task<void> AccountSettingsModal::_showLoginHistoryModal() {
  const bool light = _isLightMode;
  auto* sheet = new accountsheet::AccountSheetBox(this, 0.8);
  sheet->setObjectName(QStringLiteral("login_history_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Clock, t().loginHistory(), light));
  column->addWidget(new ui::Text(t().recentLoginActivity(), 14, 500, ui::tint(light, 0.55)));
  // The list is also empty after a failed request or while the first load is still running; the
  // same text stands for those cases.
  if (_loginHistory.empty()) {
    auto* empty = ui::column(12);
    empty->addStretch(1);
    empty->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Clock, ui::tint(light, 0.25), 64}),
                     0, Qt::AlignHCenter);
    auto* text = new ui::Text(t().noLoginHistory(), 16, 600, ui::tint(light, 0.5));
    text->setObjectName(QStringLiteral("login_history_empty"));
    text->setAlignment(Qt::AlignCenter);
    empty->addWidget(text);
    empty->addStretch(1);
    column->addLayout(empty, 1);
  } else {
    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 6, 0, 0);
    rows->setSpacing(8);
    for (const login_history::LoginEntry& entry : _loginHistory) {
      rows->addWidget(loginHistoryItem(entry, light, t()));
    }
    rows->addStretch(1);
    auto* scroll = accountsheet::scrollArea(list);
    column->addWidget(scroll, 1);
  }
  QCoro::Task<void> shown = showOptionSheet(sheet);
  co_await shown;
}

}  // namespace tellumo::app
