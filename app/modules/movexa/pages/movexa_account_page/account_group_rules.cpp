/*
 * Turns timestamps, messages and member lists into the labels, entries and choices of the group
 * chat, and draws and settles join codes. Both time labels go through one parser, so backend times
 * and the chat's own local times are read alike. Loaded messages become entries through
 * chatEntryFromMessage, and chatRunShapes then compares neighbouring entries by the keys written
 * there. The functions keep no state between calls; the current time, the settings and the code
 * check are handed in by the caller.
 */
#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include "shared/services/app_settings.h"

namespace tellumo::app::account {

namespace {

// Brings the text into a form Qt reads, then parses it. Text that does not match the pattern is
// tried unchanged, and nullopt means that no valid time came out.
std::optional<QDateTime> groupRulesParse(QString text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // The own messages' form: a blank instead of "T", and any number of fraction digits.
  static const QRegularExpression local(QStringLiteral(
      R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:?\d{2})?$)"));
  const QRegularExpressionMatch match = local.match(text);
  if (match.hasMatch()) {
    QString fraction = match.captured(3);
    // Cuts or pads the fraction to exactly three digits: "5" becomes "500", "123456" becomes
    // "123", and no fraction becomes "000".
    fraction = fraction.left(3).leftJustified(3, u'0');
    // The zone is carried over as it stands. Without one Qt takes the time as local, which is what
    // localMessageTimestamp writes.
    text = match.captured(1) + u'T' + match.captured(2) + u'.' + fraction + match.captured(4);
  }
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

QString groupRulesText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

// Picks the largest unit that fits and drops the remainder: 3599 seconds give "59m" and 5400 give
// "1h". A time ahead of `now` has a negative distance and reads "now". From seven days on the
// local day and month are shown.
QString messageTimeLabel(const Json* timestamp, const QDateTime& now) {
  if (!timestamp || !timestamp->is_string()) return {};
  const std::optional<QDateTime> when = groupRulesParse(groupRulesText(*timestamp));
  if (!when) return {};
  const qint64 seconds = when->secsTo(now);
  if (seconds < 60) return QStringLiteral("now");
  if (seconds < 3600) return QString::number(seconds / 60) + u'm';
  if (seconds < 24 * 3600) return QString::number(seconds / 3600) + u'h';
  if (seconds < 7 * 24 * 3600) return QString::number(seconds / (24 * 3600)) + u'd';
  const QDate day = when->toLocalTime().date();
  return QString::number(day.day()) + u'.' + QString::number(day.month());
}

QString joinDateText(const QString& joinedAt, const QDateTime& now, const AppSettings& settings) {
  const std::optional<QDateTime> when = groupRulesParse(joinedAt);
  if (!when) return QStringLiteral("recently");
  // Whole days, truncated toward zero: a join time ahead of the clock reads as today.
  const qint64 days = when->msecsTo(now) / (24LL * 3600 * 1000);
  if (days == 0) return QStringLiteral("today");
  if (days == 1) return QStringLiteral("yesterday");
  if (days < 7) return QString::number(days) + QStringLiteral(" days ago");
  return settings.formatDate(when->toLocalTime());
}

QString memberCountText(qint64 count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" Member") : QStringLiteral(" Members"));
}

qint64 chatMemberCount(const Json& group) {
  if (!group.is_object()) return 0;
  const Json count = group.value("memberCount", Json());
  if (count.is_number_integer()) return count.get<qint64>();
  // A count with a fraction is cut, so 3.7 becomes 3. One given as text is passed over in favour
  // of the list's length.
  if (count.is_number()) return static_cast<qint64>(count.get<double>());
  const Json members = group.value("members", Json());
  if (members.is_array()) return static_cast<qint64>(members.size());
  return 0;
}

QString localMessageTimestamp(const QDateTime& now) {
  return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Gives every entry the same four keys, whatever the message lacks. A missing time becomes null,
// for which messageTimeLabel returns an empty label.
Json chatEntryFromMessage(const Json& message, const Json& ownId, const QString& fallbackSender) {
  Json entry = Json::object();
  const Json text = message.is_object() ? message.value("message_text", Json()) : Json();
  entry["text"] = text.is_string() ? text : Json("");
  // contains() must come first, because reading an absent key of a const object with [] is
  // undefined behaviour.
  entry["isMe"] =
      message.is_object() && message.contains("sender_id") && message["sender_id"] == ownId;
  const Json sender = message.is_object() ? message.value("sender_name", Json()) : Json();
  entry["sender"] = sender.is_string() ? sender : Json(fallbackSender.toStdString());
  entry["timestamp"] = message.is_object() ? message.value("created_at", Json()) : Json();
  return entry;
}

std::vector<ChatRowShape> chatRunShapes(const Json& entries) {
  std::vector<ChatRowShape> shapes;
  if (!entries.is_array()) return shapes;
  const auto sameRun = [](const Json& a, const Json& b) {
    return a.value("isMe", false) == b.value("isMe", false) &&
           a.value("sender", Json()) == b.value("sender", Json());
  };
  shapes.resize(entries.size());
  // Each entry is compared with both neighbours. For senders A, A, B the first only starts a run,
  // the second only ends it, and the third does both.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    shapes[i].runStart = i == 0 || !sameRun(entries[i - 1], entries[i]);
    shapes[i].runEnd = i + 1 == entries.size() || !sameRun(entries[i], entries[i + 1]);
  }
  return shapes;
}

Json transferCandidates(const Json& members, const QString& ownId) {
  Json candidates = Json::array();
  if (!members.is_array()) return candidates;
  for (const Json& member : members) {
    if (!member.is_object()) continue;
    const Json id = member.value("userId", Json());
    // Ids are compared as text; a member whose id is no text is not taken for the driver and stays
    // in the list.
    if (id.is_string() && groupRulesText(id) == ownId) continue;
    if (member.value("isHost", Json()) == Json(true)) continue;
    candidates.push_back(member);
  }
  return candidates;
}

// Draws from 0 to 99999999 and pads with zeros on the left, so 4217 becomes "00004217" and every
// code has eight digits.
QString randomJoinCode() {
  return QString::number(QRandomGenerator::system()->bounded(100000000u)).rightJustified(8, u'0');
}

// The parameters are taken by value, so the coroutine frame keeps both functions alive across the
// waits.
QCoro::Task<QString> settleJoinCode(QString first, std::function<QString()> redraw,
                                    std::function<QCoro::Task<bool>(QString)> isFree) {
  QString candidate = std::move(first);
  int attempts = 0;
  while (true) {
    QCoro::Task<bool> check = isFree(candidate);
    const bool free = co_await std::move(check);
    if (free) co_return candidate;
    ++attempts;
    // Redraws before the limit is tested: after the tenth "taken" the caller gets a new candidate,
    // not the one just refused.
    candidate = redraw();
    if (attempts >= kJoinCodeAttempts) co_return candidate;
  }
}

}  // namespace tellumo::app::account
