// The vehicle wizard's rules as tables: the step checks, the data map it hands over, the
// reading of an edited record, the plate region rules, the loading sections and the
// temperature range, the upload's file names and types, and the year and VIN field rules.
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_catalog.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_sections.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_wizard_state.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_field_rules.h"
#include "shared/services/app_localizations.h"

using namespace tellumo;
namespace vehicles = tellumo::app::vehicles;

namespace {

// Keys come out in the map's own iteration order. dataMapKeysAndValues compares them with a list
// that is not alphabetical, so it relies on Json keeping insertion order.
QStringList wizardRulesKeys(const Json& map) {
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// A missing key gives nullopt, while a key with "" gives an empty string, so the two cases stay
// apart. The value must be a string: get<std::string>() throws on null or a number.
std::optional<QString> wizardRulesOpt(const Json& patch, const char* key) {
  if (!patch.contains(key)) return std::nullopt;
  return QString::fromStdString(patch[key].get<std::string>());
}

// A state with every check of steps 1 to 4 passing, changed by `patch`.
vehicles::AddVehicleModalState wizardRulesState(const Json& patch) {
  // The base uses grain_tipper, a type that asks for no cargo dimensions, so length, width and
  // height can stay out and step 3 still passes.
  Json all = Json{{"make", "Ford"},
                  {"model", "F-350 Reefer"},
                  {"year", "2021"},
                  {"type", "grain_tipper"},
                  {"front", "/tmp/f.jpg"},
                  {"rear", "/tmp/r.jpg"},
                  {"vin", "1FTRF3"},
                  {"fuel", "25.50"},
                  {"cargo", "1,200.00"},
                  {"payload", "3,000.00"},
                  {"regImage", "/tmp/reg.jpg"},
                  {"insImage", "/tmp/ins.jpg"}};
  // A null in the patch means "take this field away" and anything else replaces or adds it. Nulls
  // have to be erased here, because wizardRulesOpt would throw on them. So {"model":null} gives no
  // model at all, while {"year":""} gives an empty year.
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    if (it->is_null()) {
      all.erase(it.key());
    } else {
      all[it.key()] = *it;
    }
  }
  vehicles::AddVehicleModalState s;
  s._selectedMake = wizardRulesOpt(all, "make");
  s._selectedModel = wizardRulesOpt(all, "model");
  s._selectedVehicleType = wizardRulesOpt(all, "type");
  // The text fields are plain strings, so a missing key becomes empty text. The selections, photos
  // and addresses are optionals and keep "missing" as nullopt.
  s._yearController = wizardRulesOpt(all, "year").value_or(QString());
  s._frontLicensePlatePhoto = wizardRulesOpt(all, "front");
  s._rearLicensePlatePhoto = wizardRulesOpt(all, "rear");
  s._vinController = wizardRulesOpt(all, "vin").value_or(QString());
  s._fuelEconomyController = wizardRulesOpt(all, "fuel").value_or(QString());
  s._cargoCapacityController = wizardRulesOpt(all, "cargo").value_or(QString());
  s._payloadCapacityController = wizardRulesOpt(all, "payload").value_or(QString());
  s._cargoLengthController = wizardRulesOpt(all, "length").value_or(QString());
  s._cargoWidthController = wizardRulesOpt(all, "width").value_or(QString());
  s._cargoHeightController = wizardRulesOpt(all, "height").value_or(QString());
  s._vehicleRegistrationImage = wizardRulesOpt(all, "regImage");
  s._vehicleRegistrationImageUrl = wizardRulesOpt(all, "regUrl");
  s._insuranceProofImage = wizardRulesOpt(all, "insImage");
  s._insuranceProofImageUrl = wizardRulesOpt(all, "insUrl");
  // The step is the one numeric entry and is read directly, not through wizardRulesOpt. Patches
  // without it get step 1.
  s._currentStep = all.value("step", 1);
  return s;
}

vehicles::InitialDataInputs wizardRulesInputs(const QString& country = "United States") {
  vehicles::InitialDataInputs inputs;
  inputs.accountCountry = country;
  inputs.unitedStatesText = QStringLiteral("United States");
  // QString::number ignores the locale, so 1200.0 becomes "1200.00" on every machine and
  // recordFields can compare the exact text.
  inputs.formatAmount = [](double v) { return QString::number(v, 'f', 2); };
  return inputs;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The names and types in addColumn must match those
// in QFETCH, or the row fails at run time.
class TestMovexaVehicleWizardRules final : public QObject {
  Q_OBJECT

 private slots:
  // Each row patches the passing state and names the message key expected back, with an empty
  // string for a pass. The step number in the patch selects which check runs.
  void stepChecks_data() {
    QTest::addColumn<QString>("patch");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("failure");
    const auto row = [](const char* name, const char* patch, bool edit, const char* failure) {
      QTest::newRow(name) << QString::fromUtf8(patch) << edit << QString::fromLatin1(failure);
    };
    row("1 all there", R"({"step":1})", false, "");
    // Make and model share one message, so a make alone is not enough.
    row("1 make without model", R"({"step":1,"model":null})", false,
        "pleaseSelectVehicleMakeAndModel");
    // Both the make and the year are wrong here. The expected key pins the order: make and model
    // are checked before the year.
    row("1 no make", R"({"step":1,"make":null,"year":""})", false,
        "pleaseSelectVehicleMakeAndModel");
    row("1 empty year", R"({"step":1,"year":""})", false, "pleaseEnterVehicleYear");
    // The step check tests the year for emptiness without trimming, unlike the VIN, fuel and
    // payload rows below. The field rule in fieldRules does turn down the same blanks.
    row("1 blank year passes", R"({"step":1,"year":"   "})", false, "");
    row("1 no type", R"({"step":1,"type":null})", false, "pleaseSelectVehicleType");
    row("2 all there", R"({"step":2})", false, "");
    row("2 no rear photo", R"({"step":2,"rear":null})", false, "pleaseTakePhotosLicensePlates");
    row("2 blank vin", R"({"step":2,"vin":"  "})", false, "pleaseEnterVin");
    row("2 add mode needs fuel", R"({"step":2,"fuel":" "})", false, "pleaseEnterFuelEconomy");
    // Edit mode waives the fuel figure that add mode demands.
    row("2 edit mode without fuel", R"({"step":2,"fuel":""})", true, "");
    // The check looks at the text, not at the number. A zero gets through here and becomes null
    // later in the data map, as dataMapRegionAndFuel shows.
    row("2 fuel 0.00 is filled", R"({"step":2,"fuel":"0.00"})", false, "");
    row("3 all there", R"({"step":3})", false, "");
    row("3 no cargo", R"({"step":3,"cargo":""})", false, "pleaseEnterCargoCapacity");
    row("3 no payload", R"({"step":3,"payload":" "})", false, "pleaseEnterPayloadCapacity");
    // The type refrigerated asks for all three dimensions, so one blank field is enough to fail
    // even with the other two filled.
    row("3 dimensions asked, height empty",
        R"({"step":3,"type":"refrigerated","length":"1","width":"2","height":" "})", false,
        "pleaseFillAllCargoDimensions");
    // The step check wants the dimension fields filled but does not parse them.
    row("3 dimensions need not be numbers",
        R"({"step":3,"type":"bakery","length":"abc","width":"abc","height":"abc"})", false, "");
    row("3 no dimensions for grain", R"({"step":3,"type":"grain_tipper"})", false, "");
    row("4 all there", R"({"step":4})", false, "");
    row("4 no registration", R"({"step":4,"regImage":null})", false,
        "pleaseCaptureVehicleRegistration");
    row("4 registration url will do", R"({"step":4,"regImage":null,"regUrl":"http://x/r.jpg"})",
        false, "");
    row("4 no insurance", R"({"step":4,"insImage":null})", false, "pleaseCaptureInsuranceProof");
    // The state has no picture and no address for either document. It passes because both
    // addresses are in the record being edited.
    row("4 edit mode record urls", R"({"step":4,"regImage":null,"insImage":null})", true, "");
  }
  void stepChecks() {
    QFETCH(QString, patch);
    QFETCH(bool, editMode);
    QFETCH(QString, failure);
    const vehicles::AddVehicleModalState state = wizardRulesState(Json::parse(patch.toStdString()));
    const Json record = {{"id", 7},
                         {"vehicle_registration_image_url", "http://h/reg.jpg"},
                         {"insurance_proof_image_url", "http://h/ins.jpg"}};
    // A null record pointer stands for add mode, so the same state can be checked both ways.
    QCOMPARE(vehicles::stepCheckFailure(state, editMode ? &record : nullptr), failure);
    // An edit record with empty addresses does not stand in for the documents.
    if (failure.isEmpty() && editMode && state._currentStep == 4) {
      // Only the row with step 4 in edit mode and no failure gets here, and its state has neither
      // document. Registration is named first although the insurance proof is missing too.
      const Json empty = {{"vehicle_registration_image_url", ""}};
      QCOMPARE(vehicles::stepCheckFailure(state, &empty),
               QString("pleaseCaptureVehicleRegistration"));
    }
  }

  // One state is taken through both confirmations in turn. With neither given, the terms are
  // reported first, and the accuracy message appears once the terms are accepted. An empty string
  // means the vehicle may be saved.
  void saveChecks() {
    vehicles::AddVehicleModalState state = wizardRulesState(Json{{"step", 4}});
    QCOMPARE(vehicles::saveCheckFailure(state), QString("pleaseAcceptTermsAndPrivacy"));
    state._termsAccepted = true;
    QCOMPARE(vehicles::saveCheckFailure(state), QString("pleaseConfirmDataAccuracy"));
    state._dataAccuracyConfirmed = true;
    QCOMPARE(vehicles::saveCheckFailure(state), QString());
  }

  void dataMapKeysAndValues() {
    // Here the dot groups thousands and the comma marks decimals, so the expected number is
    // 1234.5. The payload in the base state, "3,000.00", is written the other way round and must
    // come out as 3000.0 in the same map.
    vehicles::AddVehicleModalState state = wizardRulesState(Json{{"cargo", "1.234,5"}});
    // USA is a region code of its own: the map gets the country "United States" and a null
    // euCountryCode. Other regions fill both keys, as dataMapRegionAndFuel shows.
    state._euCountryCode = "USA";
    // An empty list gives numberOfSections 0 and a null vehicleSections, yet
    // sectionalLoadingEnabled stays 1.
    state._vehicleSections = Json::array();
    state._minTemperatureController = "-18";
    const Json map = vehicles::vehicleDataMap(state, nullptr);
    // This compares the full key list in order, so adding, renaming or moving a key in
    // vehicleDataMap fails here until the list is changed too.
    QCOMPARE(wizardRulesKeys(map), QStringList({"vehicleModel",
                                                "vehicleMake",
                                                "vehicleType",
                                                "vehicleYear",
                                                "licensePlate",
                                                "vin",
                                                "cargoCapacity",
                                                "payloadCapacity",
                                                "cargoUnit",
                                                "payloadUnit",
                                                "usaState",
                                                "country",
                                                "euCountryCode",
                                                "frontLicensePlatePhoto",
                                                "rearLicensePlatePhoto",
                                                "vehicleRegistrationImageUrl",
                                                "insuranceProofImageUrl",
                                                "fullVehicle",
                                                "cargoLength",
                                                "cargoWidth",
                                                "cargoHeight",
                                                "dimensionUnit",
                                                "minTemperature",
                                                "maxTemperature",
                                                "temperatureUnit",
                                                "isFoodSafe",
                                                "hasHazmatCertification",
                                                "hasCargoInsurance",
                                                "hazmatCertificateUrl",
                                                "cargoInsuranceCertificateUrl",
                                                "averageFuelConsumption",
                                                "fuelConsumptionUnit",
                                                "sectionalLoadingEnabled",
                                                "numberOfSections",
                                                "vehicleSections"}));
    // The dumped text is compared because Json treats 3000 and 3000.0 as equal. The dump shows
    // that capacities are written as floating-point numbers.
    QCOMPARE(map["cargoCapacity"].dump(), std::string("1234.5"));
    QCOMPARE(map["payloadCapacity"].dump(), std::string("3000.0"));
    QCOMPARE(map["country"], Json("United States"));
    QVERIFY(map["euCountryCode"].is_null());
    QCOMPARE(map["fullVehicle"], Json("2021 Ford F-350 Reefer"));
    QVERIFY(map["cargoLength"].is_null());
    // Temperatures travel as the typed text, not as numbers, and an empty field becomes null.
    QCOMPARE(map["minTemperature"], Json("-18"));
    QVERIFY(map["maxTemperature"].is_null());
    QCOMPARE(map["averageFuelConsumption"], Json("25.50"));
    QCOMPARE(map["sectionalLoadingEnabled"], Json(1));
    QCOMPARE(map["numberOfSections"], Json(0));
    QVERIFY(map["vehicleSections"].is_null());
    // The state does hold a local registration picture, /tmp/reg.jpg. Its path must not end up
    // under the address key, which stays null while there is no address.
    QVERIFY(map["vehicleRegistrationImageUrl"].is_null());
    // Edit mode adds the record's id last, from `vehicle_id` when `id` is missing.
    const Json record = {{"vehicle_id", 42}};
    // The id is a number in the record and text in the map, so 42 becomes "42".
    const Json edited = vehicles::vehicleDataMap(state, &record);
    QCOMPARE(wizardRulesKeys(edited).last(), QString("id"));
    QCOMPARE(edited["id"], Json("42"));
  }

  // An empty consumption column stands for JSON null. The code column is expected unchanged under
  // euCountryCode, while country holds the name found for it.
  void dataMapRegionAndFuel_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("fuel");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("consumption");
    // The comma groups thousands in this spelling, and the result is written with two decimals:
    // "1,234.5" becomes "1234.50".
    QTest::newRow("germany") << "DE"
                             << "1,234.5"
                             << "Germany"
                             << "DE"
                             << "1234.50";
    QTest::newRow("mexico") << "MX"
                            << " 8 "
                            << "Mexico"
                            << "MX"
                            << "8.00";
    // Zero counts as no figure and is sent as null, the same as the empty text in the next row.
    QTest::newRow("canada, zero fuel") << "CA"
                                       << "0.00"
                                       << "Canada"
                                       << "CA"
                                       << "";
    QTest::newRow("russia, no fuel") << "RU"
                                     << ""
                                     << "Russia"
                                     << "RU"
                                     << "";
    // A code without a known name is used as the country name itself, and fuel text that is not a
    // number becomes null.
    QTest::newRow("unknown code") << "ZZ"
                                  << "abc"
                                  << "ZZ"
                                  << "ZZ"
                                  << "";
  }
  void dataMapRegionAndFuel() {
    QFETCH(QString, region);
    QFETCH(QString, fuel);
    QFETCH(QString, country);
    QFETCH(QString, code);
    QFETCH(QString, consumption);
    vehicles::AddVehicleModalState state = wizardRulesState(Json::object());
    state._euCountryCode = region;
    state._fuelEconomyController = fuel;
    const Json map = vehicles::vehicleDataMap(state, nullptr);
    QCOMPARE(map["country"], Json(country.toStdString()));
    QCOMPARE(map["euCountryCode"], Json(code.toStdString()));
    // Json() is null. Comparing with an empty string instead would fail, because the map holds
    // null and not "" when there is no figure.
    QCOMPARE(map["averageFuelConsumption"],
             consumption.isEmpty() ? Json() : Json(consumption.toStdString()));
  }

  // The rows cover the shapes in which stored sections arrive: a bare count, an array, an array
  // inside a string, and forms that cannot be used. The last column is the region code worked out
  // from the country name.
  void recordReading_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("region");
    // With no list, the count alone makes numbered sections. Three sections get 33 percent each,
    // and recordReading checks that they carry no id.
    QTest::newRow("count only") << R"({"number_of_sections":3,"country":"Ireland"})"
                                << QStringList{"Section 1", "Section 2", "Section 3"} << "IE";
    // The list has one entry and the count says three. The list decides, so one section is read.
    QTest::newRow("array wins over count")
        << R"({"number_of_sections":3,"vehicle_sections":[{"name":"A","percentage":100}],
              "country":"Canada"})"
        << QStringList{"A"} << "CA";
    // The list is itself JSON stored in a string, so the quotes are escaped once for JSON and once
    // more for C++.
    QTest::newRow("JSON text")
        << "{\"vehicle_sections\":\"[{\\\"name\\\":\\\"B\\\"}]\",\"country\":\"Mexico\"}"
        << QStringList{"B"} << "MX";
    // An empty list does not mean "no sections": it gives the two defaults of a vehicle without a
    // type. The longer country name must find the same code as "Ireland".
    QTest::newRow("empty text list gives the defaults")
        << R"({"vehicle_sections":"[]","country":"Republic of Ireland"})"
        << QStringList{"Front Section", "Rear Section"} << "IE";
    // The number 3 is not a section object, and it spoils the whole list: section A is not kept.
    // The tank defaults take its place. A country name that is not known falls back to DE.
    QTest::newRow("one bad element gives the type's defaults")
        << R"({"vehicle_type":"milk_tanker","vehicle_sections":[{"name":"A"},3],"country":"Atlantis"})"
        << QStringList{"Tank 1", "Tank 2", "Tank 3"} << "DE";
    // Text that cannot be parsed leads to the type's three hoppers, not to the stored count of
    // two.
    QTest::newRow("bad JSON text, hopper type")
        << R"({"vehicle_type":"grain_tipper","number_of_sections":2,"vehicle_sections":"{x",
              "country":"United States"})"
        << QStringList{"Front Hopper", "Middle Hopper", "Rear Hopper"} << "USA";
    // The record names no country, so the region comes from accountCountry in wizardRulesInputs,
    // which is "United States" by default.
    QTest::newRow("no country: the account's")
        << R"({"vehicle_sections":null})" << QStringList{"Front Section", "Rear Section"} << "USA";
  }
  void recordReading() {
    QFETCH(QString, record);
    QFETCH(QStringList, names);
    QFETCH(QString, region);
    const Json stored = Json::parse(record.toStdString());
    // This starts from a default state and not from wizardRulesState, so what is compared comes
    // from loadInitialData or from the defaults.
    vehicles::AddVehicleModalState state;
    vehicles::loadInitialData(state, &stored, wizardRulesInputs());
    QStringList read;
    for (const Json& section : state._vehicleSections) {
      read << QString::fromStdString(section.value("name", ""));
    }
    QCOMPARE(read, names);
    QCOMPARE(state._euCountryCode, region);
    // Just the count-only row has this name first. 100 shared by three gives 33, so the stored
    // shares add up to 99, which sectionListChanges shows to be close enough to avoid a warning.
    if (names.first() == "Section 1") {
      QCOMPARE(state._vehicleSections[0]["percentage"], Json(33));
      QVERIFY(!state._vehicleSections[0].contains("id"));
    }
  }

  void recordFields() {
    // The record mixes types on purpose: numbers as text, text where a number belongs, flags as 1
    // and "1", and one camel-case photo key among the snake-case ones. The comparisons below show
    // which forms are accepted.
    const Json stored = Json::parse(R"({
      "id": 71, "vehicle_make": "Mercedes-Benz", "vehicle_model": "Sprinter Reefer",
      "vehicle_type": "refrigerated", "vehicle_year": 2022, "license_plate": "NL-84-TX",
      "vin": "WDB9066331", "cargo_capacity": "1200.0", "payload_capacity": 0,
      "frontLicensePlatePhoto": "http://h/f.jpg", "insurance_proof_image_url": "http://h/i.jpg",
      "min_temperature": -18, "max_temperature": "x", "temperature_unit": "°F",
      "is_food_safe": 1, "has_cargo_insurance": "1", "average_fuel_consumption": 12.5,
      "country": "Netherlands"})");
    vehicles::AddVehicleModalState s;
    vehicles::loadInitialData(s, &stored, wizardRulesInputs());
    QCOMPARE(s._yearController, QString("2022"));
    // Capacity text is parsed and written again through formatAmount, so "1200.0" becomes
    // "1200.00".
    QCOMPARE(s._cargoCapacityController, QString("1200.00"));
    // A stored capacity of 0 shows as an empty field, not as "0.00".
    QCOMPARE(s._payloadCapacityController, QString());
    QCOMPARE(s._frontLicensePlatePhoto, std::optional<QString>("http://h/f.jpg"));
    QCOMPARE(s._rearLicensePlatePhoto, std::nullopt);
    // The value is taken as stored, without conversion, although the record's unit is °F.
    QCOMPARE(s._minTemperature, -18.0);
    // "x" is not a number, so the range keeps 5.0, while the text field below still shows what was
    // stored.
    QCOMPARE(s._maxTemperature, 5.0);
    QCOMPARE(s._maxTemperatureController, QString("x"));
    QVERIFY(s._isFoodSafe);
    // The number 1 switches a flag on, as for is_food_safe, but the text "1" does not.
    QVERIFY(!s._hasCargoInsurance);
    // Fuel does not go through formatAmount, which would have given "12.50".
    QCOMPARE(s._fuelEconomyController, QString("12.5"));
    QCOMPARE(s._euCountryCode, QString("NL"));
    QCOMPARE(s._licensePlateController, QString("NL-84-TX"));
    // The record has no cargo unit, so this is the default.
    QCOMPARE(s._cargoUnit, QString("ft³"));
    // Add mode: the region from the account's country, and the plain defaults.
    vehicles::AddVehicleModalState added;
    // A null record means add mode. No type is chosen yet, so the two general sections are
    // expected.
    vehicles::loadInitialData(added, nullptr, wizardRulesInputs("Germany"));
    QCOMPARE(added._euCountryCode, QString("DE"));
    QCOMPARE(added._vehicleSections.size(), std::size_t(2));
  }

  // regionKey groups the country codes, and several EU countries share one key. The hint can still
  // differ per country while the length limit is the same for the group.
  void plates_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("usa") << "USA"
                         << "USA"
                         << "XX-YY-1234" << 8;
    QTest::newRow("germany") << "DE"
                             << "EU"
                             << "B-XX-1234" << 12;
    QTest::newRow("greece") << "GR"
                            << "EU"
                            << "ΑΒΓ-1234" << 12;
    QTest::newRow("spain") << "ES"
                           << "EU"
                           << "1234-ABC" << 12;
    QTest::newRow("canada") << "CA"
                            << "CA"
                            << "ABCD 123" << 8;
    QTest::newRow("mexico") << "MX"
                            << "MX"
                            << "ABC-12-34" << 10;
    QTest::newRow("russia") << "RU"
                            << "RU"
                            << "A 123 BC" << 9;
    // A code that is not known is treated as EU, with the general hint.
    QTest::newRow("unknown") << "ZZ"
                             << "EU"
                             << "XX-YY-1234" << 12;
  }
  void plates() {
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, hint);
    QFETCH(int, maxLength);
    QCOMPARE(vehicles::regionKey(code), key);
    QCOMPARE(vehicles::euLicensePlateHint(code), hint);
    QCOMPARE(vehicles::plateMaxLength(code), maxLength);
  }

  // The from column is the country code before the tap and the to column the one after it. The
  // last column tells whether the typed plate must be cleared.
  void chipTaps_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("usa to eu") << "USA"
                               << "EU"
                               << "DE" << true;
    // France already belongs to the EU group, so the plate is kept. The country itself still goes
    // back to DE, the one the EU chip selects.
    QTest::newRow("eu chip again from france") << "FR"
                                               << "EU"
                                               << "DE" << false;
    QTest::newRow("eu to russia") << "DE"
                                  << "RU"
                                  << "RU" << true;
    QTest::newRow("usa again") << "USA"
                               << "USA"
                               << "USA" << false;
  }
  void chipTaps() {
    QFETCH(QString, from);
    QFETCH(QString, chip);
    QFETCH(QString, to);
    QFETCH(bool, cleared);
    // The tapped chip comes first and the current country code second. Both are strings, so
    // swapping them would still compile.
    const vehicles::ChipTap tap = vehicles::chipTap(chip, from);
    QCOMPARE(tap.euCountryCode, to);
    QCOMPARE(tap.clearPlate, cleared);
  }

  // Counts and a few fixed positions guard the lists against lost, doubled or moved entries. A
  // deliberate change to a list needs new numbers here.
  void catalogues() {
    const auto& makes = vehicles::vehicleMakesAndModels();
    QCOMPARE(makes.size(), std::size_t(53));
    int models = 0;
    for (const auto& make : makes) models += make.models.size();
    QCOMPARE(models, 201);
    QCOMPARE(makes.front().name, QString("Thermo King"));
    QCOMPARE(makes.back().models.last(), QString("Multi-Temp Container"));
    QCOMPARE(vehicles::modelsOf("Ford").size(), 6);
    // A make that is not in the catalogue gives an empty list, not an error.
    QVERIFY(vehicles::modelsOf("Tesla").isEmpty());
    QCOMPARE(vehicles::euCountries().size(), std::size_t(27));
    // Indexes count from 0, so HR is fourth and ES is 26th of 27. That fits an order by English
    // country name (Croatia, Spain), not by code.
    QCOMPARE(vehicles::euCountries()[3].first, QString("HR"));
    QCOMPARE(vehicles::euCountries()[25].first, QString("ES"));
    QCOMPARE(vehicles::usStates().size(), 50);
    QVERIFY(!vehicles::usStates().contains("DC"));
  }

  // An empty type stands for no type chosen. The blank at the end of each prefix is part of the
  // expected text, so that a number can follow it directly.
  void sectionDefaultsAndKinds_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << ""
                          << "Section " << 2;
    QTest::newRow("grain tipper") << "grain_tipper"
                                  << "Hopper " << 3;
    // The word tanker in the type does not decide the kind: grain tankers get hoppers.
    QTest::newRow("grain tanker is a hopper") << "grain_tanker"
                                              << "Hopper " << 3;
    QTest::newRow("milk tanker") << "milk_tanker"
                                 << "Tank " << 3;
    QTest::newRow("liquid food") << "liquid_food"
                                 << "Tank " << 3;
    // Vegetable oil gets the general sections, unlike liquid_food above.
    QTest::newRow("vegetable oil") << "vegetable_oil"
                                   << "Section " << 2;
  }
  void sectionDefaultsAndKinds() {
    QFETCH(QString, type);
    QFETCH(QString, prefix);
    QFETCH(int, count);
    const std::optional<QString> t = type.isEmpty() ? std::nullopt : std::optional(type);
    const vehicles::SectionKind kind = vehicles::sectionKind(t);
    QCOMPARE(vehicles::sectionPrefix(kind), prefix);
    const Json defaults = vehicles::defaultSections(kind);
    QCOMPARE(int(defaults.size()), count);
    // The defaults of every kind in the table must fill the vehicle exactly, so a fresh list
    // starts without a warning.
    QCOMPARE(vehicles::totalPercentage(defaults), 100.0);
    QVERIFY(!vehicles::sectionsWarn(defaults));
  }

  // totalOrRoom has two meanings. For an added section it is the percentage already taken, and for
  // an edited one the percentage still free for it.
  void sectionShares_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("capacity");
    QTest::addColumn<double>("totalOrRoom");
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("exceeding");
    QTest::addColumn<bool>("canConfirm");
    // 205 of 1000 is 20.5 percent, and 80 + 20.5 = 100.5. Half a point over 100 is still accepted,
    // while the next row reaches 100.6 and is refused.
    QTest::newRow("add 205 of 1000 over 80%")
        << false << 205.0 << 1000.0 << 80.0 << 20.5 << false << true;
    QTest::newRow("add 206 of 1000 over 80%")
        << false << 206.0 << 1000.0 << 80.0 << 20.6 << true << false;
    // Without a capacity there is nothing to divide by, so the share is 0. The section can still
    // be confirmed because an amount was entered.
    QTest::newRow("add without capacity") << false << 5.0 << 0.0 << 80.0 << 0.0 << false << true;
    // Zero exceeds nothing but still cannot be confirmed.
    QTest::newRow("add zero") << false << 0.0 << 1000.0 << 0.0 << 0.0 << false << false;
    // The same half point applies to editing: 50.5 fits a room of 50, and 50.6 in the next row
    // does not.
    QTest::newRow("edit 505 with room 50")
        << true << 505.0 << 1000.0 << 50.0 << 50.5 << false << true;
    QTest::newRow("edit 506 with room 50")
        << true << 506.0 << 1000.0 << 50.0 << 50.6 << true << false;
  }
  void sectionShares() {
    QFETCH(bool, edit);
    QFETCH(double, amount);
    QFETCH(double, capacity);
    QFETCH(double, totalOrRoom);
    QFETCH(double, share);
    QFETCH(bool, exceeding);
    QFETCH(bool, canConfirm);
    const vehicles::SectionShare result = edit ? vehicles::editShare(amount, capacity, totalOrRoom)
                                               : vehicles::addShare(amount, capacity, totalOrRoom);
    // QCOMPARE compares doubles with a small relative tolerance, which absorbs rounding in values
    // such as 20.6. An expected 0.0 matches nothing but zero.
    QCOMPARE(result.share, share);
    QCOMPARE(result.exceeding, exceeding);
    QCOMPARE(result.canConfirm, canConfirm);
  }

  void sectionListChanges() {
    // A share of zero is raised to 0.1 for storing.
    QCOMPARE(vehicles::storedShare(0), 0.1);
    Json sections = vehicles::defaultSections(vehicles::SectionKind::hopper);
    // Index 1 is the middle hopper, which holds half of the load, so 50 percent is left. The last
    // hopper moves up and gets position 1 but keeps its id "3": positions follow the list, ids do
    // not.
    vehicles::deleteSection(sections, 1);
    QCOMPARE(sections.size(), std::size_t(2));
    QCOMPARE(sections[1]["position"], Json(1));
    QCOMPARE(sections[1]["id"], Json("3"));
    QVERIFY(vehicles::sectionsWarn(sections));  // 50 %
    // An index past the end leaves the list as it was.
    vehicles::deleteSection(sections, 5);
    QCOMPARE(sections.size(), std::size_t(2));
    // The new section's position comes from the length of the list: two sections are there, so it
    // gets 2.
    vehicles::appendSection(sections, "99", "Hopper 3", 0.1);
    QCOMPARE(sections[2]["position"], Json(2));
    // Even a share of 0.1 gets weight 1, so its segment does not shrink to nothing.
    QCOMPARE(vehicles::segmentWeight(sections[2]), 1);
    Json three =
        Json::array({Json{{"percentage", 33}}, Json{{"percentage", 33}}, Json{{"percentage", 33}}});
    QVERIFY(!vehicles::sectionsWarn(three));  // 99 is inside the band
    // Colours repeat, so index 8 is valid and gives the first colour again.
    QCOMPARE(vehicles::sectionColor(8), vehicles::sectionColor(0));
  }

  void requirements_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<bool>("dimensions");
    QTest::newRow("refrigerated") << "refrigerated" << true << true;
    // A stored display name is recognised beside the codes, so it must ask for the same fields as
    // a code would.
    QTest::newRow("stored name") << "Frozen Transport" << true << true;
    QTest::newRow("bakery") << "bakery" << false << true;
    QTest::newRow("grain tipper") << "grain_tipper" << false << false;
    QTest::newRow("fish seafood") << "fish_seafood" << false << false;
    // Types are compared with their exact case. The capital R makes this an unknown type, which
    // asks for nothing.
    QTest::newRow("case counts") << "Refrigerated" << false << false;
  }
  void requirements() {
    QFETCH(QString, type);
    QFETCH(bool, temperature);
    QFETCH(bool, dimensions);
    QCOMPARE(vehicles::requiresTemperature(type), temperature);
    QCOMPARE(vehicles::requiresDimensions(type), dimensions);
    QVERIFY(!vehicles::requiresDimensions(std::nullopt));
  }

  // The action column selects the function under test. Rows with "unit" switch to the other unit
  // and ignore value, and the rest move one end of the range to value.
  void temperatures_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("newMin");
    QTest::addColumn<double>("newMax");
    // -20 × 9/5 + 32 = -4 and 5 × 9/5 + 32 = 41. The next row checks that the way back ends at the
    // same numbers.
    QTest::newRow("defaults to F") << "unit" << -20.0 << 5.0 << "°C" << 0.0 << -4.0 << 41.0;
    QTest::newRow("and back") << "unit" << -4.0 << 41.0 << "°F" << 0.0 << -20.0 << 5.0;
    // 70 °F is 21.1 °C and becomes 21. 150 °F is 65.6 °C, which plain rounding would make 66, but
    // the expected maximum is 65.
    QTest::newRow("70/150 F to C") << "unit" << 70.0 << 150.0 << "°F" << 0.0 << 21.0 << 65.0;
    // 80 °F is 26.7 °C and 81 °F is 27.2 °C, so plain rounding would turn both into 27. The
    // minimum is expected at 25, which keeps the two ends apart.
    QTest::newRow("80/81 F to C") << "unit" << 80.0 << 81.0 << "°F" << 0.0 << 25.0 << 27.0;
    // The minimum moves to 25, past the maximum of 22, which is pushed to 26. One degree stays
    // between them, and the next row shows the same gap when the maximum moves down.
    QTest::newRow("min pushes max") << "min" << 20.0 << 22.0 << "°C" << 25.0 << 25.0 << 26.0;
    QTest::newRow("max pushes min") << "max" << -5.0 << 0.0 << "°C" << -10.0 << -11.0 << -10.0;
    QTest::newRow("min rounds half away") << "min" << -20.0 << 5.0 << "°C" << -17.5 << -18.0 << 5.0;
  }
  void temperatures() {
    QFETCH(QString, action);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(double, newMin);
    QFETCH(double, newMax);
    vehicles::TemperatureRange range{min, max, unit};
    if (action == "unit") {
      range = vehicles::switchTemperatureUnit(range, unit == "°C" ? "°F" : "°C");
      QCOMPARE(range.unit, unit == "°C" ? QString("°F") : QString("°C"));
    } else if (action == "min") {
      range = vehicles::moveMinTemperature(range, value);
    } else {
      range = vehicles::moveMaxTemperature(range, value);
    }
    QCOMPARE(range.min, newMin);
    QCOMPARE(range.max, newMax);
  }

  void uploadFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");
    QTest::newRow("jpeg") << "plate.jpg"
                          << "JPEG"
                          << "plate.jpg"
                          << "image/jpeg";
    QTest::newRow("capital png") << "SCAN.PNG"
                                 << "PNG"
                                 << "SCAN.PNG"
                                 << "image/png";
    // The type comes from the picture data, since the name has no ending. The name sent gets .jpg
    // added, while the file on disk stays where it is.
    QTest::newRow("jpeg without ending") << "photo"
                                         << "JPEG"
                                         << "photo.jpg"
                                         << "image/jpeg";
    // A bitmap is sent as a JPEG copy. The new ending is added after the old one, not put in its
    // place.
    QTest::newRow("bitmap re-encoded") << "doc.bmp"
                                       << "BMP"
                                       << "doc.bmp.jpg"
                                       << "image/jpeg";
  }
  void uploadFiles() {
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The format is passed explicitly because Qt would otherwise take it from the file ending, and
    // "photo" has none.
    QVERIFY(image.save(path, format.toLatin1()));
    const std::optional<vehicles::UploadFile> file = vehicles::prepareUploadFile(path);
    QVERIFY(file);
    QCOMPARE(file->fileName, fileName);
    QCOMPARE(file->contentType, type);
    QImage sent(file->path);
    // An unreadable file would load as an empty image, so the size shows both that the file opens
    // and that the picture was not scaled.
    QCOMPARE(sent.size(), QSize(40, 30));
    if (format == "BMP") {
      QVERIFY(file->path != path);
      // The converted copy is a separate file, so the test deletes it itself. In the other rows
      // the path is the original, which goes away with the temporary folder.
      QFile::remove(file->path);
    } else {
      QCOMPARE(file->path, path);
    }
    // The ending says JPEG but the content is no picture, and the content decides: no upload file
    // is returned.
    QFile broken(dir.filePath("broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered text to disk before prepareUploadFile reads the file.
    broken.close();
    QVERIFY(!vehicles::prepareUploadFile(broken.fileName()));
  }

  void fieldRules_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: the text passes
    // The current year is 2026 in every row.
    QTest::newRow("year empty") << "year" << "" << "Required";
    QTest::newRow("year first") << "year" << "1990" << "";
    QTest::newRow("year before the first") << "year" << "1989" << "Enter valid year";
    QTest::newRow("year now") << "year" << "2026" << "";
    // Next year is still valid, so with 2026 as the current year the accepted range is 1990 to
    // 2027.
    QTest::newRow("year next") << "year" << "2027" << "";
    QTest::newRow("year after next") << "year" << "2028" << "Enter valid year";
    QTest::newRow("year blanks only") << "year" << "   " << "Enter valid year";
    QTest::newRow("year with a fraction") << "year" << "2020.0" << "Enter valid year";
    QTest::newRow("year with letters") << "year" << "20x0" << "Enter valid year";
    QTest::newRow("year negative") << "year" << "-2020" << "Enter valid year";
    // Twenty nines do not fit a 64-bit integer, so an overflow must end as an invalid year and not
    // wrap round to some number.
    QTest::newRow("year huge") << "year" << "99999999999999999999" << "Enter valid year";
    QTest::newRow("vin empty") << "vin" << "" << "VIN is required";
    QTest::newRow("vin 17") << "vin" << "1FTRF3B61LEC12345" << "";
    QTest::newRow("vin 16") << "vin" << "1FTRF3B61LEC1234" << "VIN must be exactly 17 characters";
    QTest::newRow("vin 18") << "vin" << "1FTRF3B61LEC123456"
                            << "VIN must be exactly 17 characters";
    // Dashes are removed before counting, which leaves 5 + 5 + 5 + 2 = 17 characters.
    QTest::newRow("vin dashes taken out") << "vin" << "1FTRF-3B61L-EC123-45" << "";
    QTest::newRow("vin blanks only") << "vin" << "  " << "VIN must be exactly 17 characters";
    // Only capitals count: small letters are taken out like any other character.
    QTest::newRow("vin small letters") << "vin" << "1ftrf3b61lec12345"
                                       << "VIN must be exactly 17 characters";
    // Seventeen characters are typed, but the symbol is taken out and 16 are left. Counting before
    // the removal would let this pass.
    QTest::newRow("vin 16 and a symbol") << "vin" << "1FTRF3B61LEC1234#"
                                         << "VIN must be exactly 17 characters";
  }

  void fieldRules() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const app::AppLocalizations& english = app::AppLocalizations::english();
    // The current year is passed in, so the table does not depend on the clock. The fixed English
    // texts likewise keep the messages independent of the system language.
    const std::optional<QString> got = field == "year"
                                           ? vehicles::yearFieldError(text, 2026, english)
                                           : vehicles::vinFieldError(text, english);
    QCOMPARE(got.value_or(QString()), message);
  }

  // The username is preferred, then the user id turned into text, and the given fallback is used
  // when there is no user at all.
  void uploadUserNames() {
    QCOMPARE(vehicles::uploadUserName(nullptr, "Unknown"), QString("Unknown"));
    const Json both = {{"userId", 2001}, {"username", "demo.driver"}};
    QCOMPARE(vehicles::uploadUserName(&both, "Unknown"), QString("demo.driver"));
    const Json idOnly = {{"userId", 2001}};
    QCOMPARE(vehicles::uploadUserName(&idOnly, "Unknown"), QString("2001"));
  }
};

// The generated moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
TELLUMO_TEST_MAIN(TestMovexaVehicleWizardRules)
#include "test_movexa_vehicle_wizard_rules.moc"
