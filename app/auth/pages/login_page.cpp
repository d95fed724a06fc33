/*
 * Builds the seller login page and takes a sign-in from the typed fields to the stored session and
 * the home route. The password, two-factor and Google paths all end in _navigateToHome on success
 * and in a notification on failure. They share _isLoading, changed through setLoading, which keeps
 * a second attempt from starting while one is running. The requests and sheets are awaited in
 * coroutines that check a QPointer to the page before they use it again, as it may be destroyed
 * meanwhile. The password reset is a chain of three sheets that passes the email and the code
 * along.
 */
#include "auth/pages/login_page.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotimer.h>

#include "auth/pages/google_sign_in_service.h"
#include "auth/pages/login_two_factor_sheet.h"
#include "auth/pages/password_reset_sheets.h"
#include "auth/pages/sign_in_layout.h"
#include "auth/pages/sign_in_session.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/api_service.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

constexpr int kHealthTimeoutMs = 8000;
constexpr int kResendTimeoutMs = 15000;
const QColor kLoginGreen(0xFF34C759);
// The page signs in sellers only: every request says so, whichever account signs in, and the
// session is stored as a seller's.
constexpr bool kIsMovexaMode = false;
// Scales the pauses between sheets and pages for the whole process; 100 means their real length.
int gDelayPercent = 100;

std::chrono::milliseconds stepDelay(int ms) {
  // Integer arithmetic: 300 ms at 10 % gives 30 ms, and fractions of a millisecond are dropped.
  return std::chrono::milliseconds(ms * gDelayPercent / 100);
}

QString messageOf(const Json& result) { return signin::textOf(result, "message"); }

// A missing key, a null, a number or the text "true" counts as false, so a malformed reply never
// takes a branch meant for a set flag.
bool loginResultFlag(const Json& result, const char* key) {
  if (!result.is_object()) return false;
  const auto it = result.find(key);
  return it != result.end() && it->is_boolean() && it->get<bool>();
}

QuillonTap* buildLink(QLabel* label, std::function<void()> onTap, QWidget* parent) {
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* tap = new QuillonTap(label, std::move(options), parent);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// The loop places line, text, line. Both lines have the same stretch, which keeps the text in the
// middle.
QWidget* buildDivider(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  for (int i = 0; i < 2; ++i) {
    auto* rule = new SignInTintBox(0.08, 0, row);
    rule->setObjectName(QStringLiteral("divider_line"));
    rule->setFixedHeight(1);
    layout->addWidget(rule, 1, Qt::AlignVCenter);
    if (i == 0) layout->addWidget(signInLabel(text, 13, 500, 0.3, row));
  }
  return row;
}

// The two fields' look: a fill of black at 5 % (light) or 0xFF111111 (dark), 16 px medium
// text and 15 px hints in the foreground at 40 %. Colours depend on the theme, so the options
// are set again when it changes.
void applyFieldLook(QuillonTextFieldOptions& options, const QWidget* context) {
  // applyTheme compares the fill to see whether the theme has changed, so the light and the dark
  // fill must stay different from each other.
  const bool light = QuillonTheme::isLight(context);
  options.fillColor = light ? QColor(0, 0, 0, 13) : QColor(0xFF111111);
  options.style = QuillonTextStyle{16, 500, std::nullopt, QColor()};
  options.hintStyle = QuillonTextStyle{15, 400, std::nullopt,
                                       QuillonTheme::withAlpha(signInForeground(context), 0.4)};
}

// Takes no input and shows nothing: it keeps the identifier's text where the password's is.
QWidget* invisibleEyeSpacer() {
  auto* spacer = new QWidget();
  spacer->setObjectName(QStringLiteral("identifier_eye_spacer"));
  spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
  spacer->setFocusPolicy(Qt::NoFocus);
  spacer->setFixedHeight(18);
  // As wide as the password field's eye box, so both texts end at the same place.
  spacer->setMinimumWidth(44);
  return spacer;
}

}  // namespace

void LoginPage::setStepDelaysForTesting(int scalePercent) {
  // Zero or a negative scale restores the real delays.
  gDelayPercent = scalePercent > 0 ? scalePercent : 100;
}

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("login_page"));
  build();
}

LoginPage::~LoginPage() = default;

// Creates the widgets from top to bottom and starts the entrance animation. The sign-in button and
// the Google box get no handlers on the way; the setLoading(false) at the end attaches them, so it
// must follow the creation of both.
void LoginPage::build() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(24, 0, 24, 0);
  _content = new QWidget(body);
  _content->setObjectName(QStringLiteral("login_column"));
  // As wide as the window allows up to 600: a horizontal alignment would hold the column to its
  // natural width, so equal stretches on both sides centre it instead.
  _content->setMaximumWidth(600);
  _content->setMinimumWidth(300);
  _content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centre->addStretch(1);
  // The stretch of 1000 against 1 on each side gives the column nearly the whole width until it
  // reaches its maximum. With 1000 pixels inside the margins it stops at 600, and each side takes
  // 200.
  centre->addWidget(_content, 1000, Qt::AlignTop);
  centre->addStretch(1);

  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(90 + 20);
  _wordMark = new SignInWordMark(_content);
  column->addWidget(_wordMark, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  QLabel* title =
      signInLabel(QStringLiteral("Seller Login"), 24, 700, 1.0, _content, std::nullopt, -0.5);
  title->setObjectName(QStringLiteral("login_title"));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(6);
  QLabel* subtitle =
      signInLabel(QStringLiteral("Sign in to your seller account"), 15, 400, 0.5, _content);
  subtitle->setObjectName(QStringLiteral("login_subtitle"));
  subtitle->setAlignment(Qt::AlignHCenter);
  column->addWidget(subtitle);
  column->addSpacing(40);

  QuillonTextFieldOptions identifier;
  identifier.hint = l10n.emailOrUsername();
  identifier.keyboardType = QuillonKeyboardType::Email;
  identifier.textInputAction = QuillonInputAction::Next;
  applyFieldLook(identifier, this);
  // Leaves room at the end of the line as the password's eye does; applyTheme has to supply a
  // spacer again whenever it replaces the options.
  identifier.suffixIcon = invisibleEyeSpacer();
  // Lower case while typing; the caret stays where it was.
  identifier.inputFormatters = {[](const QuillonEditValue&, const QuillonEditValue& after) {
    return QuillonEditValue{after.text.toLower(), after.cursor};
  }};
  // _password is read when the field is submitted, not now, so it may be created further down.
  identifier.onSubmitted = [this](const QString&) { _password->setFocus(); };
  _identifier = new QuillonTextField(std::move(identifier), _content);
  _identifier->setObjectName(QStringLiteral("identifier_field"));
  column->addWidget(_identifier);
  column->addSpacing(12);

  QuillonTextFieldOptions password;
  password.hint = l10n.password();
  password.obscureText = true;
  password.showObscureToggle = true;
  password.textInputAction = QuillonInputAction::Done;
  applyFieldLook(password, this);
  password.onSubmitted = [this](const QString&) {
    // setLoading takes the handlers from the two buttons but not from this field, so submitting it
    // needs its own check.
    if (!_isLoading) (void)_login();
  };
  _password = new QuillonTextField(std::move(password), _content);
  _password->setObjectName(QStringLiteral("password_field"));
  column->addWidget(_password);
  column->addSpacing(14);

  _forgotLabel = signInLabel(l10n.forgotPasswordQuestion(), 13, 500, 0.45, _content);
  _forgot = buildLink(
      _forgotLabel, [this] { (void)_showForgotPasswordModal(); }, _content);
  _forgot->setObjectName(QStringLiteral("forgot_password_link"));
  column->addWidget(_forgot, 0, Qt::AlignRight);
  column->addSpacing(24);

  _signIn = app::signInButton(l10n.signIn(), {}, true, 42, _content);
  _signIn->setObjectName(QStringLiteral("sign_in_button"));
  column->addWidget(_signIn);
  column->addSpacing(28);
  column->addWidget(buildDivider(l10n.orLabel(), _content));
  column->addSpacing(28);

  auto* googleBox = new SignInTintBox(0.04, 20, _content);
  googleBox->setFixedHeight(42);
  googleBox->setObjectName(QStringLiteral("google_box"));
  auto* googleRow = new QHBoxLayout(googleBox);
  googleRow->setContentsMargins(0, 0, 0, 0);
  googleRow->setSpacing(10);
  googleRow->addStretch(1);
  googleRow->addWidget(new SignInIcon(QuillonGlyph::GoogleMark, 20, std::nullopt, googleBox));
  _googleLabel = signInLabel(l10n.googleLabel(), 14, 500, 1.0, googleBox);
  _googleLabel->setWordWrap(false);
  googleRow->addWidget(_googleLabel);
  googleRow->addStretch(1);
  _google = new QuillonTap(googleBox, QuillonTapOptions{}, _content);
  _google->setObjectName(QStringLiteral("google_button"));
  column->addWidget(_google);
  column->addSpacing(36);

  QLabel* registerPrompt =
      signInLabel(QStringLiteral("Don't have a seller account?"), 13, 400, 0.45, _content);
  registerPrompt->setAlignment(Qt::AlignHCenter);
  column->addWidget(registerPrompt);
  column->addSpacing(8);
  QuillonButton* registerButton = app::signInButton(
      QStringLiteral("Create Seller Account"),
      [this] {
        // The navigator is looked up at the moment of the press; if there is none, the button does
        // nothing.
        if (Navigator* navigator = Navigator::of(this))
          navigator->showNamed(QStringLiteral("/register"));
      },
      false, 38, _content);
  registerButton->setObjectName(QStringLiteral("register_button"));
  column->addWidget(registerButton);
  column->addSpacing(40);
  column->addStretch(1);

  // The content rises from 10 % of its height below its place (200 ms, ease-out) while it
  // fades in (150 ms, ease-in); both start together.
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  // Both curves are cubic Béziers with the control points that CSS uses for its ease-out and
  // ease-in.
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  QEasingCurve easeIn(QEasingCurve::BezierSpline);
  easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
  _entrance = new QVariantAnimation(this);
  _entrance->setStartValue(0.0);
  _entrance->setEndValue(1.0);
  _entrance->setDuration(200);
  _entrance->setEasingCurve(easeOut);
  connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The shift is made with the top margin: for a height of 800 it starts at 80, is 40 when the
    // eased value is 0.5, and ends at 0.
    const int offset = static_cast<int>(_content->height() * 0.1 * (1.0 - v.toDouble()));
    _content->setContentsMargins(0, offset, 0, 0);
  });
  auto* fade = new QGraphicsOpacityEffect(_content);
  // Transparent from the start, so the content does not flash up before the first animation step.
  fade->setOpacity(0.0);
  _content->setGraphicsEffect(fade);
  auto* fadeIn = new QVariantAnimation(this);
  fadeIn->setStartValue(0.0);
  fadeIn->setEndValue(1.0);
  fadeIn->setDuration(150);
  fadeIn->setEasingCurve(easeIn);
  // The content widget owns the effect and deletes it when it is replaced. The guarded pointer
  // keeps the animation's callbacks from touching a deleted effect.
  QPointer<QGraphicsOpacityEffect> effect(fade);
  connect(fadeIn, &QVariantAnimation::valueChanged, this, [effect](const QVariant& v) {
    if (effect) effect->setOpacity(v.toDouble());
  });
  // Once opaque the effect only costs: the content paints directly again.
  connect(fadeIn, &QVariantAnimation::finished, this, [this, effect] {
    // Removes the effect only if it is still the one installed here; setting null also deletes it.
    if (effect && _content->graphicsEffect() == effect) _content->setGraphicsEffect(nullptr);
  });
  _entrance->start();
  // The fade runs once and deletes itself, while _entrance stays with the page as a member.
  fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
  setLoading(false);
}

// Refreshes the colours stored in the two text fields after a palette change, without losing what
// the user was doing in them.
void LoginPage::applyTheme() {
  // Labels, the word mark, the divider, the Google box and the kit buttons read the palette
  // themselves; the fields hold their colours in their options.
  for (QuillonTextField* field : {_identifier, _password}) {
    if (!field) continue;
    QuillonTextFieldOptions options = field->options();
    const QColor before = options.fillColor.value_or(QColor());
    applyFieldLook(options, this);
    // A palette change need not be a change of theme. With the same fill the field is left alone,
    // which avoids a needless rebuild.
    if (options.fillColor == before) continue;
    // Rebuilding the field replaces its editor: keep the keyboard focus and the caret.
    const bool focused = field->isFocused();
    const int caret = field->lineEdit() ? field->lineEdit()->cursorPosition() : 0;
    const bool obscured = field->isObscured();
    // The copied options still refer to the previous spacer, so the identifier gets a new one for
    // the rebuilt field.
    if (field == _identifier) options.suffixIcon = invisibleEyeSpacer();
    field->setOptions(std::move(options));
    // The state is restored after setOptions, because the options describe a hidden password even
    // if the user had revealed it. The line edit is fetched again, since the earlier one may have
    // been replaced.
    field->setObscured(obscured);
    if (QLineEdit* edit = field->lineEdit()) edit->setCursorPosition(caret);
    if (focused) field->setFocus();
  }
}

void LoginPage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyTheme();
  QWidget::changeEvent(event);
}

void LoginPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page can be shown several times. The flag makes it read its arguments once, so the
  // registration message does not come back on a later show.
  if (_argumentsRead) return;
  _argumentsRead = true;
  // After the first frame, when the route has its settings.
  QTimer::singleShot(0, this, &LoginPage::readRouteArguments);
}

void LoginPage::readRouteArguments() {
  const Json arguments = Navigator::settingsOf(this).arguments;
  // The sheet needs both a true registrationSuccess and a message that is text; with either one
  // missing the page opens without it.
  if (!arguments.is_object() || !loginResultFlag(arguments, "registrationSuccess")) return;
  const auto message = arguments.find("message");
  if (message == arguments.end() || !message->is_string()) return;
  _showSuccessDialog(QString::fromStdString(message->get<std::string>()));
}

void LoginPage::setLoading(bool loading) {
  // The one place that changes the flag, so that flag, handlers and cursor stay in step. While
  // loading, both buttons have empty callbacks; afterwards they get their real ones back.
  _isLoading = loading;
  QuillonButtonOptions options = _signIn->options();
  options.isLoading = loading;
  options.onPressed = loading ? std::function<void()>() : [this] { (void)_login(); };
  _signIn->setOptions(std::move(options));
  QuillonTapOptions google = _google->options();
  google.onTap = loading ? std::function<void()>() : [this] { (void)_signInWithGoogle(); };
  _google->setOptions(std::move(google));
  _google->setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Checks the input, probes the server, sends the login and then acts on the reply: store the
// session, ask for a verified email, open the two-factor sheet or show the error.
QCoro::Task<void> LoginPage::_login() {
  // Becomes null if the page is destroyed during a wait. It is checked after the waits, before
  // members are used again.
  QPointer self(this);
  if (_isLoading) co_return;
  if (_identifier->text().isEmpty() || _password->text().isEmpty()) co_return;
  const QString identifier = _identifier->text().trimmed().toLower();
  // The cleaned text is written back so that the field shows what is sent: " Ann@X " becomes
  // "ann@x". The caret then goes to the end, as its old place may no longer exist.
  _identifier->setText(identifier);
  if (QLineEdit* edit = _identifier->lineEdit()) edit->setCursorPosition(identifier.size());
  // Counts the trimmed text, so "  ab " has 2 characters and ends the attempt without a message,
  // just as an empty field does.
  if (identifier.size() < 3) co_return;
  // Copied untrimmed, since spaces can belong to a password, and before the first wait, so later
  // typing does not change this attempt.
  const QString password = _password->text();
  // Has to come before the first co_await; from there on other events can run, and the flag is
  // what turns a second attempt away.
  setLoading(true);

  ApiRequest probe;
  probe.path = QStringLiteral("/api/health");
  probe.signedIn = false;
  probe.timeoutMs = kHealthTimeoutMs;
  const ApiResponse health = co_await ApiClient::send(std::move(probe));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The probe separates a server that cannot be used from a refused login: anything but 200 shows
  // the connection error, and the credentials are not sent.
  if (health.status != 200) {
    TopNotification::error(this, l10n.connectionError());
    setLoading(false);
    co_return;
  }

  const Json result = co_await ApiService::login(identifier, kIsMovexaMode, password);
  // Success is handled before the page is checked, so an accepted session is stored even if the
  // page was closed during the request.
  if (loginResultFlag(result, "success")) {
    const std::optional<QString> refused = co_await signin::storeSession(
        result, {.isDriver = false, .method = QStringLiteral("email"), .withProfile = true});
    if (!self) co_return;
    if (refused) {
      TopNotification::error(this, *refused);
    } else {
      _navigateToHome();
      // Returns with loading still on, which keeps the buttons inactive while the home page takes
      // over.
      co_return;
    }
  } else if (!self) {
    co_return;
  } else if (loginResultFlag(result, "requiresEmailVerification")) {
    const QString message = messageOf(result);
    TopNotification::error(
        this, message.isEmpty()
                  ? QStringLiteral("Please verify your email address before signing in.")
                  : message);
  } else if (loginResultFlag(result, "requiresTwoFA")) {
    // Loading must end before the sheet opens, because _verifyCode returns at once while it is on.
    setLoading(false);
    const Json userId = result.value("userId", Json());
    const QString step = signin::textOf(result, "step");
    // A missing user id is passed as an empty string. Any step other than "email_code", including
    // a missing one, opens the sheet for the static code.
    _show2FABottomSheet(userId.is_null() ? Json("") : userId, step != QLatin1String("email_code"));
  } else {
    const QString message = messageOf(result);
    TopNotification::error(this, message.isEmpty() ? l10n.loginFailed() : message);
  }
  if (self) setLoading(false);
}

void LoginPage::_navigateToHome() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  // The router chooses the home by the stored user type; nothing stays beneath it, so back
  // cannot return here.
  RouteTransition slide;
  slide.kind = PageTransition::Slide;
  slide.enterMs = 380;
  slide.exitMs = 320;
  slide.curve = QEasingCurve(QEasingCurve::InOutCubic);
  // The predicate is false for every route, so none of the earlier ones is kept.
  navigator->showNamedAndRemoveUntil(
      QStringLiteral("/main"), [](const RouteSettings&) { return false; }, nullptr, slide);
}

void LoginPage::_showSuccessDialog(const QString& message) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("registration_success_sheet"));
  QVBoxLayout* column = signInSheetColumn(sheet);
  column->addWidget(new DragHandle(sheet));
  auto* row = new QWidget(sheet);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(12);
  rowLayout->addWidget(new SignInIcon(QuillonGlyph::CheckCircleFilled, 22, std::nullopt, row));
  QLabel* title = signInLabel(l10n.success(), 22, 700, 1.0, row, kLoginGreen);
  rowLayout->addWidget(title, 1);
  column->addWidget(row);
  column->addSpacing(16);
  QLabel* text = signInLabel(message, 14, 400, 0.7, sheet);
  text->setObjectName(QStringLiteral("sheet_description"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  column->addSpacing(24);
  QuillonButton* ok = app::signInButton(
      l10n.ok(),
      [sheet] {
        // The button belongs to the sheet, so the captured pointer stays valid for as long as the
        // button can be pressed.
        if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
      },
      true, 48, sheet, kLoginGreen);
  ok->setObjectName(QStringLiteral("ok_button"));
  column->addWidget(ok);
  column->addSpacing(16);
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

// --- two-factor step ---------------------------------------------------------------------

void LoginPage::_show2FABottomSheet(Json userId, bool isStaticCodeStep) {
  auto* sheet = new LoginTwoFactorSheet(std::move(userId), isStaticCodeStep, this);
  sheet->setParent(nullptr);
  // _verifyCode takes the user id and the kind of step from this pointer, so it is set before the
  // sheet can ask for a verification.
  _codeSheet = sheet;
  connect(sheet, &LoginTwoFactorSheet::verifyRequested, this,
          [this](const QString& code) { (void)_verifyCode(code); });
  // The captured sheet is also the sender. The connection ends with it, so the pointer is not used
  // after its deletion.
  connect(sheet, &LoginTwoFactorSheet::resendRequested, this,
          [this, sheet] { (void)_resendEmail(sheet->userId()); });
  connect(sheet, &LoginTwoFactorSheet::cancelled, this, [this] { setLoading(false); });
  QuillonSheetOptions options;
  options.isDismissible = false;
  (void)QuillonBottomSheet::show(sheet, this, options);
}

// Checks the entered code in one of two ways. The static code step repeats the login with the code
// added; the email step sends the code with the user id. A static code can be followed by an email
// code, for which a second sheet is opened.
QCoro::Task<void> LoginPage::_verifyCode(QString code) {
  QPointer self(this);
  // A local copy, because _codeSheet points to another sheet once a second step has begun.
  QPointer<LoginTwoFactorSheet> sheet = _codeSheet;
  if (code.isEmpty() || !sheet || _isLoading) co_return;
  setLoading(true);
  // Copied before the wait: the next step needs it after this sheet has been closed.
  const Json userId = sheet->userId();
  Json result;
  if (sheet->isStaticCodeStep()) {
    // The identifier and the password are read from the page again, so both fields must keep their
    // text while the sheet is open.
    result = co_await ApiService::login(_identifier->text().trimmed(), kIsMovexaMode,
                                        _password->text(), code);
  } else {
    result = co_await ApiService::verify2FA(code, kIsMovexaMode, userId);
  }
  // The page may be gone at this point, so its pointer is taken from self and not from this.
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(self ? self.data() : nullptr);
  if (loginResultFlag(result, "success")) {
    // The sign-in method of the stored session stays as it was.
    const std::optional<QString> refused =
        co_await signin::storeSession(result, {.isDriver = false});
    if (!self) co_return;
    if (refused) {
      TopNotification::error(this, *refused);
    } else {
      // The sheet is closed first, and the short pause lets it go before the route changes.
      if (sheet) sheet->close();
      co_await QCoro::sleepFor(stepDelay(100));
      if (!self) co_return;
      _navigateToHome();
      co_return;
    }
  } else if (!self) {
    co_return;
  } else if (loginResultFlag(result, "requiresTwoFA") &&
             signin::textOf(result, "step") == QLatin1String("email_code")) {
    if (sheet) sheet->close();
    // Loading is switched off before the second sheet appears, or that sheet's verification would
    // be turned away.
    setLoading(false);
    co_await QCoro::sleepFor(stepDelay(200));
    if (!self) co_return;
    _show2FABottomSheet(userId, false);
    co_return;
  } else {
    // This branch leaves the sheet open, so the user can enter another code.
    const QString message = messageOf(result);
    TopNotification::error(this, message.isEmpty() ? l10n.twoFaVerificationFailed() : message);
  }
  if (self) setLoading(false);
}

// Asks for another email code. It does not touch the loading flag, so the code field can be used
// while the request runs.
QCoro::Task<void> LoginPage::_resendEmail(Json userId) {
  QPointer self(this);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/resend-2fa-email");
  request.signedIn = false;
  request.acceptJson = true;
  request.timeoutMs = kResendTimeoutMs;
  request.body = Json{{"username", userId}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Without an answer or without JSON there is no server text to show, so the connection error is
  // given with its reason: a timeout first, then a reply that is not JSON, then the transport's
  // own error.
  if (!reply.answered() || !reply.hasJson()) {
    const QString why = reply.timedOut     ? QStringLiteral("Request timeout")
                        : reply.answered() ? QStringLiteral("The reply is not JSON")
                                           : reply.error;
    TopNotification::error(this, l10n.connectionError() + QStringLiteral(": ") + why);
    co_return;
  }
  const QString message = messageOf(reply.json);
  // The server's message is preferred in both cases, and the local text stands in when it is
  // empty.
  if (reply.status == 200) {
    TopNotification::success(this, message.isEmpty() ? l10n.newEmailSent() : message);
  } else {
    TopNotification::error(this, message.isEmpty() ? l10n.errorSendingEmail() : message);
  }
}

// --- password reset ----------------------------------------------------------------------

QCoro::Task<void> LoginPage::_showForgotPasswordModal() {
  QPointer self(this);
  const Json value = co_await QuillonBottomSheet::show(new ForgotPasswordSheet(this), this);
  // A sheet that was left without finishing gives no object, and the chain stops there without a
  // message.
  if (!self || !value.is_object()) co_return;
  // Pauses between two sheets; the page can be destroyed during this wait too, hence the second
  // check.
  co_await QCoro::sleepFor(stepDelay(300));
  if (!self) co_return;
  co_await _showVerifyCodeModal(signin::textOf(value, "email"));
}

QCoro::Task<void> LoginPage::_showVerifyCodeModal(QString email) {
  QPointer self(this);
  QuillonSheetOptions options;
  options.isDismissible = false;
  const Json value =
      co_await QuillonBottomSheet::show(new VerifyResetCodeSheet(email, this), this, options);
  if (!self || !value.is_object()) co_return;
  co_await QCoro::sleepFor(stepDelay(300));
  if (!self) co_return;
  // The code's sheet returns the code alone, so the email is carried on from the step before; the
  // last sheet needs both.
  co_await _showNewPasswordModal(email, signin::textOf(value, "code"));
}

QCoro::Task<void> LoginPage::_showNewPasswordModal(QString email, QString code) {
  QPointer self(this);
  QuillonSheetOptions options;
  options.isDismissible = false;
  const Json value = co_await QuillonBottomSheet::show(
      new NewPasswordSheet(std::move(email), std::move(code), this), this, options);
  // Success is reported for exactly true; a null or any other value ends the reset silently.
  if (!self || value != Json(true)) co_return;
  TopNotification::success(this, AppLocalizations::ofOrEnglish(this).passwordResetSuccessful());
}

// --- Google ------------------------------------------------------------------------------

QCoro::Task<void> LoginPage::_signInWithGoogle() {
  QPointer self(this);
  // The same flag guards the password login, so the two kinds of sign-in cannot run side by side.
  if (_isLoading) co_return;
  setLoading(true);
  const GoogleSignInOutcome outcome = co_await GoogleSignInService::signIn(kIsMovexaMode);
  if (!self) co_return;
  if (outcome.signedIn) {
    _navigateToHome();
    // Loading stays on here as after a password login, since the page is being replaced.
    co_return;
  }
  // The text comes ready for display from the service, reduced to one line.
  TopNotification::error(this, outcome.error);
  setLoading(false);
}

}  // namespace tellumo::app

#include "moc_login_page.cpp"
