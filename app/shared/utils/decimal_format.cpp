#include "shared/utils/decimal_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tellumo::app {

namespace {

constexpr int kMaxDecimals = 20;

// Enough fractional digits to write a double exactly: a value m * 2^e with a
// 53-bit m has at most 53 - e digits after the point (1074 for the smallest).
int exactFractionDigits(double magnitude) {
  if (magnitude == 0.0) return 0;
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return std::clamp(53 - exponent, 0, 1100);
}

// Exact decimal expansion of a finite, non-negative double, split at the point.
void exactDigits(double magnitude, std::string& integerPart, std::string& fraction) {
  // 309 integer digits, the point and up to 1100 fractional digits.
  char buffer[1500];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::fixed, exactFractionDigits(magnitude));
  const std::string text(buffer, result.ptr);
  const auto point = text.find('.');
  integerPart = text.substr(0, point);
  fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
}

// Adds one to the last digit of `digits`, carrying to the left; true when the
// carry runs out of the front (999 -> 000).
bool incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

}  // namespace

QString toFixed(double value, int decimals) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  decimals = std::clamp(decimals, 0, kMaxDecimals);

  std::string integerPart;
  std::string fraction;
  exactDigits(std::fabs(value), integerPart, fraction);
  fraction.resize(std::max<size_t>(fraction.size(), static_cast<size_t>(decimals) + 1), '0');

  // The expansion is exact, so a first dropped digit of 5 or more means the
  // rest is at least half a unit: round away from zero.
  const bool roundUp = fraction[static_cast<size_t>(decimals)] >= '5';
  std::string kept = integerPart + fraction.substr(0, static_cast<size_t>(decimals));
  if (roundUp && incrementDigits(kept)) kept.insert(kept.begin(), '1');

  const size_t integerLength = kept.size() - static_cast<size_t>(decimals);
  std::string text = kept.substr(0, integerLength);
  if (decimals > 0) text += '.' + kept.substr(integerLength);
  if (value < 0) text.insert(text.begin(), '-');
  return QString::fromStdString(text);
}

QString shortestText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  if (value == 0.0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits and their decimal exponent, from the scientific form.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific);
  const std::string scientific(buffer, result.ptr);
  const auto e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(scientific.substr(e + 1));
  const int count = static_cast<int>(digits.size());

  std::string text;
  if (exponent >= -6 && exponent < 21) {
    if (exponent < 0) {
      text = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
      text = digits + std::string(static_cast<size_t>(exponent + 1 - count), '0') + ".0";
    } else {
      text = digits.substr(0, static_cast<size_t>(exponent + 1)) + '.' +
             digits.substr(static_cast<size_t>(exponent + 1));
    }
  } else {
    text = digits.substr(0, 1);
    if (count > 1) text += '.' + digits.substr(1);
    text += 'e';
    text += exponent >= 0 ? '+' : '-';
    text += std::to_string(std::abs(exponent));
  }
  if (value < 0) text.insert(text.begin(), '-');
  return QString::fromStdString(text);
}

QString groupDigits(const QString& digits, QChar separator) {
  const bool negative = digits.startsWith(u'-');
  const QString plain = negative ? digits.mid(1) : digits;
  QString grouped;
  grouped.reserve(plain.size() + plain.size() / 3 + 1);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) grouped += separator;
    grouped += plain[i];
  }
  return negative ? u'-' + grouped : grouped;
}

QString formatGrouped(double value, int decimals, QChar groupSeparator, QChar decimalSeparator) {
  const QString fixed = toFixed(value, decimals);
  if (!std::isfinite(value)) return fixed;
  const qsizetype point = fixed.indexOf(u'.');
  if (point < 0) return groupDigits(fixed, groupSeparator);
  return groupDigits(fixed.left(point), groupSeparator) + decimalSeparator + fixed.mid(point + 1);
}

}  // namespace tellumo::app
