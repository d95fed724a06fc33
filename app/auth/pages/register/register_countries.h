#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tellumo::app {

// A country the registration offers, for the phone's dial code and the business country.
// Names stay English: the backend receives the business country by this name.
struct RegisterCountry {
  QString flag;  // the two regional-indicator symbols of the ISO code
  QString name;
  QString dialCode;  // with the leading "+"

  bool operator==(const RegisterCountry&) const = default;
};

// The 31 countries in their fixed order; the first is the default.
[[nodiscard]] const QList<RegisterCountry>& registerCountries();
// The entry whose name equals `name`, else `fallback`.
[[nodiscard]] RegisterCountry registerCountryNamed(const QString& name,
                                                   const RegisterCountry& fallback);
// The flag emoji of a two-letter ISO code ("DE" -> regional indicators D and E).
[[nodiscard]] QString flagOfIsoCode(const QString& isoCode);

// The business sizes in their fixed order; the first is the default.
[[nodiscard]] const QStringList& businessSizes();

}  // namespace tellumo::app
