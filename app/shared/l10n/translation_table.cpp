/*
 * Answers lookups in the constant l10n tables by turning offset and size pairs into string views.
 * A caller maps a language code and a key to indexes, then passes both to text(). Keys go through
 * a hash built on first use, and the few language codes are scanned in order.
 */
#include "shared/l10n/translation_table.h"

#include <QHash>

#include "shared/l10n/translation_table_data.h"

namespace tellumo::app {

namespace {

using l10n_data::TextSpan;

QStringView viewOf(const TextSpan& span) {
  return QStringView(l10n_data::kBlob + span.offset, qsizetype(span.size));
}

// The static is filled once, on the first call, and C++ guarantees that concurrent first calls
// wait for it. Later calls just read it.
const QHash<QStringView, int>& keyIndexes() {
  // Views into the constant blob, so building the index copies no text.
  static const QHash<QStringView, int> index = [] {
    QHash<QStringView, int> map;
    map.reserve(l10n_data::kKeyCount);
    for (int i = 0; i < l10n_data::kKeyCount; ++i) map.insert(viewOf(l10n_data::kKeys[i]), i);
    return map;
  }();
  return index;
}

}  // namespace

int TranslationTable::languageCount() { return l10n_data::kLanguageCount; }

QStringView TranslationTable::languageCode(int language) {
  if (language < 0 || language >= l10n_data::kLanguageCount) return {};
  return QStringView(l10n_data::kLanguageCodes[language]);
}

int TranslationTable::languageIndex(QStringView code) {
  for (int i = 0; i < l10n_data::kLanguageCount; ++i) {
    if (code == QStringView(l10n_data::kLanguageCodes[i])) return i;
  }
  return -1;
}

int TranslationTable::keyCount() { return l10n_data::kKeyCount; }

QStringView TranslationTable::key(int keyIndex) {
  if (keyIndex < 0 || keyIndex >= l10n_data::kKeyCount) return {};
  return viewOf(l10n_data::kKeys[keyIndex]);
}

int TranslationTable::keyIndex(QStringView key) { return keyIndexes().value(key, -1); }

std::optional<QStringView> TranslationTable::text(int language, int keyIndex) {
  if (language < 0 || language >= l10n_data::kLanguageCount) return std::nullopt;
  if (keyIndex < 0 || keyIndex >= l10n_data::kKeyCount) return std::nullopt;
  // Rows lie end to end, one per language: with 100 keys, language 2 and key 5 read span 205. Both
  // indexes must be checked first, since a key index past the row would land in the next language.
  const TextSpan& span = l10n_data::kTexts[language * l10n_data::kKeyCount + keyIndex];
  // Must come before viewOf(), because the marker is no position inside the blob.
  if (span.offset == l10n_data::kMissing) return std::nullopt;
  return viewOf(span);
}

}  // namespace tellumo::app
