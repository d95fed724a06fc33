#pragma once

#include <QString>

namespace tellumo::app {

// The bank behind a compact IBAN (upper case, letters and digits only), from the small
// built-in tables for Germany, Austria and Switzerland. Empty when the country has no table,
// the IBAN is too short for its bank code, or no table holds the code.
[[nodiscard]] QString localBankName(const QString& compactIban);

}  // namespace tellumo::app
