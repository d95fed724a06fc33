/*
 * Runs one Google sign-in attempt, from opening the authorization window to storing the session.
 * signIn draws a random state, places it in the authorization address and has readCallback demand
 * the same value from the callback, which ties the answer to this attempt. The code then goes to
 * the backend, and the user and token of its reply are stored through AppSettings. A step that
 * fails ends the attempt with a one-line error text, and nothing is stored before the reply has
 * passed its checks.
 */
#include "auth/pages/google_sign_in_service.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include "auth/pages/sign_in_session.h"
#include "config/api_config.h"
#include "config/app_config.h"
#include "shared/platform/webview_window_client.h"
#include "shared/platform/window_to_front_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {

// Shared by all attempts in the process and read when the window is opened, so a change does not
// affect a window that is already open.
std::chrono::milliseconds gWindowLimit = GoogleSignInService::kDefaultWindowLimit;

const QString kAlphabet =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// The result is pure ASCII, so the Latin-1 conversion loses nothing. "openid email profile"
// becomes "openid%20email%20profile".
QString encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Reads a field whatever its JSON type: the number 42 gives "42" and true gives "true". A missing
// field, a null and a record that is not an object all give an empty string, which the callers
// treat as absent.
QString textOf(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  return QString::fromStdString(it->dump());
}

GoogleSignInOutcome failed(const QString& description) {
  // Only the first line reaches the banner.
  return {false, QStringLiteral("Google Sign-In failed: ") + description.section(QLatin1Char('\n'), 0, 0)};
}

GoogleSignInOutcome exception(const QString& text) {
  return failed(QStringLiteral("Exception: ") + text);
}

}  // namespace

void GoogleSignInService::setWindowLimitForTesting(std::chrono::milliseconds limit) {
  // A negative limit restores the default just as zero does.
  gWindowLimit = limit.count() > 0 ? limit : std::chrono::milliseconds(kDefaultWindowLimit);
}

std::chrono::milliseconds GoogleSignInService::windowLimit() { return gWindowLimit; }

QString GoogleSignInService::generateRandomString(int length) {
  QString out;
  out.reserve(length);
  QRandomGenerator* source = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) {
    out.append(kAlphabet.at(static_cast<int>(source->bounded(static_cast<quint32>(kAlphabet.size())))));
  }
  return out;
}

QUrl GoogleSignInService::authorizationUrl(const QString& endpoint, const QString& clientId,
                                           const QString& redirectUri, const QString& state) {
  // Built by hand: QUrlQuery would leave "+" and ":" unencoded and may reorder on edits.
  const std::pair<const char*, QString> parameters[] = {
      {"client_id", clientId},
      {"redirect_uri", redirectUri},
      {"response_type", QStringLiteral("code")},
      {"scope", QStringLiteral("openid email profile")},
      {"state", state},
      {"access_type", QStringLiteral("offline")},
      {"prompt", QStringLiteral("select_account")},
  };
  QStringList pairs;
  for (const auto& [name, value] : parameters) {
    pairs << QString::fromLatin1(name) + QLatin1Char('=') + encoded(value);
  }
  QUrl url(endpoint);
  // The pairs are percent-encoded already, and strict mode takes them as they are instead of
  // correcting them. A query that the endpoint carries itself is replaced.
  url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
  return url;
}

GoogleSignInService::Callback GoogleSignInService::readCallback(const QString& callbackUrl,
                                                                const QString& expectedState) {
  // The query is split while still encoded, so an escaped "&" inside a value does not cut it in
  // two; decoding follows for the single value.
  const QUrlQuery query(QUrl(callbackUrl).query(QUrl::FullyEncoded));
  auto value = [&](const char* name) -> std::optional<QString> {
    const QString key = QString::fromLatin1(name);
    // Keeps a missing parameter apart from one that is present but empty.
    if (!query.hasQueryItem(key)) return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
  };
  // An error is reported before state and code are looked at, since such an answer carries no
  // code.
  if (const auto error = value("error")) {
    return {std::nullopt, QStringLiteral("User cancelled or error: ") + *error};
  }
  const auto state = value("state");
  // An empty expected state is refused outright; otherwise a callback with an empty "state=" would
  // match it.
  if (!state || expectedState.isEmpty() || *state != expectedState) {
    return {std::nullopt, QStringLiteral("The sign-in answer does not belong to this attempt")};
  }
  const auto code = value("code");
  if (!code || code->isEmpty()) return {std::nullopt, QStringLiteral("No authorization code received")};
  return {code, QString()};
}

QCoro::Task<GoogleSignInOutcome> GoogleSignInService::signIn(bool isMovexaMode) {
  const AppConfig& config = AppConfig::current();
  const QString clientId = config.googleOAuthClientId;
  const QString redirectUri = config.googleOAuthRedirectUrl;
  if (clientId.isEmpty() || redirectUri.isEmpty() || config.googleOAuthAuthorizeUrl.isEmpty()) {
    co_return exception(QStringLiteral("Google Sign-In is not configured"));
  }
  const QString state = generateRandomString(32);
  const QUrl url = authorizationUrl(config.googleOAuthAuthorizeUrl, clientId, redirectUri, state);
  consoleLine(QStringLiteral("🔐 Google Sign-In: opening the authorization window"));

  const WebviewWindow window;
  const WebviewResult flow =
      co_await window.authenticate(url.toString(QUrl::FullyEncoded),
                                   QString::fromLatin1(kCallbackScheme), gWindowLimit);
  // The sign-in window took the focus; the program window comes back either way.
  const WindowToFront front;
  (void)co_await front.activate();
  if (!flow.ok) {
    // With a message the text reads "code: message", without one it is the error code alone.
    co_return exception(flow.message.isEmpty() ? flow.errorCode
                                               : flow.errorCode + QStringLiteral(": ") + flow.message);
  }
  const Callback callback = readCallback(flow.callbackUrl, state);
  if (!callback.code) co_return exception(callback.failure);

  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/google-oauth-desktop");
  request.signedIn = false;
  Json body = Json::object();
  body["code"] = callback.code->toStdString();
  // OAuth requires the exchange to name the same redirect address as the authorization request, so
  // the value used for the window is sent along.
  body["redirectUri"] = redirectUri.toStdString();
  body["isMovexaMode"] = isMovexaMode;
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The checks go from the outside in: an answer at all, then status 200, then the reply's own
  // success flag, each with its own text.
  if (!reply.answered()) {
    co_return exception(reply.timedOut ? QStringLiteral("Request timeout") : reply.error);
  }
  if (reply.status != 200) co_return exception(QStringLiteral("Backend error: %1").arg(reply.status));
  const Json success = reply.member("success");
  // Only a JSON true counts; a missing flag or the text "true" is a failure.
  if (!(success.is_boolean() && success.get<bool>())) {
    const QString message = textOf(reply.json, "message");
    co_return exception(message.isEmpty() ? QStringLiteral("Google Sign-In failed") : message);
  }

  const Json user = reply.member("user");
  const QString token = textOf(reply.json, "token");
  // A reply that reports success still needs both a user object and a token, because the session
  // is built from them.
  if (!user.is_object() || token.isEmpty()) {
    co_return exception(QStringLiteral("Login error: user data missing. Please try again."));
  }
  QString userId = textOf(user, "id");
  if (userId.isEmpty()) userId = textOf(user, "username");
  QString name = textOf(user, "name");
  if (name.isEmpty()) {
    // Trimming removes the joining space when one part is missing: "Ann" and an empty last name
    // give "Ann".
    name = (textOf(user, "firstname") + QLatin1Char(' ') + textOf(user, "lastname")).trimmed();
  }
  // As with the password: a driver signing in on the seller's page is still a driver.
  const bool driver = isMovexaMode || signin::userTypeOf(user) == QLatin1String("Driver");
  AppSettings& settings = AppSettings::instance();
  // setIsLoggedIn is reached only if this returns true, because the || below stops at a failed
  // store.
  const bool stored = co_await settings.setUserData(
      textOf(user, "email"), name, token, userId,
      driver ? QStringLiteral("Driver") : QStringLiteral("Business"), QStringLiteral("google"));
  // Signed in only once the session is really stored.
  if (!stored || !settings.setIsLoggedIn()) {
    co_return failed(QStringLiteral("Could not store the session"));
  }
  // Done for this mode alone, and its result does not decide whether the sign-in succeeded.
  if (isMovexaMode) (void)settings.setLastApp();
  co_await settings.loadUserData();
  consoleLine(QStringLiteral("✅ Google Sign-In successful"));
  co_return GoogleSignInOutcome{true, QString()};
}

}  // namespace tellumo::app
