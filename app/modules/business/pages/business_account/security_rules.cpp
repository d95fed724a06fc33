/*
 * Turns recorded sign-ins into display rows, and form input and server replies into results a
 * sheet can show. The row builders check each entry's types, then pass its user agent through the
 * device, browser and system tests and its time through the formatters. Each form has a check that
 * returns an enum and a function that translates it; the outcome functions judge the reply that
 * comes after. Nothing here keeps state between calls or touches a widget, and the current time is
 * passed in.
 */
#include "modules/business/pages/business_account/security_rules.h"

#include <QRegularExpression>

#include "shared/services/app_localizations.h"
#include "shared/services/app_settings_rules.h"
#include "shared/utils/iso_date_time.h"

namespace tellumo::app::security_rules {

namespace {

// The comparison is case-sensitive. Callers with lower-case parts must pass lowered text, while
// isMobile passes the agent as written.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    if (text.contains(QLatin1String(part))) return true;
  }
  return false;
}

bool isAppleDesktop(const QString& lower) {
  return containsAny(lower, {"macintosh", "mac os x", "macos"});
}
bool isWindows(const QString& lower) { return containsAny(lower, {"windows", "win32", "win64"}); }
bool isLinux(const QString& lower) { return containsAny(lower, {"linux", "x11"}); }

// Gives no value for null, a non-text member or a text that does not parse, which the formatters
// turn into their "unknown" wording.
std::optional<QDateTime> loginMoment(const Json& loginTime) {
  if (!loginTime.is_string()) return std::nullopt;
  return parseIsoDateTime(QString::fromStdString(loginTime.get<std::string>()));
}

// Pads with a zero on the left, so 7 becomes "07" and 23 stays "23".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A member that may be absent or null, else must be text; false for another type.
bool optionalText(const Json& entry, const char* key, QString* text) {
  const auto it = entry.find(key);
  // The output is left untouched here, so the default the caller put into it survives an absent or
  // null member.
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *text = QString::fromStdString(it->get<std::string>());
  return true;
}

QString replyMessage(const Json& reply) {
  // The object test comes first because a reply can be any JSON value. A missing or non-text
  // message gives an empty string, which callers take as their cue for a fixed text.
  if (!reply.is_object()) return {};
  const auto it = reply.find("message");
  return it != reply.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString();
}

// Status 200 alone is not enough: success must be the JSON value true. The object test has to
// precede value(), which throws on other types.
bool replySucceeded(int status, const Json& reply) {
  return status == 200 && reply.is_object() && reply.value("success", Json()) == Json(true);
}

}  // namespace

// The order of the tests matters, since agents name more than one system. The first match wins.
QString operatingSystemOf(const QString& agent, const AppLocalizations& t) {
  const QString lower = agent.toLower();
  if (lower.isEmpty()) return t.unknownOS();
  // iPhone and iPad agents usually also say "like Mac OS X", so they must be caught before the
  // macOS test.
  if (containsAny(lower, {"iphone", "ipad", "ipod"})) return QStringLiteral("iOS");
  // Android agents usually also contain "Linux", so this has to stay above the Linux test.
  if (lower.contains(QLatin1String("android"))) return QStringLiteral("Android");
  if (isAppleDesktop(lower)) return QStringLiteral("macOS");
  if (isWindows(lower)) return QStringLiteral("Windows");
  if (isLinux(lower)) return QStringLiteral("Linux");
  if (lower.contains(QLatin1String("cros"))) return QStringLiteral("Chrome OS");
  if (lower.contains(QLatin1String("curl"))) return t.apiClient();
  return t.unknownOS();
}

QString browserOf(const QString& agent, const AppLocalizations& t) {
  // Chrome agents also carry "Safari" for compatibility, so testing Safari first would mislabel
  // them.
  if (agent.contains(QLatin1String("Chrome"))) return QStringLiteral("Chrome");
  if (agent.contains(QLatin1String("Firefox"))) return QStringLiteral("Firefox");
  if (agent.contains(QLatin1String("Safari"))) return QStringLiteral("Safari");
  if (agent.contains(QLatin1String("Edge"))) return QStringLiteral("Edge");
  if (agent.contains(QLatin1String("curl"))) return t.apiClient();
  return t.unknownBrowser();
}

// Goes from the most specific name to the least: phone and tablet models, then computers, then
// just the browser. An agent with no known device or system can thus still get a label.
QString deviceOf(const QString& agent, const AppLocalizations& t) {
  const QString lower = agent.toLower();
  if (lower.isEmpty()) return t.unknownDevice();
  if (lower.contains(QLatin1String("iphone"))) {
    // The model counts only directly after "iphone ", so "iphone 15 pro" gives "iPhone 15". In
    // "iphone os 15_2" the number is the system's, and the result is plain "iPhone".
    for (const char* model : {"15", "14", "13", "12", "11"}) {
      if (lower.contains(QLatin1String("iphone ") + QLatin1String(model))) {
        return QStringLiteral("iPhone ") + QLatin1String(model);
      }
    }
    return QStringLiteral("iPhone");
  }
  if (lower.contains(QLatin1String("ipad"))) {
    if (lower.contains(QLatin1String("ipad pro"))) return QStringLiteral("iPad Pro");
    if (lower.contains(QLatin1String("ipad air"))) return QStringLiteral("iPad Air");
    if (lower.contains(QLatin1String("ipad mini"))) return QStringLiteral("iPad Mini");
    return QStringLiteral("iPad");
  }
  if (lower.contains(QLatin1String("android"))) return t.androidDevice();
  if (isAppleDesktop(lower)) {
    if (lower.contains(QLatin1String("macbook pro"))) return QStringLiteral("MacBook Pro");
    if (lower.contains(QLatin1String("macbook air"))) return QStringLiteral("MacBook Air");
    if (lower.contains(QLatin1String("imac"))) return QStringLiteral("iMac");
    if (lower.contains(QLatin1String("mac mini"))) return QStringLiteral("Mac mini");
    // Reached when the agent names macOS but none of the models above.
    return t.macBookiMac();
  }
  if (isWindows(lower)) return t.windowsPC();
  if (isLinux(lower)) return t.linuxSystem();
  if (lower.contains(QLatin1String("chrome"))) return t.chromeBrowser();
  if (lower.contains(QLatin1String("firefox"))) return t.firefoxBrowser();
  if (lower.contains(QLatin1String("safari"))) return t.safariBrowser();
  if (lower.contains(QLatin1String("edge"))) return QStringLiteral("Edge Browser");
  if (lower.contains(QLatin1String("curl"))) return t.apiClient();
  return t.unknownDevice();
}

bool isMobile(const QString& agent) { return containsAny(agent, {"Mobile", "Android", "iPhone"}); }

QString formatSessionTime(const Json& loginTime, const QDateTime& now, const AppLocalizations& t) {
  const std::optional<QDateTime> at = loginMoment(loginTime);
  if (!at) return t.unknownTime();
  // Counts are truncated toward zero, so a time in the future is "Just now" too.
  const qint64 elapsedMs = at->msecsTo(now);
  const qint64 minutes = elapsedMs / 60000;
  if (minutes < 1) return t.justNow();
  if (minutes < 60) return QString::number(minutes) + u' ' + t.minutesAgo();
  // Each unit is a whole-number division of the one before, so nothing is rounded up: 125 minutes
  // gives 2 hours, and 47 hours gives 1 day.
  const qint64 hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + u' ' + t.hoursAgo();
  return QString::number(hours / 24) + u' ' + t.daysAgo();
}

QString formatLoginTime(const Json& loginTime, const AppLocalizations& t) {
  const std::optional<QDateTime> at = loginMoment(loginTime);
  if (!at) return t.unknownTime();
  return twoDigits(at->time().hour()) + u':' + twoDigits(at->time().minute());
}

QString formatLoginDate(const Json& loginTime, const QString& dateFormat,
                        const AppLocalizations& t) {
  const std::optional<QDateTime> at = loginMoment(loginTime);
  if (!at) return t.unknownDate();
  return display_rules::formatDate(at->date(), dateFormat);
}

// One malformed entry among those visited rejects the whole list instead of being skipped. Entries
// past kShownSessions are never looked at, so they cannot cause a failure.
std::optional<std::vector<Json>> sessionRows(const Json& loginHistory, const QDateTime& now,
                                             const AppLocalizations& t) {
  if (!loginHistory.is_array()) return std::nullopt;
  std::vector<Json> rows;
  for (std::size_t i = 0; i < loginHistory.size() && i < kShownSessions; ++i) {
    const Json& entry = loginHistory[i];
    if (!entry.is_object()) return std::nullopt;
    QString agent = t.unknownLabel();
    // The time is read here only to check its type; the formatter below takes it from the entry
    // itself.
    QString unused;
    if (!optionalText(entry, "userAgent", &agent) || !optionalText(entry, "loginTime", &unused)) {
      return std::nullopt;
    }
    Json row = Json::object();
    // A missing id is stored as null, which sessionId later refuses, so the row is shown but
    // yields no id to end it by.
    row["id"] = entry.value("id", Json());
    row["device"] =
        (deviceOf(agent, t) + QStringLiteral(" - ") + browserOf(agent, t)).toStdString();
    row["os"] = operatingSystemOf(agent, t).toStdString();
    row["lastActive"] = formatSessionTime(entry.value("loginTime", Json()), now, t).toStdString();
    // The entry at index 0 is marked as the current session purely by position. No times are
    // compared, so the order of the incoming list matters.
    row["current"] = i == 0;
    row["isMobile"] = isMobile(agent);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Unlike sessionRows it walks the full list and reports bad data as an empty result, so a caller
// cannot tell an unreadable history from an empty one.
std::vector<Json> historyRows(const Json& loginHistory, const QString& dateFormat,
                              const AppLocalizations& t) {
  if (!loginHistory.is_array()) return {};
  std::vector<Json> rows;
  rows.reserve(loginHistory.size());
  for (const Json& entry : loginHistory) {
    // Rows already built are dropped as well: the result is the complete list or nothing.
    if (!entry.is_object()) return {};
    QString agent = t.unknown();
    QString unused;
    if (!optionalText(entry, "userAgent", &agent) || !optionalText(entry, "loginTime", &unused)) {
      return {};
    }
    const Json loginTime = entry.value("loginTime", Json());
    Json row = Json::object();
    row["date"] = formatLoginDate(loginTime, dateFormat, t).toStdString();
    row["time"] = formatLoginTime(loginTime, t).toStdString();
    row["device"] = deviceOf(agent, t).toStdString();
    // The location is the same fixed text in each row; no member of the entry is read for it.
    row["location"] = t.unknownLocation().toStdString();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<qint64> sessionId(const Json& row) {
  const auto it = row.find("id");
  // A text such as "12" or a fraction such as 12.0 is refused, not converted.
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

// Returns the first problem only. With the code "12ab5678" and no password the result is
// noPassword; the digits are looked at once a password is present.
TwoFactorInput checkTwoFactorInput(const QString& code, const QString& password) {
  if (code.isEmpty() || code.size() != 8) return TwoFactorInput::badLength;
  if (password.isEmpty()) return TwoFactorInput::noPassword;
  // Static, so the pattern is built once and reused on later calls.
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(code).hasMatch()) return TwoFactorInput::notDigits;
  return TwoFactorInput::valid;
}

QString twoFactorInputMessage(TwoFactorInput input, const AppLocalizations& t) {
  switch (input) {
    case TwoFactorInput::badLength:
      return t.enter2FACode();
    case TwoFactorInput::noPassword:
      return t.pleaseEnterYourPassword();
    case TwoFactorInput::notDigits:
      return t.enter2FACodeNumbers();
    case TwoFactorInput::valid:
      // Valid input has no message and falls through to the empty string.
      break;
  }
  return {};
}

PasswordInput checkPasswordChange(const QString& current, const QString& next,
                                  const QString& confirmation) {
  if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty()) {
    return PasswordInput::emptyField;
  }
  // Equality is tested before length: "abc" with "abd" is a mismatch, while "abc" typed twice is
  // too short.
  if (next != confirmation) return PasswordInput::mismatch;
  if (next.size() < 8) return PasswordInput::tooShort;
  return PasswordInput::valid;
}

QString passwordInputMessage(PasswordInput input, const AppLocalizations& t) {
  switch (input) {
    case PasswordInput::emptyField:
      return t.fillAllFields();
    case PasswordInput::mismatch:
      return t.passwordsDoNotMatch();
    case PasswordInput::tooShort:
      return t.passwordMinLength();
    case PasswordInput::valid:
      break;
  }
  return {};
}

// The server's own message is shown only for a 200 reply without success. Any other status gives
// the fixed retry text, even if the reply carries a message.
FormOutcome passwordChangeOutcome(int status, const Json& reply, const AppLocalizations& t) {
  if (replySucceeded(status, reply)) return {true, {}};
  if (status == 200) {
    const QString message = replyMessage(reply);
    return {false, message.isEmpty() ? t.failedToChangePassword() : message};
  }
  return {false, t.failedToChangePasswordRetry()};
}

FormOutcome deletionOutcome(int status, const Json& reply, const AppLocalizations& t) {
  // Success is settled first, so the branches below deal only with refusals.
  if (replySucceeded(status, reply)) return {true, {}};
  if (status == 200) {
    const QString message = replyMessage(reply);
    return {false, message.isEmpty() ? t.failedToDeleteAccount() : message};
  }
  if (status == 401) return {false, t.incorrectPassword()};
  if (status == 404) return {false, t.userNotFound()};
  return {false, t.failedDeleteAccount()};
}

FormOutcome passwordCheckOutcome(int status, const Json& reply, const QString& reason,
                                 const AppLocalizations& t) {
  // After success and 401, the explanation is the first non-empty one of the reply's message, its
  // error text and the caller's reason, put after the translated prefix and a colon.
  if (replySucceeded(status, reply)) return {true, {}};
  if (status == 401) return {false, t.incorrectPassword()};
  QString why = replyMessage(reply);
  // The type test also proves that the member exists, so at() below cannot throw.
  if (why.isEmpty() && reply.is_object() && reply.value("error", Json()).is_string()) {
    why = QString::fromStdString(reply.at("error").get<std::string>());
  }
  if (why.isEmpty()) why = reason;
  return {false, t.failedEnable2FA() + QStringLiteral(": ") + why};
}

}  // namespace tellumo::app::security_rules
