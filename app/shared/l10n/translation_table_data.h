#pragma once

#include <cstdint>

// The compiled translation table, written by app/l10n/generate_table.py. Read it through
// TranslationTable, never directly.
namespace tellumo::app::l10n_data {

// A text inside kBlob, in UTF-16 code units; offset kMissing marks a key a language lacks.
struct TextSpan {
  std::uint32_t offset;
  std::uint32_t size;
};
inline constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

extern const int kKeyCount;
extern const int kLanguageCount;
// Language codes in table order; English first.
extern const char16_t* const kLanguageCodes[];
extern const char16_t kBlob[];
// Keys in the English order.
extern const TextSpan kKeys[];
// One row of kKeyCount spans per language: kTexts[language * kKeyCount + key].
extern const TextSpan kTexts[];

}  // namespace tellumo::app::l10n_data
