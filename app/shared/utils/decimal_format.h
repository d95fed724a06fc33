#pragma once

#include <QString>

namespace tellumo::app {

// Fixed-point text of `value` with `decimals` digits after the point (0 to 20;
// values outside are clamped). Rounds the exact binary value half away from
// zero, so 1.25 gives "1.3" and 0.95 (really 0.9499...) gives "0.9"; printf and
// QString::number would round the tie 1.25 to even. A negative value that
// rounds to zero keeps its sign ("-0.00"). NaN and infinities give "NaN",
// "Infinity" and "-Infinity".
[[nodiscard]] QString toFixed(double value, int decimals);

// The shortest text that reads back as the same double, in the product's
// toolkit form: "12.0" for a whole real, "0.1", "1e-7", "1.5e+21"; decimal
// notation from 1e-6 up to 1e21, exponent form outside.
[[nodiscard]] QString shortestText(double value);

// `digits` (an optional "-" followed by digits) with `separator` between every
// three digits counted from the right; the sign stays in front.
[[nodiscard]] QString groupDigits(const QString& digits, QChar separator);

// toFixed, then the integer digits grouped: "1,234,567.89" for (1234567.891,
// 2, ',', '.'). With 0 decimals there is no decimal part.
[[nodiscard]] QString formatGrouped(double value, int decimals, QChar groupSeparator,
                                    QChar decimalSeparator);

}  // namespace tellumo::app
