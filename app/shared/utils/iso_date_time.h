#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

namespace tellumo::app {

// Reads an ISO-8601 date-time the way the backend writes them and the way the product has
// always accepted them: "2025-03-01", "2025-03-01T09:30", "2025-03-01 09:30:00.123Z",
// "20250301T093000+0100", a "," for the fraction, a six-digit signed year. Nothing is
// trimmed; a field out of range is no date-time.
//
// With a zone designator ("Z" or an offset) the value is a moment and comes back in UTC
// (Qt::UTC, the offset applied), so date() and time() are its UTC date and clock time on
// every machine. Without one it is local time (Qt::LocalTime) and keeps its own clock time.
// Fractions finer than a millisecond are cut off.
[[nodiscard]] std::optional<QDateTime> parseIsoDateTime(QStringView text);

}  // namespace tellumo::app
