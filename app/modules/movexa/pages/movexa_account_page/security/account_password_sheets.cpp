// The change-password and two-factor sheets of the account settings sheet, and the password
// change they lead to.
#include <algorithm>
#include <vector>

#include <QLineEdit>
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
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/two_factor_setup_bottom_sheet.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Compared with QString::size, which counts UTF-16 units: six letters and one emoji make 8. The
// first requirement line spells the number out in its text, so the two have to change together.
constexpr int kPasswordMinimum = 8;

// The three-field form. It checks the new password, hands both texts over as typed and closes
// at once; the typed passwords go with it.
class ChangePasswordModal final : public accountsheet::AccountSheetBox {
 public:
  using Callback = std::function<void(QString current, QString next)>;
  // Makes the fields in the order current, new, confirm; each _buildPasswordField call also stores
  // its field in the member passed to it. The requirement lines depend on `_new`, so they are
  // wired up after the fields.
  ChangePasswordModal(const QWidget* context, bool light, Callback onChange)
      : AccountSheetBox(context, 0.7), _light(light), _onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("change_password_sheet"));
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(accountui::sheetTitle(QuillonGlyph::Lock, t.changePassword(), light));
    _form = new QWidget();
    auto* fields = new QVBoxLayout(_form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    fields->addWidget(_buildPasswordField(t.currentPassword(), {},
                                          QStringLiteral("password_current"), &_current));
    fields->addWidget(_buildPasswordField(
        t.newPassword(),
        [message = t.passwordAtLeast8Characters()](const QString& text) -> std::optional<QString> {
          // An empty new password has size 0 and fails here too, so this field needs no separate
          // required check.
          if (text.size() < kPasswordMinimum) return message;
          return std::nullopt;
        },
        QStringLiteral("password_new"), &_new));
    fields->addWidget(_buildPasswordField(
        t.confirmNewPassword(),
        [this, message = t.passwordsDoNotMatch()](const QString& text) -> std::optional<QString> {
          // Reads the new password when the form is validated, not when the field is made. Two
          // empty fields match here; the length check on the new password is what refuses them.
          if (text != _new->text()) return message;
          return std::nullopt;
        },
        QStringLiteral("password_confirm"), &_confirm));
    auto* box = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 14});
    box->column()->setSpacing(6);
    box->column()->addWidget(
        new ui::Text(t.passwordRequirements(), 14, 700, ui::foreground(light)));
    using Rule = std::function<bool(const QString&)>;
    // These rules drive the ticks; what a press on the button enforces is in the fields'
    // validators. "Passw0rd" ticks the first three lines (8 units, both cases, a digit) but not
    // the fourth, and "Passw0rd!" ticks all four.
    const std::pair<QString, Rule> rules[] = {
        {QStringLiteral("At least 8 characters long"),
         [](const QString& text) { return text.size() >= kPasswordMinimum; }},
        {t.containsUppercaseLowercase(),
         [](const QString& text) {
           return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isUpper(); }) &&
                  std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLower(); });
         }},
        {QStringLiteral("Contains at least one number"),
         [](const QString& text) {
           return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
         }},
        {t.containsSpecialCharacter(), [](const QString& text) {
           // Any character that is neither letter, number nor space counts, so "_" does and a
           // blank does not.
           return std::any_of(text.begin(), text.end(),
                              [](QChar c) { return !c.isLetterOrNumber() && !c.isSpace(); });
         }}};
    // _buildRequirement also enters each line in `_requirements`, so this loop has to run before
    // the first refreshRequirements.
    for (const auto& [line, rule] : rules) box->column()->addWidget(_buildRequirement(line, rule));
    fields->addWidget(box);
    // Each line is ticked once the new password meets it, not before anything is typed.
    connect(_new->lineEdit(), &QLineEdit::textChanged, this, [this] { refreshRequirements(); });
    refreshRequirements();
    fields->addStretch(1);
    auto* scroll = accountsheet::scrollArea(_form);
    column->addWidget(scroll, 1);
    QuillonButtonOptions options;
    options.label = t.changePassword();
    options.height = 48;
    options.onPressed = [this] { _changePassword(); };
    _button = new QuillonButton(options);
    _button->setObjectName(QStringLiteral("password_submit"));
    column->addWidget(_button);
  }

 private:
  // The field's name above it, then the obscured field with its eye; without a validator the
  // field is required.
  QWidget* _buildPasswordField(const QString& name,
                               std::function<std::optional<QString>(const QString&)> validator,
                               const QString& objectName, QuillonTextField** made) {
    auto* column = ui::column(6);
    column->addWidget(new ui::Text(name, 13, 600, ui::tint(_light, 0.6)));
    QuillonTextFieldOptions options;
    options.obscureText = true;
    options.showObscureToggle = true;
    options.prefixIcon = {QuillonGlyph::Lock, 18};
    options.asFormField = true;
    // The fallback serves the current password: any text but an empty one passes, with no length
    // rule. Its message starts with the field's name.
    options.validator =
        validator ? std::move(validator) : [name](const QString& text) -> std::optional<QString> {
      if (text.isEmpty()) return name + QStringLiteral(" is required");
      return std::nullopt;
    };
    auto* field = new QuillonTextField(options);
    field->setObjectName(objectName);
    column->addWidget(field);
    *made = field;
    return ui::box(column);
  }

  // Makes one line and pairs its mark with its rule, so that refreshRequirements can later test
  // the rule and recolour the mark.
  QWidget* _buildRequirement(const QString& text, std::function<bool(const QString&)> rule) {
    auto* line = ui::row(8);
    auto* mark = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, ui::tint(_light, 0.3), 14});
    mark->setObjectName(QStringLiteral("password_requirement_mark"));
    _requirements.push_back({mark, std::move(rule)});
    line->addWidget(mark);
    auto* label = new ui::Text(text, 13, 500, ui::tint(_light, 0.65));
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return ui::box(line);
  }

  // Runs each rule on the new password's text and recolours its mark. With empty text no rule
  // holds, since 0 is below the minimum and any_of over nothing is false, so the form starts with
  // no line ticked.
  void refreshRequirements() {
    const QString typed = _new ? _new->text() : QString();
    for (const auto& [mark, rule] : _requirements) {
      const bool met = rule(typed);
      // Changing a copy of the current style keeps the glyph's icon and size as they are.
      ui::GlyphStyle style = mark->style();
      style.color = met ? QColor(0x34, 0xC7, 0x59) : ui::tint(_light, 0.3);
      mark->setStyle(style);
      mark->setProperty("met", met);
    }
  }

  // Submits the form at most once: `_isChanging` is set on the first valid press and nothing in
  // this class resets it. An invalid form returns before that, so it can be corrected and pressed
  // again.
  void _changePassword() {
    if (_isChanging || !QuillonTextField::validateForm(_form)) return;
    _isChanging = true;
    QuillonButtonOptions options = _button->options();
    options.label = QStringLiteral("Changing...");
    options.onPressed = nullptr;
    _button->setOptions(options);
    // The callback takes both texts by value, which lets the sheet close right after without
    // waiting for the backend. AccountSettingsModal::_changePassword reports the outcome later.
    if (_onChange) _onChange(_current->text(), _new->text());
    accountsheet::closeSheetOf(this);
  }

  bool _light;
  Callback _onChange;
  QWidget* _form;
  QuillonTextField* _current = nullptr;
  QuillonTextField* _new = nullptr;
  QuillonTextField* _confirm = nullptr;
  QuillonButton* _button;
  bool _isChanging = false;
  std::vector<std::pair<ui::Glyph*, std::function<bool(const QString&)>>> _requirements;
};

// Whether two-factor sign-in is on, as the account settings sheet had it when this opened.
QWidget* twoFactorModal(bool light, bool enabled, std::function<void()> onToggle) {
  auto* sheet = new accountsheet::AccountSheetBox(nullptr, 0);
  sheet->setObjectName(QStringLiteral("two_factor_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  auto* title = ui::row(10);
  title->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Shield, ui::foreground(light), 22}));
  auto* heading = new ui::Text(AppLocalizations::ofOrEnglish(sheet).twoFactorAuthentication(), 22,
                               700, ui::foreground(light));
  heading->setElided(true);
  title->addWidget(heading, 1);
  column->addLayout(title);
  auto* status = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.05), 14});
  auto* line = ui::row(10);
  const QColor green(0x34, 0xC7, 0x59);
  line->addWidget(
      new ui::Glyph(ui::GlyphStyle{enabled ? QuillonGlyph::CheckCircleFilled : QuillonGlyph::Shield,
                                   enabled ? green : ui::tint(light, 0.6), 22}));
  auto* text =
      new ui::Text(enabled ? QStringLiteral("2FA is enabled") : QStringLiteral("2FA is disabled"),
                   15, 600, ui::foreground(light));
  text->setObjectName(QStringLiteral("two_factor_status"));
  line->addWidget(text, 1);
  status->column()->addLayout(line);
  column->addWidget(status);
  QuillonButtonOptions options;
  options.label = enabled ? AppLocalizations::ofOrEnglish(sheet).manage2FASettings()
                          : AppLocalizations::ofOrEnglish(sheet).enableTwoFactorAuth();
  options.height = 48;
  // Closing this sheet is asked for before `onToggle` leads on to the set-up sheet. Nothing is
  // switched here; the button only opens the way there.
  options.onPressed = [sheet, onToggle = std::move(onToggle)] {
    accountsheet::closeSheetOf(sheet);
    if (onToggle) onToggle();
  };
  auto* button = new QuillonButton(options);
  button->setObjectName(QStringLiteral("two_factor_manage"));
  column->addWidget(button);
  return sheet;
}

}  // namespace

// The callback tests `self` because the form may call back when the settings sheet is gone. The
// task it starts is not awaited, so the change goes on by itself while the form closes.
QCoro::Task<void> AccountSettingsModal::_showChangePasswordModal() {
  QPointer self(this);
  auto* sheet = new ChangePasswordModal(this, _isLightMode, [self](QString current, QString next) {
    if (self) (void)self->_changePassword(std::move(current), std::move(next));
  });
  QCoro::Task<void> shown = showOptionSheet(sheet);
  co_await shown;
}

// Sends the password change and reports it with a notification. Both texts are taken by value
// because the form that gave them closes while this is waiting. A failure before or after the
// request becomes a `reason` and ends in the same log line and error message at the bottom.
QCoro::Task<void> AccountSettingsModal::_changePassword(QString currentPassword,
                                                        QString newPassword) {
  QPointer self(this);
  // The outcome shows even when this sheet has been closed meanwhile.
  QPointer<QWidget> window = this->window();
  // The texts are read before the first co_await because `t()` needs this sheet, which may be
  // destroyed during a wait.
  const QString failed = t().errorChangingPassword() + QStringLiteral(": ");
  const QString fallback = t().failedToChangePassword();
  const QString done = t().passwordChangedSuccessfully();
  const std::optional<QString> userId = AppSettings::instance().userId();
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  QString reason;
  // The first missing piece names the failure: with neither user id nor token, the user id is
  // reported. No request is sent in either case.
  if (!userId || userId->isEmpty()) {
    reason = QStringLiteral("User ID not found");
  } else if (!token || token->isEmpty()) {
    reason = QStringLiteral("Authentication token not found");
  } else {
    ApiRequest request =
        StoredToken::request("PUT", QStringLiteral("/api/auth/change-password"), token);
    request.body = Json{{"userId", userId->toStdString()},
                        {"currentPassword", currentPassword.toStdString()},
                        {"newPassword", newPassword.toStdString()}};
    QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await call;
    // Status 200 is not enough: without `success` true the reply falls through to the reasons
    // below and counts as a failure.
    if (reply.status == 200 && reply.member("success") == Json(true)) {
      consoleLine(QStringLiteral("✅ Password changed"));
      // The settings sheet carries the notification while it exists, else the window it was in;
      // with both gone only the log line remains.
      QWidget* context = self ? static_cast<QWidget*>(self.data()) : window.data();
      if (context) TopNotification::success(context, done);
      co_return;
    }
    // No answer gives the transport error, a JSON reply gives its message or the fallback, and any
    // other body gives the decoding error.
    reason = !reply.answered() ? reply.error
             : reply.hasJson() ? reply.message(fallback)
                               : reply.jsonError;
  }
  consoleLine(QStringLiteral("❌ Password not changed: ") + reason);
  QWidget* context = self ? static_cast<QWidget*>(self.data()) : window.data();
  if (context) TopNotification::error(context, failed + reason);
}

// The sheet gets `_twoFactorEnabled` by value and shows the state at opening; its button leads to
// _handle2FAToggle if the settings sheet still exists.
QCoro::Task<void> AccountSettingsModal::_show2FAModal() {
  QPointer self(this);
  QWidget* sheet = twoFactorModal(_isLightMode, _twoFactorEnabled, [self] {
    if (self) (void)self->_handle2FAToggle();
  });
  QCoro::Task<void> shown = showOptionSheet(sheet);
  co_await shown;
}

// Opens the set-up sheet for the current state and waits for it to end. The wait brings back no
// result, so the settings are loaded again whatever happened there, provided this sheet still
// exists.
QCoro::Task<void> AccountSettingsModal::_handle2FAToggle() {
  QPointer self(this);
  QCoro::Task<void> setup = TwoFactorSetupBottomSheet::show(this, _twoFactorEnabled);
  co_await setup;
  if (!self) co_return;
  QCoro::Task<void> reload = _loadSettings();
  co_await reload;
}

}  // namespace tellumo::app
