/*
 * Supplies page 9 with its text rules: comparing signatures, writing the moment of signing and
 * wording a failed submission. The typed and the expected signature both pass through normalise,
 * so case and spacing cannot make them differ.
 */
#include "auth/pages/driver_registration/driver_step9_rules.h"

#include <QLocale>
#include <QRegularExpression>

#include "shared/services/app_localizations.h"

namespace tellumo::app {

QuillonEditValue UpperCaseTextFormatter::formatEditUpdate(const QuillonEditValue&,
                                                          const QuillonEditValue& newValue) const {
  return QuillonEditValue{newValue.text.toUpper(), newValue.cursor};
}

namespace driver_signature {

QString normalise(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Trimming comes first, or blanks at the ends would survive as single spaces: "  anna   li "
  // becomes "ANNA LI".
  return text.trimmed().replace(blanks, QStringLiteral(" ")).toUpper();
}

QString expected(const QString& firstName, const QString& lastName) {
  // With one name missing the joining space is trimmed away again; with both missing the result is
  // empty.
  return normalise(firstName.trimmed() + QLatin1Char(' ') + lastName.trimmed());
}

QString dateText(const QDateTime& moment) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(moment, QStringLiteral("MMMM dd, yyyy"));
}

QString timeText(const QDateTime& moment) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(moment, QStringLiteral("HH:mm:ss"));
}

QString dateTimeText(const QDateTime& moment) {
  return dateText(moment) + QStringLiteral(" - ") + timeText(moment);
}

QString agreedAt(const QDateTime& moment) {
  const int offset = moment.offsetFromUtc();
  // The sign is taken from the offset itself, as abs drops it: -12600 seconds are 210 minutes,
  // written "-03:30".
  const int minutes = std::abs(offset) / 60;
  return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString mapMessage(const QString& message, const AppLocalizations* l10n) {
  const AppLocalizations& texts = l10n ? *l10n : AppLocalizations::english();
  if (message.contains(QLatin1String("Duplicate entry"))) {
    // The user name is tested first and wins if the message holds both words; a duplicate with
    // neither falls through unchanged.
    if (message.contains(QLatin1String("username"))) return texts.usernameAlreadyTaken();
    if (message.contains(QLatin1String("email"))) return texts.emailAlreadyRegistered();
  }
  return message;
}

}  // namespace driver_signature

}  // namespace tellumo::app
