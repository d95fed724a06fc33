#pragma once

#include <QStringView>
#include <optional>

namespace tellumo::app {

// Read access to the compiled translation table: per language, key to text. The data is
// constant and lives as long as the process; the views returned point into it.
class TranslationTable final {
 public:
  TranslationTable() = delete;

  [[nodiscard]] static int languageCount();
  // Table order; index 0 is English, the master list of keys.
  [[nodiscard]] static QStringView languageCode(int language);
  // -1 when the table has no texts for that language.
  [[nodiscard]] static int languageIndex(QStringView code);

  [[nodiscard]] static int keyCount();
  [[nodiscard]] static QStringView key(int keyIndex);
  // -1 for a text that is no key (exact comparison).
  [[nodiscard]] static int keyIndex(QStringView key);

  // The language's text of a key, or none when that language lacks it.
  [[nodiscard]] static std::optional<QStringView> text(int language, int keyIndex);
};

}  // namespace tellumo::app
