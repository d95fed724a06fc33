#pragma once

#include <QString>

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

class AppSettings;

// Edit hooks for numeric fields. Each keeps only the digits 0-9 of the new text and puts the
// caret at the end of what it returns. The decimal ones read the digits as hundredths, filling
// from the right like a cash register (1, 2, 5 -> 0.01, 0.12, 1.25).
//
// An edit that would leave more than kMaxDigits digits is refused and the previous value
// stays: more would overflow the 64-bit integer the digits are read into.
inline constexpr int kMaxNumberInputDigits = 18;

// Amounts: "0.00" when empty, else grouped with two decimals in the process-wide number
// format (useGermanNumberFormat).
class CurrencyInputFormatter final {
 public:
  // Callers name the decimals they want; the field always shows two.
  explicit CurrencyInputFormatter(int decimalDigits = 2) : _decimalDigits(decimalDigits) {}

  [[nodiscard]] int decimalDigits() const { return _decimalDigits; }

  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;

 private:
  int _decimalDigits;
};

// Whole counts: "0" when empty, no leading zeros, no grouping.
class IntegerInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

// Amounts in the user's effective number format; empty stays empty.
class GermanNumberFormatter final {
 public:
  explicit GermanNumberFormatter(const AppSettings& settings) : _settings(&settings) {}

  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;

  // Reads either number format back: the last mark that appears is the decimal mark, so a
  // single mark always is ("1.234" is 1.234). Anything unreadable gives 0.
  [[nodiscard]] static double parseGermanNumber(const QString& text);

 private:
  const AppSettings* _settings;
};

// A consumption figure: two decimals, a point, no grouping; empty stays empty.
class FuelEconomyFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

}  // namespace tellumo::app
