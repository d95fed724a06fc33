#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

// Edit hooks for payment fields. Each reads only the new text: characters that are not allowed
// are removed, the text is cut to its maximum (keeping the first characters) and the caret goes
// to the end of what is returned, wherever the user typed.

// IBAN: letters and digits, upper-cased, at most 34, shown in groups of four. From the 8th
// character on it names the bank: from the built-in tables at once, or else (from the 15th)
// through the debounced online lookup, which may also report the BIC. Nothing is detected
// without `onBankDetected`. Answers that arrive after `context` is destroyed are dropped.
class IbanInputFormatter final {
 public:
  using TextCallback = std::function<void(const QString&)>;

  IbanInputFormatter(QObject* context, TextCallback onBankDetected = {},
                     TextCallback onBicDetected = {});

  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;

  static constexpr int kMaxLength = 34;
  // Letters and digits, upper-cased, cut to kMaxLength.
  [[nodiscard]] static QString compact(const QString& text);

 private:
  QPointer<QObject> _context;
  bool _hasContext;
  TextCallback _onBankDetected;
  TextCallback _onBicDetected;
};

// BIC: letters and digits, upper-cased, at most 11, no separators.
class BicInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

// Card number: at most 16 digits in groups of four.
class CardNumberInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

// Expiry: at most 4 digits, "/" after the second once there is a third. Month and year are not
// checked.
class CardExpiryInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

// CVC: at most 4 digits.
class CardCvcInputFormatter final {
 public:
  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;
};

// Routing number: at most 9 digits. Every edit that leaves exactly 9 calls
// `onRoutingNumberComplete` with them right after the edit has been applied (queued, so the
// field shows the digits first). With a `context`, the call is dropped once it is gone.
class RoutingNumberInputFormatter final {
 public:
  using TextCallback = std::function<void(const QString&)>;

  explicit RoutingNumberInputFormatter(TextCallback onRoutingNumberComplete = {},
                                       QObject* context = nullptr);

  [[nodiscard]] QuillonEditValue operator()(const QuillonEditValue& before,
                                            const QuillonEditValue& after) const;

 private:
  TextCallback _onComplete;
  QPointer<QObject> _context;
  bool _hasContext;
};

}  // namespace tellumo::app
