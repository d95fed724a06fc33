#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppSettings;
}  // namespace tellumo::app

// The driver groups' rules that need no widget: chat entries, their runs and time labels, join
// dates, member counts, transfer candidates and the join-code draw.
namespace tellumo::app::account {

// The short label under a chat run: "now", "5m", "2h", "6d" or "5.3"; empty when the text is
// absent or no date and time.
[[nodiscard]] QString messageTimeLabel(const Json* timestamp, const QDateTime& now);
// A member's join date: "today", "yesterday", "n days ago", the formatted date, or "recently".
[[nodiscard]] QString joinDateText(const QString& joinedAt, const QDateTime& now,
                                   const AppSettings& settings);
// "1 Member", "0 Members", "3 Members".
[[nodiscard]] QString memberCountText(qint64 count);
// The chat header's count: `memberCount`, else the length of `members`, else 0.
[[nodiscard]] qint64 chatMemberCount(const Json& group);
// The time text an own message carries: local date and time with milliseconds, read back by
// messageTimeLabel.
[[nodiscard]] QString localMessageTimestamp(const QDateTime& now);

// One chat entry from a loaded message; `ownId` is compared as a JSON value, so the number 17
// is not the text "17".
[[nodiscard]] Json chatEntryFromMessage(const Json& message, const Json& ownId,
                                        const QString& fallbackSender);
struct ChatRowShape {
  bool runStart = true;  // shows the avatar and the name (others' entries)
  bool runEnd = true;    // shows the time and the wider gap
};
// Runs are consecutive entries with the same `isMe` and the same `sender`.
[[nodiscard]] std::vector<ChatRowShape> chatRunShapes(const Json& entries);

// Members who may take the host role: not the driver, not flagged host, in list order.
[[nodiscard]] Json transferCandidates(const Json& members, const QString& ownId);

// Eight random digits from the system's random source.
[[nodiscard]] QString randomJoinCode();
// Checks `first`, and while a candidate is taken draws another; at most ten checks, and the
// tenth redrawn candidate stays unchecked.
inline constexpr int kJoinCodeAttempts = 10;
[[nodiscard]] QCoro::Task<QString> settleJoinCode(QString first, std::function<QString()> redraw,
                                                  std::function<QCoro::Task<bool>(QString)> isFree);

}  // namespace tellumo::app::account
