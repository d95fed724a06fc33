#pragma once

#include <cstddef>
#include <iterator>

// The company page's catalogue rows as constant data (driver_step8_catalog_data.cpp).
namespace tellumo::app::driver_company::data {

// A legal structure: a table key (translated when shown) or a fixed text. Lists end with an
// entry of two nulls.
struct LegalEntry {
  const char* key;
  const char* text;
};

struct CountryRow {
  const char* name;
  const char* flagIso;
  const char* defaultPhoneCode;
  const char* labelKey;  // null: the label is the fixed text
  const char* label;
  const char* defaultRegion;
  const char* const* regions;  // ends with null
  const LegalEntry* legalStructures;
};

struct PhoneRow {
  const char* code;
  const char* country;
  const char* flagIso;
};

extern const CountryRow kCountries[];
extern const std::size_t kCountryCount;
extern const PhoneRow kPhoneCodes[];
extern const std::size_t kPhoneCodeCount;
extern const LegalEntry euGenericLegalStructures[];

}  // namespace tellumo::app::driver_company::data
