/*
 * Checks the wizard's steps, turns its state into the data map handed over at the save, and fills
 * that state from an existing vehicle record. loadInitialData runs first and sets the fields;
 * stepCheckFailure and saveCheckFailure then only read them and answer with a translation key or
 * an empty string, and vehicleDataMap reads them last. A null `existingVehicle` means add mode
 * throughout, which changes the defaults, one required field and whether the map carries an id.
 * Records are read mostly by snake_case keys, while the map is written in camelCase.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_wizard_state.h"

#include <cmath>

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_catalog.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_sections.h"
#include "shared/utils/decimal_format.h"
#include "shared/utils/json_read.h"
#include "utils/number_formatters.h"

namespace tellumo::app::vehicles {

namespace {

// A missing value becomes JSON null, while an empty text stays an empty string;
// wizardTextUnlessEmpty turns the empty text into null as well.
Json wizardText(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json();
}

Json wizardTextUnlessEmpty(const QString& value) {
  return value.isEmpty() ? Json() : Json(value.toStdString());
}

bool wizardHasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// Accepts a null record, so the step checks can call it in add mode without testing first.
bool recordHasText(const Json* record, const char* key) {
  if (!record) return false;
  const std::optional<QString> value = json::firstText(*record, {key});
  return value && !value->isEmpty();
}

std::optional<QString> recordText(const Json& record,
                                  std::initializer_list<std::string_view> keys) {
  return json::firstText(record, keys);
}

QString recordTextOr(const Json& record, const char* key, const QString& fallback) {
  return recordText(record, {key}).value_or(fallback);
}

double wizardNumberOr(const QString& text, double fallback) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : fallback;
}

// Compares against the translated name, so both inputs have to be in the same language; any other
// country starts in the "DE" region.
QString addModeRegion(const InitialDataInputs& inputs) {
  return inputs.accountCountry == inputs.unitedStatesText ? QStringLiteral("USA")
                                                          : QStringLiteral("DE");
}

// A stored list of section maps, else the empty list (also for one element that is no map).
Json wizardSectionsFrom(const Json& stored, bool& replaced) {
  // `replaced` tells the caller whether the result should overwrite the sections it has already
  // built. It stays false only for an empty string, which carries no list at all; unreadable text
  // or a value of another type sets it and returns an empty list.
  replaced = false;
  Json list;
  if (stored.is_array()) {
    list = stored;
  } else if (stored.is_string()) {
    const std::string& text = stored.get_ref<const std::string&>();
    if (text.empty()) return Json::array();
    // With exceptions switched off, a parse error comes back as a discarded value, which the next
    // check handles together with valid JSON that is no array.
    list = Json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
      replaced = true;
      return Json::array();
    }
  } else {
    replaced = true;
    return Json::array();
  }
  replaced = true;
  // One entry that is not an object rejects the whole list, since the section functions write and
  // read keys on each entry.
  for (const Json& entry : list) {
    if (!entry.is_object()) return Json::array();
  }
  return list;
}

}  // namespace

// The order of the tests decides which message the user sees, as the first failure returns at
// once. Each call checks only the current step, so a field emptied after its step was passed is
// not noticed by a later one.
QString stepCheckFailure(const AddVehicleModalState& s, const Json* existingVehicle) {
  const bool editMode = existingVehicle != nullptr;
  switch (s._currentStep) {
    case 1:
      if (!s._selectedMake || !s._selectedModel) {
        return QStringLiteral("pleaseSelectVehicleMakeAndModel");
      }
      if (s._yearController.isEmpty()) return QStringLiteral("pleaseEnterVehicleYear");
      if (!s._selectedVehicleType) return QStringLiteral("pleaseSelectVehicleType");
      return {};
    case 2:
      if (!s._frontLicensePlatePhoto || !s._rearLicensePlatePhoto) {
        return QStringLiteral("pleaseTakePhotosLicensePlates");
      }
      if (!filled(s._vinController)) return QStringLiteral("pleaseEnterVin");
      // Edit mode does not insist on fuel economy, so a record that never had one can still be
      // changed.
      if (!editMode && !filled(s._fuelEconomyController)) {
        return QStringLiteral("pleaseEnterFuelEconomy");
      }
      return {};
    case 3:
      if (!filled(s._cargoCapacityController)) return QStringLiteral("pleaseEnterCargoCapacity");
      if (!filled(s._payloadCapacityController)) {
        return QStringLiteral("pleaseEnterPayloadCapacity");
      }
      // Only the types listed for requiresDimensions need all three measures; for other types they
      // may stay empty and go into the map as null.
      if (requiresDimensions(s._selectedVehicleType) &&
          (!filled(s._cargoLengthController) || !filled(s._cargoWidthController) ||
           !filled(s._cargoHeightController))) {
        return QStringLiteral("pleaseFillAllCargoDimensions");
      }
      return {};
    case 4:
      // A document counts as present from any of three sources: a newly captured local file, a URL
      // held in the state, or the URL in the edited record. In add mode only the first two can
      // apply.
      if (!s._vehicleRegistrationImage && !wizardHasText(s._vehicleRegistrationImageUrl) &&
          !recordHasText(existingVehicle, "vehicle_registration_image_url")) {
        return QStringLiteral("pleaseCaptureVehicleRegistration");
      }
      if (!s._insuranceProofImage && !wizardHasText(s._insuranceProofImageUrl) &&
          !recordHasText(existingVehicle, "insurance_proof_image_url")) {
        return QStringLiteral("pleaseCaptureInsuranceProof");
      }
      return {};
    default:
      return {};
  }
}

// Before step 4 this passes without looking at the boxes. It does not repeat the document checks
// of stepCheckFailure, so the save needs both.
QString saveCheckFailure(const AddVehicleModalState& state) {
  if (state._currentStep != 4) return {};
  if (!state._termsAccepted) return QStringLiteral("pleaseAcceptTermsAndPrivacy");
  if (!state._dataAccuracyConfirmed) return QStringLiteral("pleaseConfirmDataAccuracy");
  return {};
}

// loadInitialData turns these names back into codes. The four literal names have to stay identical
// in both places, or an edited record would fall through to the EU lookup and could end up as
// "DE".
QString regionCountryName(const QString& code) {
  if (code == QLatin1String("USA")) return QStringLiteral("United States");
  if (code == QLatin1String("CA")) return QStringLiteral("Canada");
  if (code == QLatin1String("MX")) return QStringLiteral("Mexico");
  if (code == QLatin1String("RU")) return QStringLiteral("Russia");
  const QString name = euCountryName(code);
  return name.isEmpty() ? code : name;
}

Json vehicleDataMap(const AddVehicleModalState& s, const Json* existingVehicle) {
  Json map = Json::object();
  map["vehicleModel"] = wizardText(s._selectedModel);
  map["vehicleMake"] = wizardText(s._selectedMake);
  map["vehicleType"] = wizardText(s._selectedVehicleType);
  map["vehicleYear"] = s._yearController.toStdString();
  map["licensePlate"] = s._licensePlateController.toStdString();
  map["vin"] = s._vinController.toStdString();
  map["cargoCapacity"] = GermanNumberFormatter::parseGermanNumber(s._cargoCapacityController);
  map["payloadCapacity"] = GermanNumberFormatter::parseGermanNumber(s._payloadCapacityController);
  map["cargoUnit"] = s._cargoUnit.toStdString();
  map["payloadUnit"] = s._payloadUnit.toStdString();
  map["usaState"] = s._usaState.toStdString();
  map["country"] = regionCountryName(s._euCountryCode).toStdString();
  // "USA" is a region of the wizard and not an EU code, so it is sent as null; the other codes,
  // "CA" or "RU" included, go out as they are.
  map["euCountryCode"] =
      s._euCountryCode == QLatin1String("USA") ? Json() : Json(s._euCountryCode.toStdString());
  map["frontLicensePlatePhoto"] = wizardText(s._frontLicensePlatePhoto);
  map["rearLicensePlatePhoto"] = wizardText(s._rearLicensePlatePhoto);
  map["vehicleRegistrationImageUrl"] = wizardText(s._vehicleRegistrationImageUrl);
  map["insuranceProofImageUrl"] = wizardText(s._insuranceProofImageUrl);
  // Joins year, make and model with single spaces, for example "2020 Ford Transit"; a missing make
  // or model adds an empty text but keeps its space.
  map["fullVehicle"] = (s._yearController + QLatin1Char(' ') + s._selectedMake.value_or(QString()) +
                        QLatin1Char(' ') + s._selectedModel.value_or(QString()))
                           .toStdString();
  map["cargoLength"] = wizardTextUnlessEmpty(s._cargoLengthController);
  map["cargoWidth"] = wizardTextUnlessEmpty(s._cargoWidthController);
  map["cargoHeight"] = wizardTextUnlessEmpty(s._cargoHeightController);
  map["dimensionUnit"] = s._dimensionUnit.toStdString();
  map["minTemperature"] = wizardTextUnlessEmpty(s._minTemperatureController);
  map["maxTemperature"] = wizardTextUnlessEmpty(s._maxTemperatureController);
  map["temperatureUnit"] = s._temperatureUnit.toStdString();
  map["isFoodSafe"] = s._isFoodSafe;
  map["hasHazmatCertification"] = s._hasHazmatCertification;
  map["hasCargoInsurance"] = s._hasCargoInsurance;
  map["hazmatCertificateUrl"] = wizardText(s._hazmatCertificateUrl);
  map["cargoInsuranceCertificateUrl"] = wizardText(s._cargoInsuranceCertificateUrl);
  QString fuel = s._fuelEconomyController.trimmed();
  fuel.remove(QLatin1Char(','));
  bool ok = false;
  const double consumption = fuel.toDouble(&ok);
  map["averageFuelConsumption"] =
      ok && consumption > 0 ? Json(toFixed(consumption, 2).toStdString()) : Json();
  map["fuelConsumptionUnit"] = s._fuelConsumptionUnit.toStdString();
  map["sectionalLoadingEnabled"] = 1;
  // Anything but an array counts as no sections, giving a count of 0 and null for the list instead
  // of an empty array.
  const std::size_t sections = s._vehicleSections.is_array() ? s._vehicleSections.size() : 0;
  map["numberOfSections"] = static_cast<std::int64_t>(sections);
  map["vehicleSections"] = sections > 0 ? s._vehicleSections : Json();
  // The key exists only in edit mode, and is null when the record has neither id.
  if (existingVehicle) map["id"] = wizardText(recordText(*existingVehicle, {"id", "vehicle_id"}));
  return map;
}

void loadInitialData(AddVehicleModalState& s, const Json* existingVehicle,
                     const InitialDataInputs& inputs) {
  // Add mode sets just the region and the sections and leaves the other fields at the defaults of
  // AddVehicleModalState. With no type chosen yet, the sections are the plain pair of 50 % each.
  if (!existingVehicle) {
    s._euCountryCode = addModeRegion(inputs);
    s._vehicleSections = defaultSections(sectionKind(s._selectedVehicleType));
    return;
  }
  const Json& r = *existingVehicle;
  s._selectedMake = recordText(r, {"vehicle_make"});
  s._selectedModel = recordText(r, {"vehicle_model"});
  s._selectedVehicleType = recordText(r, {"vehicle_type"});
  s._yearController = recordTextOr(r, "vehicle_year", {});
  const QString plate = recordTextOr(r, "license_plate", {});
  s._vinController = recordTextOr(r, "vin", {});
  // A missing, unreadable, zero or negative amount gives an empty field, and step 3 then asks for
  // it. An unset `formatAmount` has the same effect, where calling it would throw.
  const auto amount = [&r, &inputs](const char* key) {
    const Json* value = json::first(r, {key});
    const double number = value ? json::number(*value).value_or(0) : 0;
    return number > 0 && inputs.formatAmount ? inputs.formatAmount(number) : QString();
  };
  s._cargoCapacityController = amount("cargo_capacity");
  s._payloadCapacityController = amount("payload_capacity");
  s._cargoUnit = recordTextOr(r, "cargo_unit", QStringLiteral("ft³"));
  s._payloadUnit = recordTextOr(r, "payload_unit", QStringLiteral("lbs"));
  s._usaState = recordTextOr(r, "license_state", QStringLiteral("CA"));
  // Photos and document URLs are also looked up under the camelCase keys that vehicleDataMap
  // writes, so a record that carries those keys loads too.
  s._frontLicensePlatePhoto =
      recordText(r, {"front_license_plate_photo", "frontLicensePlatePhoto"});
  s._rearLicensePlatePhoto = recordText(r, {"rear_license_plate_photo", "rearLicensePlatePhoto"});
  s._vehicleRegistrationImageUrl =
      recordText(r, {"vehicle_registration_image_url", "vehicleRegistrationImageUrl"});
  s._insuranceProofImageUrl =
      recordText(r, {"insurance_proof_image_url", "insuranceProofImageUrl"});
  s._cargoLengthController = recordTextOr(r, "cargo_length", {});
  s._cargoWidthController = recordTextOr(r, "cargo_width", {});
  s._cargoHeightController = recordTextOr(r, "cargo_height", {});
  s._dimensionUnit = recordTextOr(r, "dimension_unit", QStringLiteral("ft"));
  s._minTemperatureController = recordTextOr(r, "min_temperature", {});
  s._maxTemperatureController = recordTextOr(r, "max_temperature", {});
  s._temperatureUnit = recordTextOr(r, "temperature_unit", QStringLiteral("°C"));
  // The numeric limits are derived from the texts read just above, so this has to follow them. An
  // empty text leaves the field empty but puts the number at -20 or 5.
  s._minTemperature = wizardNumberOr(s._minTemperatureController, -20);
  s._maxTemperature = wizardNumberOr(s._maxTemperatureController, 5);
  constexpr unsigned kOneOrTrue = json::FlagTrue | json::FlagNumberOne;
  s._isFoodSafe = json::flag(json::first(r, {"is_food_safe"}), kOneOrTrue);
  s._hasHazmatCertification = json::flag(json::first(r, {"has_hazmat_certification"}), kOneOrTrue);
  s._hasCargoInsurance = json::flag(json::first(r, {"has_cargo_insurance"}), kOneOrTrue);
  s._hazmatCertificateUrl = recordText(r, {"hazmat_certificate_url"});
  s._cargoInsuranceCertificateUrl = recordText(r, {"cargo_insurance_certificate_url"});
  s._fuelEconomyController = recordTextOr(r, "average_fuel_consumption", {});
  s._fuelConsumptionUnit = recordTextOr(r, "fuel_consumption_unit", QStringLiteral("MPG"));

  // The sections are settled in three stages: equal ones built from the count, then the stored
  // list if there is one, then the defaults if the result is still empty.
  s._vehicleSections = Json::array();
  if (const Json* count = json::first(r, {"number_of_sections"})) {
    const std::optional<qint64> n = json::integer(*count);
    // A count of 1 or less builds nothing and leaves the choice to the later stages; the upper
    // limit keeps a wild number in the record from filling memory.
    if (n && *n > 1 && *n <= 1000) {
      // Shares are whole numbers: 4 sections get 25 each, while 3 get 33 each and add up to 99,
      // which sectionsWarn still accepts. These entries hold a name and a percentage only, without
      // id or position.
      const auto share = static_cast<std::int64_t>(std::round(100.0 / double(*n)));
      for (qint64 i = 0; i < *n; ++i) {
        s._vehicleSections.push_back(
            Json{{"name", "Section " + std::to_string(i + 1)}, {"percentage", share}});
      }
    }
  }
  if (const Json* stored = json::first(r, {"vehicle_sections"})) {
    bool replaced = false;
    Json list = wizardSectionsFrom(*stored, replaced);
    // An empty list with `replaced` set also takes over, which drops the sections built from the
    // count and leads to the defaults below.
    if (replaced) s._vehicleSections = std::move(list);
  }
  // Uses the vehicle type, so it has to come after `_selectedVehicleType` has been read from the
  // record.
  if (s._vehicleSections.empty()) {
    s._vehicleSections = defaultSections(sectionKind(s._selectedVehicleType));
  }

  const QString country = recordTextOr(r, "country", {});
  // A record without a country is treated like a new vehicle and takes its region from the
  // account.
  if (country.isEmpty()) {
    s._euCountryCode = addModeRegion(inputs);
  } else if (country == QLatin1String("United States")) {
    s._euCountryCode = QStringLiteral("USA");
  } else if (country == QLatin1String("Canada")) {
    s._euCountryCode = QStringLiteral("CA");
  } else if (country == QLatin1String("Mexico")) {
    s._euCountryCode = QStringLiteral("MX");
  } else if (country == QLatin1String("Russia")) {
    s._euCountryCode = QStringLiteral("RU");
  } else {
    // "DE" is set first and stays when no name matches. The search looks for the known name inside
    // the stored text, case-sensitively, so longer spellings still match; the first hit in the
    // order of euCountries() wins.
    s._euCountryCode = QStringLiteral("DE");
    for (const auto& [code, name] : euCountries()) {
      if (country.contains(name)) {
        s._euCountryCode = code;
        break;
      }
    }
  }
  s._licensePlateController = plate;
}

}  // namespace tellumo::app::vehicles
