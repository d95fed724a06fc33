#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

// The driver's recent sign-ins: entries reduced from the backend's records, their relative time,
// and the device each one names.
namespace tellumo::app::login_history {

struct LoginEntry {
  Json id;
  Json username;
  // None when the record's time is absent or cannot be read.
  std::optional<QDateTime> loginTime;
  QString userAgent;
};

// The reply's `data` (an empty list when absent), each element reduced; elements that are no
// object are passed over.
[[nodiscard]] std::vector<LoginEntry> reduceEntries(const Json& data, const QString& unknownDevice);

// "Just now", "n minutes ago", "n hours ago", "n days ago", "n weeks ago", else the date; an
// entry without a readable time reads "Unknown Time".
[[nodiscard]] QString formatTimestamp(const std::optional<QDateTime>& loginTime,
                                      const QDateTime& now, const AppSettings& settings,
                                      const AppLocalizations& l10n);

// The token this program's own client sends at the start of its user agent.
[[nodiscard]] QString ownProductToken();
[[nodiscard]] QString deviceName(const QString& userAgent, const AppLocalizations& l10n);
[[nodiscard]] QuillonGlyph deviceIcon(const QString& userAgent);
// A sign-in made by the automatic re-authentication.
[[nodiscard]] bool isAutomatic(const QString& userAgent);

}  // namespace tellumo::app::login_history
