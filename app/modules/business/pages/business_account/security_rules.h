#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
}

// The rules under the seller's security sheets: the labels of a recorded sign-in, its times,
// the rows of the sessions and login-history sheets, and the checks of the two-factor,
// password and deletion forms.
namespace tellumo::app::security_rules {

// Labels from a user-agent text; each list of tests is tried from the top.
[[nodiscard]] QString operatingSystemOf(const QString& agent, const AppLocalizations& t);
[[nodiscard]] QString browserOf(const QString& agent, const AppLocalizations& t);
[[nodiscard]] QString deviceOf(const QString& agent, const AppLocalizations& t);
// "Mobile", "Android" or "iPhone" in the text, case as written.
[[nodiscard]] bool isMobile(const QString& agent);

// "Just now", "5 minutes ago", "3 hours ago", "2 days ago"; "Unknown Time" without a readable
// time. `loginTime` is the entry's member as sent (absent: null).
[[nodiscard]] QString formatSessionTime(const Json& loginTime, const QDateTime& now,
                                        const AppLocalizations& t);
// The clock time ("23:30") and the date in `dateFormat` of the time as written: a zoned time
// shows its UTC clock, another its own; no conversion to this machine's zone.
[[nodiscard]] QString formatLoginTime(const Json& loginTime, const AppLocalizations& t);
[[nodiscard]] QString formatLoginDate(const Json& loginTime, const QString& dateFormat,
                                      const AppLocalizations& t);

// The active-sessions rows of the first five entries ({id, device, os, lastActive, current,
// isMobile}); none when the list is not an array or an entry holds a member of the wrong type.
inline constexpr std::size_t kShownSessions = 5;
[[nodiscard]] std::optional<std::vector<Json>> sessionRows(const Json& loginHistory,
                                                           const QDateTime& now,
                                                           const AppLocalizations& t);
// The login-history rows of every entry ({date, time, device, location}); empty for anything
// unreadable.
[[nodiscard]] std::vector<Json> historyRows(const Json& loginHistory, const QString& dateFormat,
                                            const AppLocalizations& t);
// A session can be ended only by an integer id.
[[nodiscard]] std::optional<qint64> sessionId(const Json& row);

// The two-factor setup form, checked in this order.
enum class TwoFactorInput { valid, badLength, noPassword, notDigits };
[[nodiscard]] TwoFactorInput checkTwoFactorInput(const QString& code, const QString& password);
[[nodiscard]] QString twoFactorInputMessage(TwoFactorInput input, const AppLocalizations& t);

// The password form, checked in this order; nothing is trimmed.
enum class PasswordInput { valid, emptyField, mismatch, tooShort };
[[nodiscard]] PasswordInput checkPasswordChange(const QString& current, const QString& next,
                                                const QString& confirmation);
[[nodiscard]] QString passwordInputMessage(PasswordInput input, const AppLocalizations& t);

// What a reply of the backend means for the form that sent it: done, or the error banner.
struct FormOutcome {
  bool done = false;
  QString error;
};
// The password change: 200 with `success`, else the reply's message or a fixed text.
[[nodiscard]] FormOutcome passwordChangeOutcome(int status, const Json& reply,
                                                const AppLocalizations& t);
// The deletion: 401 is a wrong password, not an expired session; 404 an unknown user.
[[nodiscard]] FormOutcome deletionOutcome(int status, const Json& reply, const AppLocalizations& t);
// The password check before two-factor sign-in is switched on: 200 with `success` confirms,
// 401 is a wrong password, anything else names its reason.
[[nodiscard]] FormOutcome passwordCheckOutcome(int status, const Json& reply, const QString& reason,
                                               const AppLocalizations& t);

}  // namespace tellumo::app::security_rules
