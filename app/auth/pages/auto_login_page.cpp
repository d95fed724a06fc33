#include "auth/pages/auto_login_page.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "auth/pages/auto_login_modal_content.h"
#include "auth/pages/sign_in_session.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/biometric_service.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/session_end.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

constexpr int kCheckTimeoutMs = 5000;
int gCheckTimeoutMs = kCheckTimeoutMs;

// Unknown: the backend answered, but not with a readable verdict. Unreachable: no answer at
// all (refused, timed out, no route), which says nothing about the account.
enum class TwoFactorState { Off, On, Unknown, Unreachable };

QString storedText(const std::optional<QString>& value) { return value.value_or(QString()); }

QCoro::Task<TwoFactorState> checkTwoFactor(QString email, bool isMovexaMode) {
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/check-2fa");
  request.signedIn = false;
  request.timeoutMs = gCheckTimeoutMs;
  Json body = Json::object();
  body["email"] = email.toStdString();
  body["isMovexaMode"] = isMovexaMode;
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!reply.answered()) co_return TwoFactorState::Unreachable;
  if (reply.status != 200 || !reply.isObject()) co_return TwoFactorState::Unknown;
  const Json flag = reply.member("requiresTwoFA");
  co_return flag.is_boolean() && flag.get<bool>() ? TwoFactorState::On : TwoFactorState::Off;
}

Json autoLoginSummaryOf(bool biometric, TwoFactorState twoFactor) {
  Json summary = Json::object();
  summary["biometric_enabled"] = biometric ? 1 : 0;
  summary["has_2fa_enabled"] = twoFactor == TwoFactorState::On ? 1 : 0;
  summary["twofa"] = nullptr;
  return summary;
}

QString autoLoginCheckEmail(const AppSettings& settings) {
  QString email = storedText(settings.userEmail());
  if (email.isEmpty()) email = storedText(settings.userName());
  return email;
}

bool autoLoginIsDriver(const QString& userType) { return userType == QLatin1String("Driver"); }

// What the backend says about the stored token's owner.
struct OwnRecord {
  bool answered = false;
  bool expired = false;
  // The user record when it names the side ("Driver" or "Business") and the user's id.
  Json user;
};

QCoro::Task<OwnRecord> readOwnRecord() {
  ApiRequest request;
  request.path = QStringLiteral("/api/users/profile");
  request.timeoutMs = gCheckTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  OwnRecord record;
  record.answered = reply.answered();
  record.expired = reply.sessionExpired();
  const Json user = reply.member("user");
  if (reply.status == 200 && !signin::userTypeOf(user).isEmpty() &&
      !signin::textOf(user, "id").isEmpty()) {
    record.user = user;
  }
  co_return record;
}

QString ownRecordName(const Json& user) {
  QString name = signin::textOf(user, "name");
  if (name.isEmpty()) {
    name = (signin::textOf(user, "firstName") + QLatin1Char(' ') + signin::textOf(user, "lastName"))
               .trimmed();
  }
  return name.isEmpty() ? signin::textOf(user, "username") : name;
}

}  // namespace

void AutoLoginPage::setCheckTimeoutForTesting(int ms) {
  gCheckTimeoutMs = ms > 0 ? ms : kCheckTimeoutMs;
}

QString AutoLoginPage::temporaryFolder() { return SessionEnd::temporaryFolder(); }

AutoLoginPage::AutoLoginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("auto_login_page"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new TellumoLoadingIndicator(36, this), 0, Qt::AlignCenter);
}

// The ground follows the theme of the tree the page stands in, read when it is drawn: the page
// is built before it has one.
void AutoLoginPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QuillonTheme::isLight(this) ? Qt::white : Qt::black);
}

void AutoLoginPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  QTimer::singleShot(0, this, [this] { (void)_checkSilentLogin(); });
}

QCoro::Task<void> AutoLoginPage::_checkSilentLogin() {
  QPointer self(this);
  bool failed = false;
  try {
    co_await _doCheckSilentLogin();
  } catch (const std::exception& error) {
    consoleLine(QStringLiteral("[ERROR] Silent login check failed: ") +
                QString::fromUtf8(error.what()));
    failed = true;
  }
  if (failed && self) _leaveFor(AppSettings::instance().userType());
}

QCoro::Task<void> AutoLoginPage::_doCheckSilentLogin() {
  QPointer self(this);
  AppSettings& settings = AppSettings::instance();
  co_await settings.loadUserData();
  if (!self) co_return;
  // A token without the side it was issued for (the preference file was lost and set aside
  // while the keyring kept the token): the backend says whose token it is, or the user signs in.
  const bool sideKnown =
      PreferenceStore::instance().containsKey(QString::fromLatin1(settings_keys::kUserType));
  if (!sideKnown) {
    const bool restored = co_await _restoreSessionFromBackend(settings);
    if (!self || !restored) co_return;
  }
  // A token the backend no longer knows (its data started afresh, or a password change
  // elsewhere ended the session) must not open a home of empty screens: it is asked about
  // alongside the two-factor check. No answer at all says nothing against the session.
  std::optional<QCoro::Task<OwnRecord>> own;
  if (sideKnown) own.emplace(readOwnRecord());
  _biometric = co_await BiometricService::getLocalBiometricEnabled();
  if (!self) co_return;
  const QString email = autoLoginCheckEmail(settings);
  const bool driver = autoLoginIsDriver(settings.userType());
  const TwoFactorState twoFactor = co_await checkTwoFactor(email, driver);
  if (!self) co_return;
  if (own) {
    const OwnRecord record = co_await std::move(*own);
    if (!self) co_return;
    if (record.expired) {
      consoleLine(QStringLiteral("⚠️ Stored session refused by the backend; signing in again"));
      co_await _showLoginForEndedSession(
          AppLocalizations::ofOrEnglish(this).sessionExpiredPleaseLogin(), true);
      co_return;
    }
  }
  _unreachable = twoFactor == TwoFactorState::Unreachable;
  if (_unreachable) {
    consoleLine(QStringLiteral("⚠️ Two-factor check got no answer; offering Retry"));
  } else if (twoFactor == TwoFactorState::Unknown) {
    consoleLine(QStringLiteral("⚠️ Two-factor check unavailable; asking for a proof"));
  }

  _securitySummary = autoLoginSummaryOf(_biometric, twoFactor);
  const QString userType = settings.userType();

  // An account whose protection could not be learned is not resumed from the token alone.
  if (_biometric || twoFactor != TwoFactorState::Off) {
    co_await _showLoginModalFromContext(settings);
    if (!self || !(_authenticated || _resumed)) co_return;
  }
  _leaveFor(userType);
}

QCoro::Task<bool> AutoLoginPage::_restoreSessionFromBackend(AppSettings& settings) {
  QPointer self(this);
  consoleLine(QStringLiteral("⚠️ Session token without a user type; asking the backend"));
  const OwnRecord own = co_await readOwnRecord();
  if (!self) co_return false;
  if (own.user.is_object()) {
    const Json& user = own.user;
    // The stored token goes along so that the user name is read from it again, not from the id.
    const bool stored = co_await settings.setUserData(
        signin::textOf(user, "email"), ownRecordName(user), settings.authToken(),
        signin::textOf(user, "id"), signin::userTypeOf(user));
    if (!self) co_return false;
    if (stored && settings.setIsLoggedIn()) co_return true;
  }
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  co_await _showLoginForEndedSession(
      own.answered ? l10n.sessionExpiredPleaseLogin() : l10n.connectionError(), own.expired);
  co_return false;
}

QCoro::Task<void> AutoLoginPage::_showLoginForEndedSession(QString message, bool dropToken) {
  QPointer self(this);
  if (dropToken) {
    // The backend refused the session: what it left on this machine goes as at a sign-out.
    const QString failure = co_await SessionEnd::clearLocalData();
    if (!failure.isEmpty()) {
      consoleLine(QStringLiteral("⚠️ Clearing the ended session: ") + failure);
    }
    if (!self) co_return;
  }
  emit checkFinished();
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
    TopNotification::error(navigator, message);
  }
}

QCoro::Task<void> AutoLoginPage::_showLoginModalFromContext(AppSettings& settings) {
  QPointer self(this);
  _authenticated = false;
  _resumed = false;
  const bool light = settings.isLightMode(this);
  auto* content = new AutoLoginModalContent(settings, light, _securitySummary, [self] {
    if (self) self->_authenticated = true;
  });
  if (_unreachable) {
    content->showServerUnreachable([self] {
      if (self) (void)self->_retryCheck();
    });
  }
  _sheet = content;
  QuillonSheetOptions options;
  options.maxHeight = 820;
  options.backgroundColor = light ? QColor(Qt::white) : QColor(0xFF0B0B0D);
  options.isDismissible = false;
  options.enableDrag = false;
  options.useRootNavigator = true;
  auto shown = QuillonBottomSheet::show(content, this, options);
  emit checkFinished();
  const Json closedWith = co_await std::move(shown);
  if (!self) co_return;
  if (_authenticated || _resumed) co_return;
  // Without any answer from the backend nothing speaks against the stored session: leaving
  // the sheet must not cost the preferences. Switch Account is the user's own sign-out.
  if (_unreachable && closedWith != Json(AutoLoginModalContent::kSwitchAccountResult)) {
    _leaveKeepingLocalData();
    co_return;
  }
  co_await _forceLogoutAndClearLocalData();
}

QCoro::Task<void> AutoLoginPage::_retryCheck() {
  QPointer self(this);
  QPointer<AutoLoginModalContent> sheet(_sheet);
  if (!sheet || sheet->isRetrying()) co_return;
  sheet->setRetrying(true);
  AppSettings& settings = AppSettings::instance();
  const QString email = autoLoginCheckEmail(settings);
  const bool driver = autoLoginIsDriver(settings.userType());
  const TwoFactorState twoFactor = co_await checkTwoFactor(email, driver);
  if (!self || !sheet) co_return;
  sheet->setRetrying(false);
  if (twoFactor == TwoFactorState::Unreachable) {
    TopNotification::error(sheet, AppLocalizations::ofOrEnglish(sheet).connectionError());
    co_return;
  }
  _unreachable = false;
  _securitySummary = autoLoginSummaryOf(_biometric, twoFactor);
  if (!_biometric && twoFactor == TwoFactorState::Off) {
    _resumed = true;
    sheet->closeResumed();
    co_return;
  }
  if (twoFactor == TwoFactorState::Unknown) {
    consoleLine(QStringLiteral("⚠️ Two-factor check unavailable; asking for a proof"));
  }
  sheet->showAnsweredCheck(_securitySummary);
}

QCoro::Task<void> AutoLoginPage::_forceLogoutAndClearLocalData() {
  QPointer self(this);
  co_await AppSettings::instance().logout();
  (void)PreferenceStore::instance().clear();
  SessionEnd::emptyTemporaryFolder();
  if (!self) co_return;
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
  }
}

void AutoLoginPage::_leaveKeepingLocalData() {
  consoleLine(QStringLiteral("[DEBUG] Re-authentication left offline; stored data kept"));
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
  }
}

void AutoLoginPage::_leaveFor(const QString& userType) {
  emit checkFinished();
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  const QString route = userType == QLatin1String("Driver") ? QStringLiteral("/movexa-main")
                                                            : QStringLiteral("/main");
  navigator->showNamedAndRemoveUntil(route, [](const RouteSettings&) { return false; });
}

}  // namespace tellumo::app

#include "moc_auto_login_page.cpp"
