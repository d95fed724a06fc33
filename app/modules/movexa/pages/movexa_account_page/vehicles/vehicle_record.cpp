/*
 * Translates between the loosely typed vehicle maps of the app and the forms that the backend and
 * the cards need. Lookups accept a camel-case and a snake-case spelling, with camel case tried
 * first, and small readers turn what they find into text, a number or a year, or else a fallback.
 * saveBody() assembles a save request from them, and the remaining functions choose the owner, the
 * record id, the account's vehicle and the card texts. The functions keep no state of their own;
 * ownerKey() also reads stored preferences.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_record.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/services/preference_store.h"
#include "shared/utils/decimal_format.h"
#include "shared/utils/json_read.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app::vehicles {

namespace {

// ownerKey() treats this value as no identity at all, whether it turns up as the account's
// username or as its id.
constexpr const char* kPlaceholderId = "temp-user";

// A stored but empty preference counts as missing, so ownerKey() moves on to its next source.
std::optional<QString> vehiclePreference(const char* key) {
  std::optional<QString> value = PreferenceStore::instance().getString(QString::fromLatin1(key));
  if (value && value->isEmpty()) return std::nullopt;
  return value;
}

// An empty snake name marks a field with a single spelling, as saveBody() does for vin and
// country.
const Json* vehicleFirst(const Json& data, std::string_view camel, std::string_view snake) {
  if (const Json* value = json::first(data, {camel})) return value;
  return snake.empty() ? nullptr : json::first(data, {snake});
}

// Text passes through untouched, and other values are sent in their text form. A value that has
// none gives the fallback, without a second look at the snake spelling.
Json vehicleTextOr(const Json& data, std::string_view camel, std::string_view snake,
                   const Json& fallback) {
  const Json* value = vehicleFirst(data, camel, snake);
  if (!value) return fallback;
  if (value->is_string()) return *value;
  const std::optional<QString> shown = json::text(*value);
  return shown ? Json(shown->toStdString()) : fallback;
}

// Keeps the JSON type, so a boolean stays a boolean and an array stays an array, where
// vehicleTextOr() would turn values into text.
Json vehicleUnchanged(const Json& data, std::string_view camel, std::string_view snake,
                      const Json& fallback) {
  const Json* value = vehicleFirst(data, camel, snake);
  return value ? *value : fallback;
}

// An unreadable camel value does not hide a good snake one: with cargoCapacity "abc" and
// cargo_capacity "12", the result comes from 12.
std::optional<QString> vehicleNumber(const Json& data, std::string_view camel,
                                     std::string_view snake) {
  if (const Json* value = json::first(data, {camel})) {
    if (std::optional<QString> number = asDecimalText(*value)) return number;
  }
  if (const Json* value = json::first(data, {snake})) return asDecimalText(*value);
  return std::nullopt;
}

// Accepts whole numbers alone: " 2019 " gives 2019, while "2019.5" fails the pattern.
// "99999999999" matches it but overflows toInt(), so ok turns false and there is no year.
std::optional<int> vehicleYear(const Json* value) {
  if (!value) return std::nullopt;
  const std::optional<QString> shown = json::text(*value);
  if (!shown) return std::nullopt;
  static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
  const QString trimmed = shown->trimmed();
  if (!digits.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const int year = trimmed.toInt(&ok);
  return ok ? std::optional<int>(year) : std::nullopt;
}

QString vehicleTextOf(const Json& record, std::initializer_list<std::string_view> keys,
                      const QString& fallback) {
  const std::optional<QString> shown = json::firstText(record, keys);
  return shown ? *shown : fallback;
}

}  // namespace

// Tries four sources in order: the movexa_username preference, the account's username, the
// username preference, and last the account's id. A null account leaves just the two preferences.
// With no result, the callers make no request.
std::optional<QString> ownerKey(const Json* account) {
  if (std::optional<QString> name = vehiclePreference("movexa_username")) return name;
  if (account) {
    // An account username containing a space is passed over, as are an empty one and the
    // placeholder; the search then continues with the next source.
    if (const std::optional<QString> name = json::firstText(*account, {"username"});
        name && !name->isEmpty() && !name->contains(QLatin1Char(' ')) &&
        *name != QLatin1String(kPlaceholderId)) {
      return name;
    }
  }
  if (std::optional<QString> name = vehiclePreference("username")) return name;
  if (!account) return std::nullopt;
  const std::optional<QString> id = json::firstText(*account, {"user_id", "userId", "id"});
  if (!id || id->isEmpty() || *id == QLatin1String(kPlaceholderId)) return std::nullopt;
  return id;
}

// A record that is not an object is read as a null flag instead of being asked for the key. The
// three flags list the forms that count as yes: true, a number one and a text one.
bool isPrimary(const Json& record) {
  return json::flag(record.is_object() ? record.value("is_primary_vehicle", Json()) : Json(),
                    json::FlagTrue | json::FlagNumberOne | json::FlagTextOne);
}

std::optional<QString> asDecimalText(const Json& value) {
  const std::optional<QString> shown = json::text(value);
  if (!shown || value.is_boolean() || value.is_structured()) return std::nullopt;
  static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  const QString trimmed = shown->trimmed();
  // A number's own text form may be in exponent notation; JSON numbers are numbers already.
  if (!value.is_number() && !plain.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double number = value.is_number() ? value.get<double>() : trimmed.toDouble(&ok);
  // ok is set by the string conversion alone and stays false for a JSON number, hence the type
  // test beside it.
  if (!value.is_number() && !ok) return std::nullopt;
  // Keeps infinity and NaN out of the text, since neither is a usable measurement.
  if (!std::isfinite(number)) return std::nullopt;
  return shortestText(number);
}

// Builds the body for both creating and updating. Most fields are present even when unknown,
// holding null or a default; the three cargo dimensions and two temperature limits are left out
// instead. Output keys mix snake and camel case, so a key here must not be renamed to match its
// neighbours.
Json saveBody(const Json& data, const SaveBodyInputs& inputs) {
  Json body = Json::object();
  body["user_id"] = inputs.owner.toStdString();
  body["vehicle_make"] = vehicleTextOr(data, "vehicleMake", "vehicle_make", Json());
  body["vehicle_model"] = vehicleTextOr(data, "vehicleModel", "vehicle_model", Json());
  // The spellings are parsed one after the other, so an unusable vehicleYear still lets
  // vehicle_year count. If both fail, the current year from the inputs is used, and the result is
  // sent as text.
  std::optional<int> year = vehicleYear(json::first(data, {"vehicleYear"}));
  if (!year) year = vehicleYear(json::first(data, {"vehicle_year"}));
  body["vehicle_year"] = QString::number(year.value_or(inputs.currentYear)).toStdString();
  body["license_plate"] = vehicleTextOr(data, "licensePlate", "license_plate", Json(""));
  body["vin"] = vehicleTextOr(data, "vin", "", Json(""));
  // Sends a found number as text and a missing one as null, which optionalNumber() below uses as
  // its sign to omit the field.
  const auto number = [&data](std::string_view camel, std::string_view snake) {
    const std::optional<QString> text = vehicleNumber(data, camel, snake);
    return text ? Json(text->toStdString()) : Json();
  };
  body["cargo_capacity"] = number("cargoCapacity", "cargo_capacity");
  body["cargo_unit"] = vehicleTextOr(data, "cargoUnit", "cargo_unit", Json("ft³"));
  body["payload_capacity"] = number("payloadCapacity", "payload_capacity");
  body["payload_unit"] = vehicleTextOr(data, "payloadUnit", "payload_unit", Json("lbs"));
  body["license_state"] = vehicleTextOr(data, "usaState", "license_state", Json("CA"));
  body["country"] = vehicleTextOr(data, "country", "", Json(inputs.defaultCountry.toStdString()));
  body["front_license_plate_photo"] =
      vehicleTextOr(data, "frontLicensePlatePhoto", "front_license_plate_photo", Json());
  body["rear_license_plate_photo"] =
      vehicleTextOr(data, "rearLicensePlatePhoto", "rear_license_plate_photo", Json());
  body["vehicle_registration_image_url"] =
      vehicleTextOr(data, "vehicleRegistrationImageUrl", "vehicle_registration_image_url", Json());
  body["insurance_proof_image_url"] =
      vehicleTextOr(data, "insuranceProofImageUrl", "insurance_proof_image_url", Json());
  // The key does double duty as the camel spelling to look up and the name written to the body.
  const auto optionalNumber = [&body, &number](const char* key, std::string_view snake) {
    Json value = number(key, snake);
    if (!value.is_null()) body[key] = std::move(value);
  };
  optionalNumber("cargoLength", "cargo_length");
  optionalNumber("cargoWidth", "cargo_width");
  optionalNumber("cargoHeight", "cargo_height");
  body["dimensionUnit"] = vehicleTextOr(data, "dimensionUnit", "dimension_unit", Json("ft"));
  optionalNumber("minTemperature", "min_temperature");
  optionalNumber("maxTemperature", "max_temperature");
  body["temperatureUnit"] = vehicleTextOr(data, "temperatureUnit", "temperature_unit", Json("°C"));
  body["isFoodSafe"] = vehicleUnchanged(data, "isFoodSafe", "is_food_safe", Json(0));
  body["hasHazmatCertification"] =
      vehicleUnchanged(data, "hasHazmatCertification", "has_hazmat_certification", Json(0));
  body["hasCargoInsurance"] =
      vehicleUnchanged(data, "hasCargoInsurance", "has_cargo_insurance", Json(0));
  body["hazmatCertificateUrl"] =
      vehicleTextOr(data, "hazmatCertificateUrl", "hazmat_certificate_url", Json());
  body["cargoInsuranceCertificateUrl"] = vehicleTextOr(data, "cargoInsuranceCertificateUrl",
                                                       "cargo_insurance_certificate_url", Json());
  body["vehicleType"] = vehicleTextOr(data, "vehicleType", "vehicle_type", Json());
  body["averageFuelConsumption"] =
      vehicleUnchanged(data, "averageFuelConsumption", "average_fuel_consumption", Json());
  body["fuelConsumptionUnit"] =
      vehicleTextOr(data, "fuelConsumptionUnit", "fuel_consumption_unit", Json("MPG"));
  body["sectionalLoadingEnabled"] =
      vehicleUnchanged(data, "sectionalLoadingEnabled", "sectional_loading_enabled", Json(0));
  body["numberOfSections"] =
      vehicleUnchanged(data, "numberOfSections", "number_of_sections", Json(1));
  // Passed on as it is, so a nested structure reaches the backend as JSON and not as text.
  body["vehicleSections"] = vehicleUnchanged(data, "vehicleSections", "vehicle_sections", Json());
  // Normalizes the flag: 1 stays 1, and another number becomes 0.
  body["is_primary_vehicle"] = inputs.primary == 1 ? 1 : 0;
  return body;
}

// Each part has its own fallback, so the title keeps three parts: a record with just a make shows
// the not-available text, the make and the word for vehicle.
QString cardTitle(const Json& record, const AppLocalizations& t) {
  return QStringList{vehicleTextOf(record, {"vehicle_year", "year"}, t.naValue()),
                     vehicleTextOf(record, {"vehicle_make", "make"}, t.unknown()),
                     vehicleTextOf(record, {"vehicle_model", "model"}, t.vehicle())}
      .join(QLatin1Char(' '));
}

// The primary mark and the type are added when present, the plate in every case. A non-primary
// record without a type therefore shows the plate alone, with no separator.
QString cardSubtitle(const Json& record, const AppLocalizations& t) {
  QStringList parts;
  if (isPrimary(record)) parts << QStringLiteral("⭐ ") + t.activeToday();
  const QString type = vehicleTextOf(record, {"vehicle_type", "vehicleType"}, QString());
  if (!type.isEmpty()) parts << wagonLabelFromType(type, t);
  parts << t.licensePlateLabel() + QStringLiteral(": ") +
               vehicleTextOf(record, {"license_plate", "licensePlate"}, QStringLiteral("N/A"));
  return parts.join(QStringLiteral(" · "));
}

// Picks the vehicle that stands for the account. With flags 0, 1, 1 the second record wins as the
// first flagged one; with 0, 0 it is the first record. An empty list gives nothing, so callers
// must check before using the result.
std::optional<Json> accountVehicle(const Json& vehicles) {
  if (!vehicles.is_array() || vehicles.empty()) return std::nullopt;
  for (const Json& vehicle : vehicles) {
    if (isPrimary(vehicle)) return vehicle;
  }
  return vehicles.front();
}

// Deletion allows vehicle_id as a substitute when there is no id; editing and setting the primary
// vehicle pass false and accept id alone.
std::optional<QString> recordId(const Json& record, bool allowVehicleId) {
  std::optional<QString> id = json::firstText(record, {"id"});
  if (!id && allowVehicleId) id = json::firstText(record, {"vehicle_id"});
  return id;
}

}  // namespace tellumo::app::vehicles
