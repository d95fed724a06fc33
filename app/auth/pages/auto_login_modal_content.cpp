/*
 * Builds a bottom sheet that has the holder of a stored session prove themselves by biometrics, a
 * two-factor code, or a password that may need a code after it. The security summary decides which
 * rows appear; a row starts its check directly or opens one small sheet on top. Typed text lives
 * in members, so it outlasts the small sheet. A password login stores the session from the reply,
 * while biometrics and the code alone keep the stored one. Success ends in _navigateToHome.
 * Coroutines that use the widget after a wait test a QPointer first, since the sheet may be gone.
 */
#include "auth/pages/auto_login_modal_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "auth/pages/sign_in_layout.h"
#include "auth/pages/sign_in_session.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/biometric_service.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

const QColor kReauthGreen(0xFF34C759);
const QColor kBlue(0xFF007AFF);
const QColor kDarkSheet(0xFF0B0B0D);

// An unset setting and an empty one read the same, so callers need just isEmpty().
QString stored(const std::optional<QString>& value) { return value.value_or(QString()); }

// The summary carries its switches as integers, and just 1 counts as on. A missing key, a JSON
// true, the string "1" or the number 2 reads as off, and so does a summary that is not an object.
bool flagOn(const Json& summary, const char* key) {
  if (!summary.is_object()) return false;
  const auto it = summary.find(key);
  return it != summary.end() && it->is_number_integer() && it->get<int>() == 1;
}

// Replies carry real booleans, unlike the summary: here a number 1 reads as false.
bool replyFlag(const Json& body, const char* key) {
  if (!body.is_object()) return false;
  const auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Meant for a request that got no answer. Callers put it after a localized prefix and ": ", so a
// timeout ends in ": Request timeout".
QString reauthTransportText(const ApiResponse& reply) {
  return reply.timedOut ? QStringLiteral("Request timeout") : reply.error;
}

}  // namespace

// The settings are held by reference and must outlive the sheet. The summary and the callback are
// moved into members, so the body has to read the members and not the parameters.
AutoLoginModalContent::AutoLoginModalContent(AppSettings& settings, bool isLight,
                                             Json securitySummary,
                                             std::function<void()> onAuthenticated, QWidget* parent)
    : QWidget(parent),
      _settings(settings),
      _isLight(isLight),
      _securitySummary(std::move(securitySummary)),
      _onAuthenticated(std::move(onAuthenticated)) {
  setObjectName(QStringLiteral("auto_login_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  const bool driver = isDriver();
  QVBoxLayout* column = signInSheetColumn(this);
  column->setContentsMargins(24, 24, 24, 0);

  auto* head = new QWidget(this);
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  headRow->setSpacing(12);
  headRow->addStretch(1);
  headRow->addWidget(
      new SignInIcon(driver ? QuillonGlyph::Car : QuillonGlyph::Briefcase, 22, foreground(), head));
  QLabel* welcome = signInLabel(l10n.welcomeBack(), 22, 700, 1.0, head, foreground(), -0.4);
  welcome->setWordWrap(false);
  headRow->addWidget(welcome);
  headRow->addStretch(1);
  column->addWidget(head);
  column->addSpacing(6);
  QLabel* side = signInLabel(driver ? l10n.movexaLabel() : l10n.business(), 15, 500, 1.0, this,
                             driver ? kReauthGreen : kBlue);
  side->setObjectName(QStringLiteral("side_label"));
  side->setAlignment(Qt::AlignHCenter);
  column->addWidget(side);
  column->addSpacing(4);
  const QString userId = stored(_settings.userId());
  if (!userId.isEmpty()) {
    // Only the label is shortened: an id of 40 characters shows as "@" and its first 30, while the
    // stored id stays whole.
    QLabel* handle =
        signInLabel(QStringLiteral("@") + userId.left(30), 15, 400, 0.5, this, foreground());
    handle->setObjectName(QStringLiteral("user_handle"));
    handle->setAlignment(Qt::AlignHCenter);
    column->addWidget(handle);
  }
  column->addSpacing(28);

  // The notice of an unanswered check goes here, above the ways of proof.
  _options = new QWidget(this);
  _options->setObjectName(QStringLiteral("auth_options"));
  column->addWidget(_options);
  _buildOptions();
  column->addSpacing(24);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  QuillonButton* cancel = signInButton(
      l10n.cancel(),
      [this] {
        QuillonHaptics::lightImpact();
        closeWithoutProof();
      },
      false, 48, this);
  cancel->setObjectName(QStringLiteral("cancel_button"));
  QuillonButton* switchButton = signInButton(
      l10n.switchAccount(),
      [this] {
        QuillonHaptics::lightImpact();
        (void)switchAccount();
      },
      true, 48, this);
  switchButton->setObjectName(QStringLiteral("switch_account_button"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(switchButton, 1);
  column->addLayout(buttons);
  column->addSpacing(16);
  column->addStretch(1);
}

// Runs from the constructor and again from showAnsweredCheck, so it has to cope with an empty
// _options as well as a filled one.
void AutoLoginModalContent::_buildOptions() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // A new summary rebuilds the rows in place; the old ones go with their layout.
  delete _options->layout();
  // Each QPointer turns null when an earlier delete has already taken its widget along, so the
  // loop below cannot delete a widget twice.
  QList<QPointer<QWidget>> rows;
  for (QWidget* row : _options->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) rows << row;
  // One row may own another (a tap holds its box): delete what is still there.
  for (const QPointer<QWidget>& row : rows) delete row.data();
  // A widget holds one layout at a time. Had the old one not been deleted above, Qt would refuse
  // to install this one and the rows would not be laid out.
  auto* options = new QVBoxLayout(_options);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(8);
  if (flagOn(_securitySummary, "biometric_enabled")) {
    options->addWidget(_buildAuthOption(
        QuillonGlyph::Hand, [this] { (void)_authenticateWithBiometric(); }, l10n.useBiometric(),
        QStringLiteral("option_biometric")));
  }
  if (flagOn(_securitySummary, "has_2fa_enabled")) {
    options->addWidget(_buildAuthOption(
        QuillonGlyph::Shield, [this] { openSmall(SmallSheet::CodeOnly); }, l10n.twoFactorCode(),
        QStringLiteral("option_two_factor")));
  }
  // Added whatever the summary says, so an empty summary still leaves one way to prove oneself.
  options->addWidget(_buildAuthOption(
      QuillonGlyph::LockOutline, [this] { _showPasswordInput(); }, l10n.usePassword(),
      QStringLiteral("option_password")));
}

// A second call while the notice is up changes nothing: its onRetry is dropped and the button
// keeps the first one.
void AutoLoginModalContent::showServerUnreachable(std::function<void()> onRetry) {
  if (_notice) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = qobject_cast<QVBoxLayout*>(layout());
  const int at = column->indexOf(_options);
  _notice = new SignInTintBox(0.05, 16, this);
  _notice->setObjectName(QStringLiteral("server_unreachable_notice"));
  auto* row = new QHBoxLayout(_notice);
  row->setContentsMargins(16, 14, 14, 14);
  row->setSpacing(12);
  row->addWidget(new SignInIcon(QuillonGlyph::Globe, 20, std::nullopt, _notice), 0,
                 Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  QLabel* title = signInLabel(l10n.connectionError(), 15, 600, 1.0, _notice);
  title->setObjectName(QStringLiteral("notice_title"));
  texts->addWidget(title);
  QLabel* line = signInLabel(l10n.pleaseCheckYourConnection(), 13, 400, 0.6, _notice);
  line->setObjectName(QStringLiteral("notice_line"));
  texts->addWidget(line);
  row->addLayout(texts, 1);
  QuillonButtonOptions retry;
  retry.label = l10n.retry();
  retry.onPressed = std::move(onRetry);
  retry.height = 36;
  _retry = new QuillonButton(std::move(retry), _notice);
  _retry->setObjectName(QStringLiteral("retry_button"));
  _retry->setMinimumWidth(96);
  row->addWidget(_retry, 0, Qt::AlignVCenter);
  // The notice takes the index _options had. With _options at 6, the notice lands at 6, its gap at
  // 7, and _options moves to 8. showAnsweredCheck relies on the gap coming directly after the
  // notice.
  column->insertWidget(at, _notice);
  column->insertSpacing(at + 1, 16);
}

// Takes the place of the earlier summary and rebuilds the rows from it. Without a notice on screen
// just the rows change.
void AutoLoginModalContent::showAnsweredCheck(Json securitySummary) {
  _securitySummary = std::move(securitySummary);
  if (_notice) {
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    // The index must be read while the notice is still in the layout. takeAt hands the gap item to
    // the caller, hence its delete. Deleting the notice nulls its QPointer, which lets
    // showServerUnreachable put up a new one later.
    const int at = column->indexOf(_notice);
    // The spacing after the notice goes with it.
    if (QLayoutItem* gap = column->takeAt(at + 1)) delete gap;
    delete _notice.data();
  }
  // The button was a child of the notice and went with it; setRetrying tests this pointer before
  // use.
  _retry = nullptr;
  _buildOptions();
}

void AutoLoginModalContent::setRetrying(bool retrying) {
  _retrying = retrying;
  if (!_retry) return;
  // Works on a copy of the current options and changes one field, so the label, height and retry
  // callback survive.
  QuillonButtonOptions options = _retry->options();
  options.isLoading = retrying;
  _retry->setOptions(std::move(options));
}

// Closes with the same result, true, as a passed proof, but does not call _onAuthenticated.
void AutoLoginModalContent::closeResumed() {
  closeSmall();
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(true);
}

bool AutoLoginModalContent::isDriver() const {
  return _settings.userType() == QLatin1String("Driver");
}

QColor AutoLoginModalContent::foreground() const {
  return _isLight ? QColor(Qt::black) : QColor(Qt::white);
}

QuillonTap* AutoLoginModalContent::_buildAuthOption(QuillonGlyph glyph,
                                                    std::function<void()> action,
                                                    const QString& label, const QString& name) {
  auto* box = new QWidget(_options);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  row->addWidget(new SignInIcon(glyph, 20, QuillonTheme::withAlpha(foreground(), 0.6), box));
  QLabel* text = signInLabel(label, 16, 500, 1.0, box, foreground(), -0.2);
  text->setWordWrap(false);
  // The stretch gives the label the spare width and so pushes the chevron to the right edge.
  row->addWidget(text, 1);
  row->addWidget(new SignInIcon(QuillonGlyph::ChevronRight, 14,
                                QuillonTheme::withAlpha(foreground(), 0.3), box,
                                kQuillonGlyphStroke));
  QuillonTapOptions options;
  options.onTap = std::move(action);
  options.borderRadius = 20;
  auto* tap = new QuillonTap(box, std::move(options), _options);
  tap->setObjectName(name);
  return tap;
}

void AutoLoginModalContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown more than once, and the flag limits the automatic prompt to the first
  // time. It is set before the timer fires, so a second show event in between queues nothing. The
  // row can still start the check again.
  if (_biometricStarted || !flagOn(_securitySummary, "biometric_enabled")) return;
  _biometricStarted = true;
  // Right after the sheet's first frame.
  QTimer::singleShot(0, this, [this] { (void)_authenticateWithBiometric(); });
}

// _small turns null when its sheet is destroyed, while _smallKind keeps its last value; the kind
// therefore counts only while the sheet exists.
AutoLoginModalContent::SmallSheet AutoLoginModalContent::openSmallSheet() const {
  return _small ? _smallKind : SmallSheet::None;
}

void AutoLoginModalContent::setLoading(bool loading) {
  _loading = loading;
  refreshSmallPrimary();
}

// Derives the primary button's state from _loading and _smallKind, so it has to run after either
// changes. While loading, the button has no handler in any kind of sheet; the code-only sheet just
// goes without the spinner.
void AutoLoginModalContent::refreshSmallPrimary() {
  if (!_smallPrimary) return;
  QuillonButtonOptions options = _smallPrimary->options();
  options.isLoading = _loading && _smallKind != SmallSheet::CodeOnly;
  if (_loading) {
    options.onPressed = {};
  } else if (_smallKind == SmallSheet::Password) {
    options.onPressed = [this] {
      // An empty password makes the press do nothing: no request and no message.
      if (!_passwordText.isEmpty()) (void)_authenticateWithPassword();
    };
  } else if (_smallKind == SmallSheet::CodeAfterPassword) {
    options.onPressed = [this] { (void)_verify2FA(); };
  } else {
    options.onPressed = [this] {
      QuillonHaptics::lightImpact();
      (void)_verify2FAOnly();
    };
  }
  _smallPrimary->setOptions(std::move(options));
}

// Keeps to one small sheet at a time by closing the previous one first. The sheet is built in full
// and recorded in the members before it is shown.
void AutoLoginModalContent::openSmall(SmallSheet kind) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  closeSmall();
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("auto_login_small_sheet"));
  QVBoxLayout* column = signInSheetColumn(sheet);
  column->setContentsMargins(24, 24, 24, 0);
  const bool password = kind == SmallSheet::Password;
  column->addWidget(signInTitleRow(password ? QuillonGlyph::LockOutline : QuillonGlyph::Shield,
                                   password ? l10n.enterPassword() : l10n.twoFactorAuthentication(),
                                   sheet, foreground()));
  column->addSpacing(8);
  const QString description = password ? l10n.authenticateWithPassword()
                              : kind == SmallSheet::CodeAfterPassword
                                  ? l10n.pleaseEnterValid8DigitCode()
                                  : l10n.enterYour8Digit2faCode();
  column->addWidget(signInLabel(description, 15, 500, 0.5, sheet, foreground()));
  column->addSpacing(24);

  QuillonTextField* field = nullptr;
  if (password) {
    field = QuillonTextField::password(
        l10n.password(), QuillonIcon{QuillonGlyph::Lock}, true,
        [this](const QString& text) { _passwordText = text; }, sheet);
    // Brings back what was typed earlier, for instance when the sheet is cancelled and opened
    // again.
    field->setText(_passwordText);
  } else {
    field = QuillonTextField::code(sheet);
    field->setText(_codeText);
    connect(field, &QuillonTextField::textEdited, this,
            [this](const QString& text) { _codeText = text; });
  }
  field->setObjectName(QStringLiteral("small_sheet_field"));
  column->addWidget(field);
  column->addSpacing(24);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  // Cancel closes through the sheet's own scope and leaves _smallKind alone. The lambda holds a
  // QPointer, so it does nothing if the sheet is gone.
  QPointer<QWidget> guard(sheet);
  QuillonButton* cancel = signInButton(
      l10n.cancel(),
      [guard, kind] {
        if (kind == SmallSheet::CodeOnly) QuillonHaptics::lightImpact();
        if (auto* scope = guard ? QuillonBottomSheetScope::of(guard) : nullptr) scope->closeSheet();
      },
      false, 48, sheet);
  cancel->setObjectName(QStringLiteral("small_cancel_button"));
  QuillonButton* primary =
      signInButton(password ? l10n.login() : l10n.verify(), {}, true, 48, sheet, kReauthGreen);
  primary->setObjectName(QStringLiteral("small_primary_button"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(primary, 1);
  column->addLayout(buttons);
  column->addSpacing(20);
  column->addStretch(1);

  _small = sheet;
  _smallKind = kind;
  _smallField = field;
  _smallPrimary = primary;
  _smallCancel = cancel;
  // Has to follow the assignments above: the button was created with an empty handler, and its
  // real one is picked by _smallKind.
  refreshSmallPrimary();
  QuillonSheetOptions options;
  options.backgroundColor = _isLight ? QColor(Qt::white) : kDarkSheet;
  options.maxHeight = 700;
  (void)QuillonBottomSheet::show(sheet, this, options);
}

// Forgets the sheet at once instead of waiting for its destruction, so later messages fall back to
// this widget as their context. The typed password and code are kept, and the code step needs that
// password.
void AutoLoginModalContent::closeSmall() {
  if (_small) {
    if (auto* scope = QuillonBottomSheetScope::of(_small)) scope->closeSheet();
  }
  _small = nullptr;
  _smallKind = SmallSheet::None;
}

void AutoLoginModalContent::_showPasswordInput() { openSmall(SmallSheet::Password); }

void AutoLoginModalContent::_show2FAInput() { openSmall(SmallSheet::CodeAfterPassword); }

// The callback runs first, while both sheets are still open. It must not delete this widget,
// because the lines after it still use it. The small sheet closes before the one beneath it.
void AutoLoginModalContent::_navigateToHome() {
  if (_onAuthenticated) _onAuthenticated();
  closeSmall();
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(true);
}

// Closes without a result, unlike the true of a passed proof or the value switchAccount hands
// back.
void AutoLoginModalContent::closeWithoutProof() {
  closeSmall();
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
}

QCoro::Task<void> AutoLoginModalContent::switchAccount() {
  QPointer self(this);
  // The sheet stays up until the logout has finished, so its result is not reported before then.
  co_await _settings.logout();
  if (!self) co_return;
  closeSmall();
  if (auto* scope = QuillonBottomSheetScope::of(this))
    scope->closeSheet(Json(kSwitchAccountResult));
}

// A failed or refused check shows no message here; the sheet stays open with its other rows.
// setLoading also takes the handler from an open small sheet's button while the check runs.
QCoro::Task<void> AutoLoginModalContent::_authenticateWithBiometric() {
  QPointer self(this);
  setLoading(true);
  const bool passed = co_await BiometricService::authenticateForLogin();
  if (!self) co_return;
  setLoading(false);
  if (passed) _navigateToHome();
}

// Returns nullopt when the session is stored, otherwise the text to show. Each missing user field
// falls back to the stored one separately: a reply with an id but no name is saved with the new id
// and the stored name.
QCoro::Task<std::optional<QString>> AutoLoginModalContent::storeProof(Json reply) {
  // value() throws on anything but an object. acceptedSignIn lets only objects through, so a new
  // caller must check that first.
  const Json user = reply.value("user", Json());
  QString email = signin::textOf(user, "email");
  if (email.isEmpty()) email = stored(_settings.userEmail());
  QString name = signin::textOf(user, "name");
  if (name.isEmpty()) name = stored(_settings.userName());
  QString userId = signin::textOf(user, "id");
  if (userId.isEmpty()) userId = stored(_settings.userId());
  // No stand-in name or id: a session nobody can be matched to is refused.
  if (name.isEmpty() || userId.isEmpty()) co_return signin::userDataMissing();
  // The side is written as the settings hold it now, not as the reply might name it.
  const bool written = co_await _settings.setUserData(
      email, name, signin::textOf(reply, "token"), userId,
      isDriver() ? QStringLiteral("Driver") : QStringLiteral("Business"));
  if (!written) co_return QStringLiteral("Login failed: the session could not be stored");
  co_return std::nullopt;
}

namespace {

// Not a coroutine itself: it reads the settings before returning and passes on the task from send,
// so the reference is not needed during the wait.
QCoro::Task<ApiResponse> postLogin(const AppSettings& settings, QString password,
                                   std::optional<QString> code, bool driver) {
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/login");
  request.signedIn = false;
  Json body = Json::object();
  // A missing or empty address is sent as JSON null, not as an empty string.
  body["email"] = settings.userEmail() && !settings.userEmail()->isEmpty()
                      ? Json(settings.userEmail()->toStdString())
                      : Json();
  body["password"] = password.toStdString();
  // Without a code the key is left out altogether, which marks the first, password-only attempt.
  if (code) body["twoFACode"] = code->toStdString();
  body["isMovexaMode"] = driver;
  request.body = std::move(body);
  return ApiClient::send(std::move(request));
}

// All three conditions must hold. A 200 with success but no token is not accepted, and the callers
// then treat it as a refused login.
bool acceptedSignIn(const ApiResponse& reply) {
  return reply.status == 200 && replyFlag(reply.json, "success") &&
         !signin::textOf(reply.json, "token").isEmpty();
}

}  // namespace

// Loading stays on while the session is written, so the _loading checks turn away a second
// attempt. It is switched off here for both outcomes, which is why callers return straight after
// awaiting this.
QCoro::Task<void> AutoLoginModalContent::finishProof(Json reply) {
  QPointer self(this);
  const std::optional<QString> refused = co_await storeProof(std::move(reply));
  if (!self) co_return;
  setLoading(false);
  if (refused) {
    TopNotification::error(_small ? _small.data() : this, *refused);
  } else {
    _navigateToHome();
  }
}

QCoro::Task<void> AutoLoginModalContent::_authenticateWithPassword() {
  QPointer self(this);
  if (_loading) co_return;
  setLoading(true);
  const ApiResponse reply = co_await postLogin(_settings, _passwordText, std::nullopt, isDriver());
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Chosen after the wait, because the small sheet may have been closed meanwhile; the message
  // then appears over this widget.
  QWidget* context = _small ? _small.data() : this;
  if (!reply.answered()) {
    TopNotification::error(context,
                           l10n.loginFailed() + QStringLiteral(": ") + reauthTransportText(reply));
  } else if (acceptedSignIn(reply)) {
    co_await finishProof(reply.json);
    co_return;
  } else if (reply.status == 200) {
    const QString message = signin::textOf(reply.json, "message");
    TopNotification::error(context, message.isEmpty() ? l10n.incorrectPassword() : message);
  } else if (reply.status == 202) {
    if (replyFlag(reply.json, "requiresTwoFA")) {
      // Loading must end before the code sheet opens. Otherwise openSmall would give its button no
      // handler, and _verify2FA would return at its _loading check.
      setLoading(false);
      _show2FAInput();
      co_return;
    }
  } else {
    const QString message = signin::textOf(reply.json, "message");
    TopNotification::error(context, message.isEmpty() ? l10n.incorrectPassword() : message);
  }
  setLoading(false);
}

// Second step of a password login: it sends the kept password again together with the code, in one
// request to the same endpoint.
QCoro::Task<void> AutoLoginModalContent::_verify2FA() {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (_loading) co_return;
  // The length is checked before any request, so "1234567" brings up the message and sends
  // nothing.
  if (_codeText.size() != 8) {
    TopNotification::error(_small ? _small.data() : this, l10n.pleaseEnterValid8Digit());
    co_return;
  }
  setLoading(true);
  const ApiResponse reply = co_await postLogin(_settings, _passwordText, _codeText, isDriver());
  if (!self) co_return;
  QWidget* context = _small ? _small.data() : this;
  if (!reply.answered()) {
    TopNotification::error(
        context, l10n.twoFaVerificationFailed() + QStringLiteral(": ") + reauthTransportText(reply));
  } else if (acceptedSignIn(reply)) {
    co_await finishProof(reply.json);
    co_return;
  } else if (reply.status == 200) {
    const QString message = signin::textOf(reply.json, "message");
    TopNotification::error(context, message.isEmpty() ? l10n.invalid2faCode() : message);
  } else {
    TopNotification::error(context, l10n.invalid2faCode());
  }
  setLoading(false);
}

// Checks a code against the stored session without a password. The early exits come before
// setLoading(true), so they have no loading state to undo.
QCoro::Task<void> AutoLoginModalContent::_verify2FAOnly() {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (_loading) co_return;
  QWidget* context = _small ? _small.data() : this;
  if (_codeText.size() != 8) {
    TopNotification::error(context, l10n.pleaseEnterValid8Digit());
    co_return;
  }
  const QString method = stored(_settings.authMethod());
  const QString token = stored(_settings.authToken());
  if ((method == QLatin1String("google") || method == QLatin1String("apple")) && token.isEmpty()) {
    // The page's forced logout takes it from here and shows the login page.
    TopNotification::error(this, l10n.sessionExpiredPleaseLogin());
    closeWithoutProof();
    co_return;
  }
  setLoading(true);
  QString email = stored(_settings.userEmail());
  // The stored user name goes in the email field when no address is stored.
  if (email.isEmpty()) email = stored(_settings.userName());
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/check-2fa");
  // The code unlocks the stored session: the backend takes the proof of the earlier
  // sign-in from its token, as on every signed-in call.
  request.signedIn = true;
  Json body = Json::object();
  body["email"] = email.toStdString();
  body["code"] = _codeText.toStdString();
  body["isMovexaMode"] = isDriver();
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Loading can end before the outcome is known, since no session has to be written afterwards.
  setLoading(false);
  // Picked again, as the sheet chosen before the wait may no longer exist.
  context = _small ? _small.data() : this;
  if (!reply.answered()) {
    TopNotification::error(
        context, l10n.twoFaVerificationFailed() + QStringLiteral(": ") + reauthTransportText(reply));
  } else if (reply.status == 200 && replyFlag(reply.json, "success") &&
             replyFlag(reply.json, "codeVerified")) {
    // Both flags were needed to get here: success alone, without codeVerified, counts as a wrong
    // code. Nothing from the reply is stored.
    _navigateToHome();
  } else if (reply.status == 200) {
    TopNotification::error(context, l10n.invalid2faCode());
  } else {
    const QString message = signin::textOf(reply.json, "message");
    TopNotification::error(context, message.isEmpty() ? l10n.invalid2faCode() : message);
  }
}

}  // namespace tellumo::app

#include "moc_auto_login_modal_content.cpp"
