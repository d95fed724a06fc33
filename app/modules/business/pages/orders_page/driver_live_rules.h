#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "tellumo/engine/json.h"

// The rules of the accepting driver and of the driver's position: the records built from the
// replies and the texts shown for them.
namespace tellumo::app::orders {

// The flat acceptance record of a `driverAcceptance` reply object; none without its `driver`
// and `vehicle` objects.
[[nodiscard]] std::optional<Json> acceptanceRecord(const Json& driverAcceptance);
// The flat position record of a `location` reply object.
[[nodiscard]] Json liveLocationRecord(const Json& location, const QString& driverFallback);

// "B-XY 123 (DE / BY)"; empty for a blank plate.
[[nodiscard]] QString plateText(const Json& acceptance);
// The date in the user's format and the time as the text states it; other text unchanged.
[[nodiscard]] QString formatDateTime(const QString& text,
                                     const std::function<QString(const QDate&)>& formatDate);
// "Just now", "45 seconds ago", "1 minute ago", "2 hours ago"; "Unknown" for empty text.
[[nodiscard]] QString formatLocationTimestamp(const QString& text, const QDateTime& now,
                                              const QString& justNow);
// The map sheet's status: "Loading..." before the first fix, "45s ago", "130m ago".
[[nodiscard]] QString formatLastUpdate(const std::optional<QDateTime>& updated,
                                       const QDateTime& now);
// A degree value from a number or its text; none otherwise.
[[nodiscard]] std::optional<double> degreesOf(const Json& value);
// An ISO-8601 moment; none when the text is none.
[[nodiscard]] std::optional<QDateTime> isoMoment(const QString& text);

}  // namespace tellumo::app::orders
