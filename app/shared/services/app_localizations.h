#pragma once

#include <QString>

#include "shared/l10n/locale.h"

class QWidget;

namespace tellumo::app {

// The translated texts for one locale. Immutable and cheap to copy: it holds only its
// locale and reads the process-wide constant translation table.
class AppLocalizations final {
 public:
  explicit AppLocalizations(Locale locale);

  // The instance of the nearest localization scope at or above `widget` (see
  // LocalizationScope), or null where no scope provides one. The pointer stays valid while
  // that scope lives.
  [[nodiscard]] static const AppLocalizations* of(const QWidget* widget);
  // The English-only instance, for views that want the table's texts without a scope.
  [[nodiscard]] static const AppLocalizations& english();
  // of(widget), else english().
  [[nodiscard]] static const AppLocalizations& ofOrEnglish(const QWidget* widget);

  [[nodiscard]] const Locale& locale() const { return _locale; }

  // The text of `key` in this language, else the English text, else `key` itself. Placeholders
  // such as "{0}" are returned as they are; the caller fills them in.
  [[nodiscard]] QString tr(const QString& key) const;

  // One getter per key that call sites name in code; each returns tr() of its own name
  // (`delete_` stands for the key "delete").
#define TELLUMO_L10N_GETTER(name, key, index) [[nodiscard]] QString name() const;
#include "app_localizations_getters.inc"
#undef TELLUMO_L10N_GETTER

 private:
  [[nodiscard]] QString _text(int keyIndex) const;

  Locale _locale;
  int _language;  // index into the table; -1 for a language without texts of its own
};

}  // namespace tellumo::app
