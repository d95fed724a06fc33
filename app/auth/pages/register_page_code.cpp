// The e-mail code page and the three calls that end the registration.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_pager.h"
#include "auth/pages/register/register_widgets.h"
#include "auth/pages/register_page.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// A reply may lack a value or give it another type, and get<std::string>() would throw on that.
// Such a value becomes an empty string here, for which submit(), verifyCode() and resendCode() put
// in their own text.
QString codeReplyText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Json() is a JSON null, so an empty website goes out as null and not as "".
Json textOrNull(const QString& value) {
  return value.isEmpty() ? Json() : Json(value.toStdString());
}

// The spinner that stands in for the resend link while a resend runs.
class SmallSpinner final : public QWidget {
 public:
  // The timer runs from construction on, also while the widget is hidden; timerEvent then skips
  // the repaint.
  explicit SmallSpinner(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(16, 16);
    startTimer(80);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    // One turn takes 1 / 0.125 = 8 ticks of 80 ms, so 640 ms. fmod brings 1.0 back to 0.
    _phase = std::fmod(_phase + 0.125, 1.0);
    if (isVisible()) update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.4), 1.5, Qt::SolidLine,
                  Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes
    // the arc turn clockwise. At phase 0.25 the start is -0.25 * 360 * 16 = -1440, a quarter turn
    // on. The span of 270 * 16 draws three quarters of the circle. The inset of 1 leaves room for
    // the pen, which reaches 0.75 beyond the line.
    p.drawArc(QRectF(1, 1, 14, 14), static_cast<int>(-_phase * 360 * 16), 270 * 16);
  }

 private:
  double _phase = 0;
};

// The three calls below all happen before a sign-in exists, so signedIn is false.
ApiRequest anonymousPost(const char* path, Json body) {
  ApiRequest request;
  request.method = "POST";
  request.path = QString::fromLatin1(path);
  request.body = std::move(body);
  request.signedIn = false;
  return request;
}

}  // namespace

// The field and the boxes work as one input: a tap on the boxes focuses the field, typing changes
// its text, and refreshCodeBoxes copies the digits over. That method uses all eight box pointers
// without a test, so the boxes must exist before the text or the focus changes.
QWidget* RegisterPage::buildCodePage() {
  auto* controls = new QWidget();
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The field that takes the digits is not seen; the boxes show what it holds.
  QuillonTextFieldOptions o;
  o.keyboardType = QuillonKeyboardType::Number;
  // Digits first, then the length: a pasted "1234 5678" keeps all eight digits.
  o.inputFormatters = {quillonDigitsOnly(), quillonLengthLimit(8)};
  o.filled = false;
  o.style = QuillonTextStyle{1, 400, std::nullopt, QColor(Qt::transparent)};
  o.counterText = QString();
  o.textInputAction = QuillonInputAction::Done;
  o.onChanged = [this](const QString&) { refreshCodeBoxes(); };
  o.onSubmitted = [this](const QString&) {
    if (!_verifying) verifyCode();
  };
  _code = new QuillonTextField(std::move(o), controls);
  _code->setObjectName(QStringLiteral("code_field"));
  // The height is zero instead of a call to hide(), because Qt gives no keyboard focus to a hidden
  // widget and the digits have to arrive here.
  _code->setFixedHeight(0);
  connect(_code, &QuillonTextField::focusChanged, this, [this](bool) { refreshCodeBoxes(); });
  // The boxes follow every change, also one a program makes.
  if (QLineEdit* edit = _code->lineEdit()) {
    connect(edit, &QLineEdit::textChanged, this, [this] { refreshCodeBoxes(); });
  }
  column->addWidget(_code);

  auto* boxes = new QWidget();
  auto* boxRow = new QHBoxLayout(boxes);
  boxRow->setContentsMargins(0, 0, 0, 0);
  boxRow->setSpacing(6);
  boxRow->addStretch(1);
  for (int i = 0; i < 8; ++i) {
    // Extra room before the fifth box splits the code into two groups of four.
    if (i == 4) boxRow->addSpacing(12);
    _codeBoxes[i] = new RegisterCodeBox(boxes);
    boxRow->addWidget(_codeBoxes[i]);
  }
  boxRow->addStretch(1);
  auto* boxTap = new QuillonTap(boxes,
                                {.onTap =
                                     [this] {
                                       if (QWidget* editor = _code->editor()) editor->setFocus();
                                     }},
                                controls);
  boxTap->setObjectName(QStringLiteral("code_boxes"));
  column->addWidget(boxTap);
  column->addSpacing(28);

  auto* link = new RegisterLabel(t("Didn't receive a code? Resend"), 13, 400, 0.55);
  QFont lf = link->font();
  lf.setUnderline(true);
  link->setFont(lf);
  link->setAlignment(Qt::AlignCenter);
  _resendLink = new QuillonTap(link,
                               {.onTap =
                                    [this] {
                                      if (!_resending) resendCode();
                                    }},
                               controls);
  _resendLink->setObjectName(QStringLiteral("resend_link"));
  column->addWidget(_resendLink, 0, Qt::AlignHCenter);
  _resendSpinner = new SmallSpinner(controls);
  _resendSpinner->hide();
  column->addWidget(_resendSpinner, 0, Qt::AlignHCenter);

  // The address is not known yet, so the sentence ends open; submit() sets it again with the
  // address added.
  _codePage =
      new RegisterStepPage(QuillonGlyph::MailBadge, t("Verify your email"),
                           t("We sent an 8-digit code to") + QLatin1Char(' '), controls, light());
  refreshCodeBoxes();
  return _codePage;
}

// With "123" typed and the focus in the field, boxes 0 to 2 show digits and box 3 is marked as the
// next one. With eight digits no box is marked, since i stops at 7.
void RegisterPage::refreshCodeBoxes() {
  const QString digits = _code->text();
  const bool focused = _code->editor() && _code->editor()->hasFocus();
  for (int i = 0; i < 8; ++i) {
    _codeBoxes[i]->setDigit(i < digits.size() ? digits.mid(i, 1) : QString(),
                            focused && i == digits.size());
  }
}

// The link and the spinner take turns in the same place, so this must follow each change of
// `_resending`.
void RegisterPage::refreshResend() {
  _resendLink->setVisible(!_resending);
  _resendSpinner->setVisible(_resending);
}

// Fields are trimmed, except the password, which goes out exactly as typed because spaces may be
// part of it. The username is lowercased here as well, whatever the field let through. An empty
// company name, website or tax ID becomes null, while an empty description stays an empty string.
Json RegisterPage::registrationBody() const {
  Json body = Json::object();
  body["username"] = text(Username).trimmed().toLower().toStdString();
  body["firstname"] = text(FirstName).trimmed().toStdString();
  body["lastname"] = text(LastName).trimmed().toStdString();
  body["email"] = text(Email).trimmed().toStdString();
  body["password"] = text(Password).toStdString();
  body["birthdate"] = text(Birthdate).trimmed().toStdString();
  body["companyName"] = textOrNull(text(CompanyName).trimmed());
  body["businessDescription"] = text(Description).trimmed().toStdString();
  body["businessAddress"] = buildBusinessAddress().toStdString();
  body["businessCountry"] = _businessCountry.trimmed().toStdString();
  body["businessSize"] = _businessSize.trimmed().toStdString();
  body["phone"] = fullPhoneWithCountry().toStdString();
  body["website"] = textOrNull(text(Website).trimmed());
  body["ein"] = textOrNull(text(Ein).trimmed());
  return body;
}

// Sends the form and moves to the code page on success. Problems found before the request return
// early, with `_submitting` still false; after the request, both success and failure reach the
// reset at the end.
QCoro::Task<void> RegisterPage::submit() {
  QPointer self(this);
  if (!_termsAccepted) {
    showError(t("Please accept the terms first"));
    co_return;
  }
  // The page dots can skip the checks of Continue, so they run again before anything is sent.
  if (const auto problem = accountProblem()) {
    showError(*problem);
    goToPage(0);
    co_return;
  }
  if (const auto problem = companyProblem()) {
    showError(*problem);
    goToPage(1);
    co_return;
  }
  _submitting = true;
  refreshPrimary();
  // The body is built before the wait, so edits made while the request runs do not reach it.
  const ApiResponse reply =
      co_await ApiClient::send(anonymousPost("/api/auth/register", registrationBody()));
  // The page may have been deleted during the wait, so no member may be touched before this test.
  if (!self) co_return;
  if (!reply.answered() || !reply.isObject()) {
    showError(t("Connection error"));
  } else {
    const Json success = reply.member("success");
    const bool ok = success.is_boolean() && success.get<bool>();
    const Json verification = reply.member("requiresVerification");
    const bool needsCode = verification.is_boolean() && verification.get<bool>();
    // With success true, status 201 is enough, but 200 counts only if requiresVerification is true
    // as well. A 200 without that flag ends in the error branch.
    if (ok && (reply.status == 201 || (reply.status == 200 && needsCode))) {
      const QString username = codeReplyText(reply.member("username"));
      const QString email = codeReplyText(reply.member("email"));
      // The name from the reply wins. The fallback is trimmed and lowercased like the one in
      // registrationBody(), so the later calls name the same account.
      _registeredUsername = username.isEmpty() ? text(Username).trimmed().toLower() : username;
      _registeredEmail = email.isEmpty() ? text(Email).trimmed() : email;
      _codePage->setSubtitle(t("We sent an 8-digit code to") + QLatin1Char(' ') + _registeredEmail);
      goToPage(3);
      // The callback holds the QPointer, as the frame may come after the page is gone.
      FrameScheduler::addPostFrameCallback([self] {
        if (self && self->_code->editor()) self->_code->editor()->setFocus();
      });
      // A page that covers the whole view draws no frame of the view by itself: without one
      // asked for, the focus would wait for the next unrelated frame.
      FrameScheduler::requestFrame();
    } else {
      const QString message = codeReplyText(reply.member("message"));
      showError(message.isEmpty() ? t("Registration failed") : message);
    }
  }
  _submitting = false;
  refreshPrimary();
}

// Checks the code for the account that submit() recorded and, if it is right, stores the sign-in
// before leaving the page. The guard on `_verifying` comes first, so a second call during a
// running check ends without a message.
QCoro::Task<void> RegisterPage::verifyCode() {
  QPointer self(this);
  if (_verifying) co_return;
  const QString code = _code->text().trimmed();
  if (code.size() != 8) {
    showError(t("Please enter the 8-digit code"));
    co_return;
  }
  _verifying = true;
  refreshPrimary();
  Json body = Json::object();
  body["username"] = _registeredUsername.toStdString();
  body["code"] = code.toStdString();
  const ApiResponse reply =
      co_await ApiClient::send(anonymousPost("/api/auth/verify-email", std::move(body)));
  if (!self) co_return;
  const Json success = reply.member("success");
  const bool ok = reply.status == 200 && success.is_boolean() && success.get<bool>();
  if (!reply.answered() || !reply.isObject()) {
    showError(t("Connection error"));
  } else if (ok && !reply.member("user").is_object()) {
    // Nothing is stored from a reply that is not whole.
    showError(t("Connection error"));
  } else if (ok) {
    const bool stored = co_await writeSession(reply.json);
    // writeSession can wait too, so the page has to be tested a second time.
    if (!self) co_return;
    if (stored) {
      // Cleared before replaceNamed, after which no member is touched, because replacing the route
      // can end the life of this page. If no navigator is found, the code goes on to the reset
      // below and the button works again.
      _verifying = false;
      if (Navigator* nav = Navigator::of(this)) {
        nav->replaceNamed(QStringLiteral("/main"));
        co_return;
      }
    } else {
      showError(t("Connection error"));
    }
  } else {
    const QString message = codeReplyText(reply.member("message"));
    showError(message.isEmpty() ? t("Invalid code") : message);
  }
  _verifying = false;
  refreshPrimary();
}

// Returns true only if all four values were written. The caller must have checked that "user" is
// an object, since value() throws on other types. `user` refers into this coroutine's own copy of
// the reply and so stays valid across the wait. No member of the page is used.
QCoro::Task<bool> RegisterPage::writeSession(Json reply) {
  const Json& user = reply["user"];
  const QString token = codeReplyText(reply.value("token", Json()));
  const SecureStorage secure;
  // The token goes first: if it cannot be stored, no preference is changed. The && chain below
  // stops at the first failed write, and values written before it stay.
  if (!co_await secure.write(QStringLiteral("auth_token"), token)) co_return false;
  PreferenceStore& prefs = PreferenceStore::instance();
  const bool written =
      prefs.setString(QStringLiteral("username"), codeReplyText(user.value("username", Json()))) &&
      prefs.setString(QStringLiteral("company_name"),
                      codeReplyText(user.value("companyName", Json()))) &&
      prefs.setString(QStringLiteral("email"), codeReplyText(user.value("email", Json())));
  co_return written;
}

// The resend link tests `_resending` before it calls this, and other callers should do the same.
// The flag is set before the wait and reset after each kind of reply.
QCoro::Task<void> RegisterPage::resendCode() {
  QPointer self(this);
  _resending = true;
  refreshResend();
  Json body = Json::object();
  body["username"] = _registeredUsername.toStdString();
  const ApiResponse reply =
      co_await ApiClient::send(anonymousPost("/api/auth/resend-verification", std::move(body)));
  if (!self) co_return;
  const Json success = reply.member("success");
  if (!reply.answered() || !reply.isObject()) {
    showError(t("Connection error"));
  } else if (success.is_boolean() && success.get<bool>()) {
    TopNotification::success(this, t("New code sent to") + QLatin1Char(' ') + _registeredEmail);
    // A full field would take no more digits because of its limit of eight, so it is emptied for
    // the new code.
    _code->setText(QString());
    refreshCodeBoxes();
  } else {
    const QString message = codeReplyText(reply.member("message"));
    showError(message.isEmpty() ? t("Could not resend code") : message);
  }
  _resending = false;
  refreshResend();
}

}  // namespace tellumo::app
