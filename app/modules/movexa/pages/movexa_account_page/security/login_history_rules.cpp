/*
 * Turns the backend's login records into entries and derives what a row shows for each one: a
 * relative time, a device name, an icon and whether the login was automatic. reduceEntries runs
 * first and settles missing fields, so the other functions work on plain strings and an optional
 * time. The device functions match substrings of the user agent in a fixed order, where the first
 * hit wins. No state is kept here; the current time, settings and texts come in as arguments, and
 * just the product token is asked of ApiClient.
 */
#include "modules/movexa/pages/movexa_account_page/security/login_history_rules.h"

#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/iso_date_time.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::login_history {

namespace {

// A missing key or a value that is not a string gives no time, so one bad record still yields an
// entry.
std::optional<QDateTime> historyTime(const Json& entry) {
  const Json* text = json::first(entry, {"loginTime"});
  if (!text || !text->is_string()) return std::nullopt;
  return parseIsoDateTime(QString::fromStdString(text->get<std::string>()));
}

}  // namespace

std::vector<LoginEntry> reduceEntries(const Json& data, const QString& unknownDevice) {
  std::vector<LoginEntry> entries;
  if (!data.is_array()) return entries;
  for (const Json& entry : data) {
    if (!entry.is_object()) continue;
    LoginEntry reduced;
    reduced.id = entry.value("id", Json());
    reduced.username = entry.value("username", Json());
    reduced.loginTime = historyTime(entry);
    const Json* agent = json::first(entry, {"userAgent"});
    // The fallback covers both a missing key and a value json::text cannot turn into text.
    reduced.userAgent = agent ? json::text(*agent).value_or(unknownDevice) : unknownDevice;
    entries.push_back(std::move(reduced));
  }
  return entries;
}

QString formatTimestamp(const std::optional<QDateTime>& loginTime, const QDateTime& now,
                        const AppSettings& settings, const AppLocalizations& l10n) {
  if (!loginTime) return l10n.unknownTime();
  // Positive when the login lies in the past. A login time ahead of now gives a negative number
  // and ends in the "just now" branch.
  const qint64 seconds = loginTime->secsTo(now);
  const qint64 minutes = seconds / 60;
  const qint64 hours = seconds / 3600;
  const qint64 days = seconds / 86400;
  if (minutes < 1) return l10n.justNow();
  if (minutes < 60) return QString::number(minutes) + u' ' + l10n.minutesAgo();
  if (hours < 24) return QString::number(hours) + u' ' + l10n.hoursAgo();
  if (days < 7) return QString::number(days) + u' ' + l10n.daysAgo();
  // Integer division drops the remainder: 13 days read as 1 week, 29 days as 4.
  if (days < 30) return QString::number(days / 7) + u' ' + l10n.weeksAgo();
  return settings.formatDate(*loginTime);
}

QString ownProductToken() {
  const QByteArray agent = ApiClient::userAgent();
  const qsizetype slash = agent.indexOf('/');
  return QString::fromUtf8(slash < 0 ? agent : agent.left(slash));
}

QString deviceName(const QString& userAgent, const AppLocalizations& l10n) {
  if (userAgent.contains(ownProductToken())) return QStringLiteral("Tellumo Business");
  if (userAgent.contains(u"iPhone")) return QStringLiteral("iPhone");
  if (userAgent.contains(u"iPad")) return QStringLiteral("iPad");
  if (userAgent.contains(u"Android")) return l10n.androidDevice();
  if (userAgent.contains(u"curl")) return l10n.apiClient();
  return l10n.unknownDevice();
}

QuillonGlyph deviceIcon(const QString& userAgent) {
  const QString lower = userAgent.toLower();
  // Mobile names are tested before "mac" because iPhone user agents also contain "like Mac OS X"
  // and would otherwise get the laptop icon.
  for (const QString& mobile : {QStringLiteral("iphone"), QStringLiteral("ipad"),
                                QStringLiteral("android"), ownProductToken().toLower()}) {
    if (lower.contains(mobile)) return QuillonGlyph::Phone;
  }
  if (lower.contains(u"mac") || lower.contains(u"windows")) return QuillonGlyph::Laptop;
  return QuillonGlyph::Desktop;
}

bool isAutomatic(const QString& userAgent) { return userAgent.contains(u"auto-login"); }

}  // namespace tellumo::app::login_history
