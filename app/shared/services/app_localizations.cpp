/*
 * Looks up display texts for one locale in the constant translation table, falling back to English
 * and then to the key. tr() finds a key's index by name, while the generated getters already have
 * it; both end in _text(). Widgets reach an instance through the nearest LocalizationScope.
 */
#include "shared/services/app_localizations.h"

#include <QWidget>

#include "shared/l10n/translation_table.h"
#include "shared/services/app_localizations_scope.h"

namespace tellumo::app {

namespace {

constexpr int kEnglish = 0;

// A view on the constant table, wrapped without copying the text.
QString wrap(QStringView text) { return QString::fromRawData(text.data(), text.size()); }

}  // namespace

// The language is read from _locale, not from the moved-from parameter, so _locale must stay
// declared before _language.
AppLocalizations::AppLocalizations(Locale locale)
    : _locale(std::move(locale)),
      _language(TranslationTable::languageIndex(_locale.languageCode())) {}

const AppLocalizations* AppLocalizations::of(const QWidget* widget) {
  const LocalizationScope* scope = LocalizationScope::nearest(widget);
  return scope != nullptr ? &scope->localizations() : nullptr;
}

const AppLocalizations& AppLocalizations::english() {
  static const AppLocalizations instance{Locale(QStringLiteral("en"))};
  return instance;
}

const AppLocalizations& AppLocalizations::ofOrEnglish(const QWidget* widget) {
  const AppLocalizations* found = of(widget);
  return found != nullptr ? *found : english();
}

QString AppLocalizations::tr(const QString& key) const {
  const int index = TranslationTable::keyIndex(key);
  if (index < 0) return key;
  return _text(index);
}

QString AppLocalizations::_text(int keyIndex) const {
  // Skips the first lookup for English (0) and for a language without texts (-1).
  if (_language > kEnglish) {
    if (auto text = TranslationTable::text(_language, keyIndex)) return wrap(*text);
  }
  if (auto text = TranslationTable::text(kEnglish, keyIndex)) return wrap(*text);
  return TranslationTable::key(keyIndex).toString();
}

// The index bypasses keyIndex(), so it must match the table's index for that key.
#define TELLUMO_L10N_GETTER(name, key, index) \
  QString AppLocalizations::name() const { return _text(index); }
#include "app_localizations_getters.inc"
#undef TELLUMO_L10N_GETTER

}  // namespace tellumo::app
