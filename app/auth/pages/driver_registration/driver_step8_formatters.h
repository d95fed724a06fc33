#pragma once

#include "shared/widgets/quillon_text_field.h"

// The company page's number inputs. Each drops every character but 0-9 from the new text
// (typed or pasted), keeps the first digits up to its limit (more is cut, not refused), shapes
// them and puts the caret at the end; with no digit left the field is empty.
namespace tellumo::app::driver_company {

// The USDOT number: eight digits.
struct USDOTFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};

// The MC number: seven digits.
struct MCNumberFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};

// A "+1" number: ten digits as "(555) 123-4567".
struct USPhoneFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};

// Any other number: eleven digits as "1234 5678901".
struct GermanPhoneFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};

}  // namespace tellumo::app::driver_company
