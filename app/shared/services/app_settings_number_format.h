#pragma once

#include <QString>
#include <concepts>

namespace tellumo::app {

// True while the effective number format is "1.234,56". AppSettings sets it
// when the settings load and whenever the number format changes; the amount
// input formatters and formatNumberUS read it. Initially false.
[[nodiscard]] bool useGermanNumberFormat();
void setUseGermanNumberFormat(bool on);

// The absolute value with `decimals` fixed decimals (half away from zero) and
// its integer digits grouped by three, "-" in front of a value below zero, so
// -0.001 with 2 decimals gives "-0.00". Grouping "." and decimal mark ","
// while useGermanNumberFormat is set, else "," and "."; no decimal part for
// fewer than 1 decimal.
[[nodiscard]] QString formatNumberUS(int decimals, double value);
// The arguments are (decimals, value): a real in front is the swapped order.
template <std::floating_point T>
QString formatNumberUS(T value, int decimals) = delete;

}  // namespace tellumo::app
