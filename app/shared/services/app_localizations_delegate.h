#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "shared/services/app_localizations.h"

namespace tellumo::app {

// Decides which languages the application accepts and creates their AppLocalizations.
// Stateless; the root view asks it before it installs a LocalizationScope.
class AppLocalizationsDelegate final {
 public:
  // The accepted language codes, in order. The first nine have texts of their own; the
  // others are shown in English.
  [[nodiscard]] static const QStringList& acceptedLanguageCodes();

  // True when the locale's language is accepted; the country does not matter.
  [[nodiscard]] bool isSupported(const Locale& locale) const;
  // A new object for exactly `locale`, country included. Completes at once: the texts are
  // part of the program, so nothing is read.
  [[nodiscard]] QCoro::Task<AppLocalizations> load(Locale locale) const;
  // Never: the texts of a locale cannot change while the program runs.
  [[nodiscard]] bool shouldReload(const AppLocalizationsDelegate& previous) const;
};

}  // namespace tellumo::app
