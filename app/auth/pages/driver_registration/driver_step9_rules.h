#pragma once

#include <QDateTime>
#include <QString>

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

class AppLocalizations;

// The signature field's only formatter: the new text in upper case, its caret unchanged.
struct UpperCaseTextFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};

namespace driver_signature {

// Trimmed, every run of white space one space, upper case.
[[nodiscard]] QString normalise(const QString& text);
// The signature the record's names ask for: both names trimmed, joined by one space, then
// normalised.
[[nodiscard]] QString expected(const QString& firstName, const QString& lastName);

// The moment of signing in English: "MMMM dd, yyyy", "HH:mm:ss" and both joined by " - ".
[[nodiscard]] QString dateText(const QDateTime& moment);
[[nodiscard]] QString timeText(const QDateTime& moment);
[[nodiscard]] QString dateTimeText(const QDateTime& moment);
// ISO-8601 local time with milliseconds and its UTC offset ("2025-10-25T14:03:09.120+02:00").
[[nodiscard]] QString agreedAt(const QDateTime& moment);

// A submission failure as the driver reads it: duplicate user names and e-mail addresses in
// the words of the table, anything else unchanged.
[[nodiscard]] QString mapMessage(const QString& message, const AppLocalizations* l10n);

}  // namespace driver_signature

}  // namespace tellumo::app
