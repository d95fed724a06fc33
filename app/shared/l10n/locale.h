#pragma once

#include <QString>

class QLocale;

namespace tellumo::app {

// A language code and an optional country code, as the views and the settings pass them
// around. QLocale cannot stand in: it always fills in a territory and turns unknown codes
// into "C", while here "en" and "en_US" are different values and "xx" stays "xx".
// Deprecated codes are replaced on construction ("iw" -> "he", "mo" -> "ro", "DD" -> "DE"),
// so equal locales compare equal however they were spelled.
class Locale final {
 public:
  explicit Locale(const QString& languageCode, const QString& countryCode = {});

  // "de_CH" or "de"; anything after a second separator is dropped. No validation.
  [[nodiscard]] static Locale fromCode(QStringView code);
  [[nodiscard]] static Locale fromQLocale(const QLocale& locale);

  [[nodiscard]] const QString& languageCode() const { return _languageCode; }
  [[nodiscard]] const QString& countryCode() const { return _countryCode; }
  [[nodiscard]] bool hasCountry() const { return !_countryCode.isEmpty(); }

  // The language code, then "_" and the country code when there is one.
  [[nodiscard]] QString code() const;
  [[nodiscard]] QLocale toQLocale() const;

  friend bool operator==(const Locale&, const Locale&) = default;

 private:
  QString _languageCode;
  QString _countryCode;
};

// The current ISO 639 code for a deprecated one, else the code unchanged.
[[nodiscard]] QString normalizedLanguageCode(const QString& code);
// The current region code for one of the withdrawn ones, else the code unchanged.
[[nodiscard]] QString normalizedCountryCode(const QString& code);

}  // namespace tellumo::app
