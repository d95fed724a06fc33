#pragma once

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

// Amount fields: only digits count; they are read as cents (or the given decimals) and shown
// grouped in the user's number format ("1,234.56" or "1.234,56"). An emptied field shows 0.00.
class CurrencyInputFormatter final {
 public:
  explicit CurrencyInputFormatter(int decimals = 2) : _decimals(decimals) {}
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;

 private:
  int _decimals;
};

// Whole-number fields: only digits count, shown without leading zeros; an emptied field shows 0.
class IntegerInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

}  // namespace tellumo::app
