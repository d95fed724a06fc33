/*
 * Checks the wizard's typed text and gives back the message to show, or nothing when it passes,
 * without keeping any state or changing the text.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_field_rules.h"

#include "shared/services/app_localizations.h"

namespace tellumo::app::vehicles {

std::optional<QString> yearFieldError(const QString& text, int currentYear,
                                      const AppLocalizations& t) {
  if (text.isEmpty()) return QStringLiteral("Required");
  // Digits only (a sign at most): "2020.0" or "20 20" is not a year.
  const QString trimmed = text.trimmed();
  bool whole = !trimmed.isEmpty();
  for (int i = 0; whole && i < trimmed.size(); ++i) {
    const QChar c = trimmed.at(i);
    // A sign counts only in front and with something after it, so "+2020" passes as 2020 and a
    // lone "+" fails.
    whole = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && trimmed.size() > 1);
  }
  bool ok = false;
  const qlonglong year = whole ? trimmed.toLongLong(&ok) : 0;
  // A number too long for qlonglong leaves `ok` false and fails here too. With `currentYear` 2025
  // the accepted range is 1990 to 2026.
  if (!ok || year < 1990 || year > currentYear + 1) return t.enterValidYear();
  return std::nullopt;
}

std::optional<QString> vinFieldError(const QString& text, const AppLocalizations& t) {
  if (text.isEmpty()) return t.vinRequired();
  int kept = 0;
  for (const QChar c : text) {
    // Lower-case letters are not counted, while spaces and dashes are skipped without an error.
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
      ++kept;
    }
  }
  if (kept != 17) return t.vinMustBe17Characters();
  return std::nullopt;
}

}  // namespace tellumo::app::vehicles
