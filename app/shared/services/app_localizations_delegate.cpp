/*
 * Holds the list of accepted languages and builds an AppLocalizations for a requested locale.
 */
#include "shared/services/app_localizations_delegate.h"

namespace tellumo::app {

// Built once on the first call; later calls return the same list.
const QStringList& AppLocalizationsDelegate::acceptedLanguageCodes() {
  static const QStringList codes = {
      QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
      QStringLiteral("ru"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("nl"),
      QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("cs"), QStringLiteral("el"),
      QStringLiteral("hu"), QStringLiteral("sv"), QStringLiteral("bg"), QStringLiteral("da"),
      QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("hr"), QStringLiteral("lt"),
      QStringLiteral("sl"), QStringLiteral("lv"), QStringLiteral("et"),
  };
  return codes;
}

// Compares the language code exactly, so "de" matches with whatever country.
bool AppLocalizationsDelegate::isSupported(const Locale& locale) const {
  // Locale has already replaced deprecated codes ("mo" is "ro" by now).
  return acceptedLanguageCodes().contains(locale.languageCode());
}

// Does not check isSupported() itself: a locale outside the list still gets an object, so callers
// must ask first if that matters.
QCoro::Task<AppLocalizations> AppLocalizationsDelegate::load(Locale locale) const {
  co_return AppLocalizations(std::move(locale));
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& /*previous*/) const {
  return false;
}

}  // namespace tellumo::app
