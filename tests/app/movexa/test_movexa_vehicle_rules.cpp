// The vehicle record's rules as tables: the save body (key order, numbers, null against left
// out, the fallbacks to the record's names, the primary flag), the owner key, the card texts
// and which vehicle the account map keeps.
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_record.h"
#include "shared/services/app_localizations.h"
#include "shared/services/preference_store.h"

using namespace tellumo;
namespace vehicles = tellumo::app::vehicles;

namespace {

Json vehicleRulesParse(const char* text) { return Json::parse(text); }

// Lists the keys in iteration order. That says something about the body only because Json keeps
// keys in the order they were added; sorted keys could not match the list expected below.
QStringList vehicleRulesKeys(const Json& body) {
  QStringList keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// Year and country are passed in, so the expected defaults depend neither on the clock nor on the
// device's region. The owner ends up in "user_id" and the primary flag in "is_primary_vehicle".
vehicles::SaveBodyInputs vehicleRulesInputs(int primary = 0) {
  vehicles::SaveBodyInputs inputs;
  inputs.owner = QStringLiteral("demo.driver");
  inputs.primary = primary;
  inputs.currentYear = 2026;
  inputs.defaultCountry = QStringLiteral("United States");
  return inputs;
}

}  // namespace

// The body, card and account cases work on plain JSON values. Only ownerKey reads stored names,
// which is why the preference store is redirected for the whole class and cleared before each case
// and each table row.
class TestMovexaVehicleRules final : public QObject {
  Q_OBJECT

  QTemporaryDir _prefs;

 private slots:
  // Runs once before everything else, so the first use of the store, in init, already works in the
  // temporary directory. Without this order, clear() would act on whatever directory the store
  // uses by default.
  void initTestCase() { app::PreferenceStore::setDirectoryForTesting(_prefs.path()); }
  // Every case starts without stored user names.
  void init() { (void)app::PreferenceStore::instance().clear(); }
  // Withdraws the temporary path while _prefs still exists; the directory is removed later, when
  // the test object is destroyed.
  void cleanupTestCase() { app::PreferenceStore::setDirectoryForTesting(QString()); }

  void saveBodyFromTheWizardsMap() {
    // No "//" in the raw strings of this class: moc reads it as a comment and skips the class.
    const Json data = vehicleRulesParse(R"({
      "vehicleMake": "Iveco", "vehicleModel": "Daily", "vehicleType": "frozen",
      "vehicleYear": "2021", "licensePlate": "NL-12-AB", "vin": "VIN1",
      "cargoCapacity": "1200", "payloadCapacity": "850.50", "cargoUnit": "m³",
      "payloadUnit": "kg", "usaState": "TX", "country": "Netherlands", "euCountryCode": "NL",
      "frontLicensePlatePhoto": "/uploads/vehicles/f.jpg", "rearLicensePlatePhoto": null,
      "vehicleRegistrationImageUrl": "/uploads/vehicles/r.jpg", "insuranceProofImageUrl": null,
      "fullVehicle": "x", "cargoLength": "4.2", "cargoWidth": "2", "cargoHeight": "1.90",
      "dimensionUnit": "m", "minTemperature": "-18", "maxTemperature": "4",
      "temperatureUnit": "°C", "isFoodSafe": true, "hasHazmatCertification": false,
      "hasCargoInsurance": true, "hazmatCertificateUrl": null,
      "cargoInsuranceCertificateUrl": "/uploads/vehicles/c.pdf", "averageFuelConsumption": "9.80",
      "fuelConsumptionUnit": "L/100km", "sectionalLoadingEnabled": 1, "numberOfSections": 2,
      "vehicleSections": [{"id": "1", "name": "Front", "percentage": 60.0, "position": 0},
                          {"id": "2", "name": "Rear", "percentage": 40.0, "position": 1}],
      "id": "71"})");
    // The data has no primary flag. The 1 checked at the end comes from the inputs, which shows
    // that the caller decides it and not the wizard's map.
    const Json body = vehicles::saveBody(data, vehicleRulesInputs(1));
    // The body mixes two spellings: snake case up to the image URLs, camel case from "cargoLength"
    // to "vehicleSections", then snake case for the primary flag. "usaState" is sent as
    // "license_state", while "euCountryCode", "fullVehicle" and "id" are not sent at all.
    const QStringList order{"user_id",
                            "vehicle_make",
                            "vehicle_model",
                            "vehicle_year",
                            "license_plate",
                            "vin",
                            "cargo_capacity",
                            "cargo_unit",
                            "payload_capacity",
                            "payload_unit",
                            "license_state",
                            "country",
                            "front_license_plate_photo",
                            "rear_license_plate_photo",
                            "vehicle_registration_image_url",
                            "insurance_proof_image_url",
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
                            "vehicleType",
                            "averageFuelConsumption",
                            "fuelConsumptionUnit",
                            "sectionalLoadingEnabled",
                            "numberOfSections",
                            "vehicleSections",
                            "is_primary_vehicle"};
    // Comparing whole lists catches a missing, an extra and a moved key in one check. It also
    // proves that the keys read below are there.
    QCOMPARE(vehicleRulesKeys(body), order);
    QCOMPARE(body["vehicle_year"], Json("2021"));
    // Capacities, dimensions and temperatures are parsed and written back as the text of a double:
    // "1200" becomes "1200.0" and "850.50" becomes "850.5".
    QCOMPARE(body["cargo_capacity"], Json("1200.0"));
    QCOMPARE(body["payload_capacity"], Json("850.5"));
    QCOMPARE(body["cargoWidth"], Json("2.0"));
    QCOMPARE(body["minTemperature"], Json("-18.0"));
    QCOMPARE(body["license_state"], Json("TX"));
    QCOMPARE(body["front_license_plate_photo"], Json("/uploads/vehicles/f.jpg"));
    // A null photo keeps its key with a null value. It is not left out the way an unusable
    // dimension is.
    QCOMPARE(body["rear_license_plate_photo"], Json());
    // A flag given as true stays a boolean, although the default for a missing flag is the number
    // 0.
    QCOMPARE(body["isFoodSafe"], Json(true));
    // Fuel consumption is passed on as typed. If it went through the number formatting used for
    // the capacities, "9.80" would become "9.8".
    QCOMPARE(body["averageFuelConsumption"], Json("9.80"));
    QCOMPARE(body["vehicleSections"], data["vehicleSections"]);
    QCOMPARE(body["is_primary_vehicle"], Json(1));
  }

  void saveBodyDefaults() {
    // An empty map stands for a vehicle about which nothing was entered, so each value in the body
    // is either a default or comes from the inputs.
    const Json body = vehicles::saveBody(Json::object(), vehicleRulesInputs());
    // The five optional figures are left out, everything else stands with its default.
    QCOMPARE(body.size(), 30u);
    // These have no default and no null form: a server that sees the key can count on a number.
    // With them the body would have the 35 keys of the full case.
    for (const char* key :
         {"cargoLength", "cargoWidth", "cargoHeight", "minTemperature", "maxTemperature"}) {
      QVERIFY2(!body.contains(key), key);
    }
    // Missing values differ by field: make, model and capacities become null, while plate and VIN
    // become empty text. The year is text even when it comes from the numeric currentYear, and the
    // country is the one passed in.
    const Json expected = vehicleRulesParse(R"({
      "user_id": "demo.driver", "vehicle_make": null, "vehicle_model": null,
      "vehicle_year": "2026", "license_plate": "", "vin": "", "cargo_capacity": null,
      "cargo_unit": "ft³", "payload_capacity": null, "payload_unit": "lbs",
      "license_state": "CA", "country": "United States", "front_license_plate_photo": null,
      "rear_license_plate_photo": null, "vehicle_registration_image_url": null,
      "insurance_proof_image_url": null, "dimensionUnit": "ft", "temperatureUnit": "°C",
      "isFoodSafe": 0, "hasHazmatCertification": 0, "hasCargoInsurance": 0,
      "hazmatCertificateUrl": null, "cargoInsuranceCertificateUrl": null, "vehicleType": null,
      "averageFuelConsumption": null, "fuelConsumptionUnit": "MPG",
      "sectionalLoadingEnabled": 0, "numberOfSections": 1, "vehicleSections": null,
      "is_primary_vehicle": 0})");
    // Comparing the dumped text checks key order and value types along with the values: a flag
    // sent as false instead of 0 would fail.
    QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
  }

  void saveBodyValues_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // JSON of the value; "absent" for a left-out key
    // A decimal comma is neither converted nor cut off at "4". The dimension counts as unreadable
    // and its key is dropped.
    QTest::addRow("comma is not a number") << R"({"cargoLength":"4,5"})"
                                           << "cargoLength"
                                           << "absent";
    QTest::addRow("empty dimension") << R"({"cargoHeight":""})"
                                     << "cargoHeight"
                                     << "absent";
    QTest::addRow("exponent is not plain") << R"({"maxTemperature":"1e3"})"
                                           << "maxTemperature"
                                           << "absent";
    QTest::addRow("number value") << R"({"cargoCapacity":14.5})"
                                  << "cargo_capacity"
                                  << R"("14.5")";
    // A JSON integer takes the same path as text and gets its ".0", so the server sees one format
    // whatever type the map held.
    QTest::addRow("integer value") << R"({"payloadCapacity":2500})"
                                   << "payload_capacity"
                                   << R"("2500.0")";
    // An unreadable capacity is sent as null with its key in place, whereas an unreadable
    // dimension loses its key.
    QTest::addRow("text capacity not numeric") << R"({"cargoCapacity":"abc"})"
                                               << "cargo_capacity"
                                               << "null";
    // The fallback to the record's name also applies when the wizard's value is present but can't
    // be read: "abc" is passed over and "240" is used.
    QTest::addRow("bad camel falls back to snake")
        << R"({"cargoCapacity":"abc","cargo_capacity":"240"})"
        << "cargo_capacity"
        << R"("240.0")";
    // Only the name that is read changes. The value found under "cargo_width" is still sent as
    // "cargoWidth".
    QTest::addRow("snake dimension") << R"({"cargo_width":"2.10"})"
                                     << "cargoWidth"
                                     << R"("2.1")";
    QTest::addRow("blanks around a number") << R"({"cargoLength":" 3 "})"
                                            << "cargoLength"
                                            << R"("3.0")";
    QTest::addRow("point without digits after") << R"({"cargoLength":"3."})"
                                                << "cargoLength"
                                                << R"("3.0")";
    // A year must be a whole number. "2021.5" is not cut to 2021 but replaced by the current year
    // from the inputs, 2026.
    QTest::addRow("year not whole") << R"({"vehicleYear":"2021.5"})"
                                    << "vehicle_year"
                                    << R"("2026")";
    // The order for the year is wizard, then record, then current year. "x" is unreadable, so the
    // record's 2019 is taken and sent as text.
    QTest::addRow("year from the record") << R"({"vehicleYear":"x","vehicle_year":2019})"
                                          << "vehicle_year"
                                          << R"("2019")";
    QTest::addRow("make from the record") << R"({"vehicle_make":"Ford"})"
                                          << "vehicle_make"
                                          << R"("Ford")";
    // For text fields null counts as missing and lets the record's value through; the next row
    // shows that empty text does not.
    QTest::addRow("null camel falls back") << R"({"vehicleMake":null,"vehicle_make":"Ford"})"
                                           << "vehicle_make"
                                           << R"("Ford")";
    // Empty text is a value of its own, so a make that was emptied is not filled again from the
    // record.
    QTest::addRow("empty make stays") << R"({"vehicleMake":"","vehicle_make":"Ford"})"
                                      << "vehicle_make"
                                      << R"("")";
    QTest::addRow("state from the record") << R"({"license_state":"NY"})"
                                           << "license_state"
                                           << R"("NY")";
    // No other spelling is looked up for the country, so "Canada" under this key is ignored and
    // the default from the inputs is used.
    QTest::addRow("country has no snake form") << R"({"country_name":"Canada"})"
                                               << "country"
                                               << R"("United States")";
    // An empty list is a value and is sent as "[]". Treating it as missing would send null, the
    // default.
    QTest::addRow("sections from the record") << R"({"vehicle_sections":[]})"
                                              << "vehicleSections"
                                              << "[]";
    // The record's flag is passed on in its own type: 1 stays 1 and does not become true.
    QTest::addRow("flags from the record") << R"({"is_food_safe":1})"
                                           << "isFoodSafe"
                                           << "1";
  }
  void saveBodyValues() {
    QFETCH(QString, data);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const Json body = vehicles::saveBody(Json::parse(data.toStdString()), vehicleRulesInputs());
    const std::string name = key.toStdString();
    // Left-out keys are settled first and the function returns, because the lookup below needs a
    // key that exists.
    if (expected == u"absent") {
      QVERIFY(!body.contains(name));
      return;
    }
    QVERIFY(body.contains(name));
    // The dump keeps the quotes around text, so the number 14.5 and the text "14.5" are told
    // apart.
    QCOMPARE(QString::fromStdString(body[name].dump()), expected);
  }

  // The rows walk down the order of precedence: stored driver name, account username, stored
  // username, then the account's user_id, userId and id. Each row removes the winner of an earlier
  // one or makes it unusable.
  void ownerKey_data() {
    QTest::addColumn<QString>("movexaUsername");  // "" for none stored
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("account");   // "" for no account map
    QTest::addColumn<QString>("expected");  // "-" for none
    QTest::addRow("stored driver name first") << "mx"
                                              << "u"
                                              << R"({"username":"jonas","user_id":7})"
                                              << "mx";
    QTest::addRow("account name next") << ""
                                       << "u"
                                       << R"({"username":"jonas"})"
                                       << "jonas";
    // A username with a blank is taken as a display name and not as a key. The search goes on to
    // the stored "u", which still comes before the id 7.
    QTest::addRow("name with a blank is skipped") << ""
                                                  << "u"
                                                  << R"({"username":"Jonas Berger","user_id":7})"
                                                  << "u";
    QTest::addRow("stored name before ids") << ""
                                            << "u"
                                            << R"({"user_id":7})"
                                            << "u";
    QTest::addRow("user_id") << ""
                             << ""
                             << R"({"user_id":7,"userId":8})"
                             << "7";
    QTest::addRow("userId") << ""
                            << ""
                            << R"({"userId":"8","id":9})"
                            << "8";
    // An empty username counts as missing, and the numeric id is turned into text.
    QTest::addRow("id") << ""
                        << ""
                        << R"({"username":"","id":9})"
                        << "9";
    // "temp-user" is refused under both id keys. With nothing else to fall back on there is no
    // owner, and the placeholder must not be returned as one.
    QTest::addRow("placeholder record") << ""
                                        << ""
                                        << R"({"userId":"temp-user","id":"temp-user"})"
                                        << "-";
    QTest::addRow("placeholder with a stored name") << ""
                                                    << "u"
                                                    << R"({"userId":"temp-user","id":"temp-user"})"
                                                    << "u";
    QTest::addRow("no account, no names") << ""
                                          << ""
                                          << ""
                                          << "-";
  }
  void ownerKey() {
    QFETCH(QString, movexaUsername);
    QFETCH(QString, username);
    QFETCH(QString, account);
    QFETCH(QString, expected);
    app::PreferenceStore& p = app::PreferenceStore::instance();
    // Only names that a row gives are stored. As init cleared the store before this row, a name
    // from an earlier row can't decide the result.
    if (!movexaUsername.isEmpty()) (void)p.setString("movexa_username", movexaUsername);
    if (!username.isEmpty()) (void)p.setString("username", username);
    // The map is a named local because ownerKey gets a pointer to it; it has to outlive the call.
    // A row without an account passes a null pointer instead.
    const Json map = account.isEmpty() ? Json() : Json::parse(account.toStdString());
    // A missing owner is turned into "-", so that one text column can cover both results.
    QCOMPARE(vehicles::ownerKey(account.isEmpty() ? nullptr : &map).value_or("-"), expected);
  }

  void cardTexts_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("primary");
    // The flag arrives here as the text "1" and must count as primary, just like true in the last
    // row. The known type gets its full label, "Refrigerated Truck".
    QTest::addRow("primary as text one")
        << R"({"vehicle_year":"2022","vehicle_make":"Mercedes-Benz","vehicle_model":"Sprinter",
              "vehicle_type":"refrigerated","license_plate":"NL-84-TX","is_primary_vehicle":"1"})"
        << "2022 Mercedes-Benz Sprinter"
        << "⭐ Active today · Refrigerated Truck · License Plate: NL-84-TX" << true;
    QTest::addRow("nothing known") << R"({})"
                                   << "N/A Unknown Vehicle"
                                   << "License Plate: N/A" << false;
    // Shorter and camel case names are read as well. A type without a label of its own is made
    // readable: "my_box" becomes "My Box".
    QTest::addRow("alternate keys")
        << R"({"year":2020,"make":"Ford","model":"Transit","vehicleType":"my_box",
              "licensePlate":"B-1","is_primary_vehicle":0})"
        << "2020 Ford Transit"
        << "My Box · License Plate: B-1" << false;
    QTest::addRow("primary true, no type")
        << R"({"vehicle_make":"Iveco","is_primary_vehicle":true})"
        << "N/A Iveco Vehicle"
        << "⭐ Active today · License Plate: N/A" << true;
  }
  void cardTexts() {
    QFETCH(QString, record);
    const Json vehicle = Json::parse(record.toStdString());
    // The English texts are asked for directly, so the expected strings hold whatever language the
    // machine runs in.
    const app::AppLocalizations& t = app::AppLocalizations::english();
    // QTEST compares with the column of that name in the current row, so these three columns need
    // no QFETCH.
    QTEST(vehicles::cardTitle(vehicle, t), "title");
    QTEST(vehicles::cardSubtitle(vehicle, t), "subtitle");
    QTEST(vehicles::isPrimary(vehicle), "primary");
  }

  void accountVehicle() {
    QVERIFY(!vehicles::accountVehicle(Json::array()));
    // The primary vehicle is second, so simply taking the first record would fail.
    const Json two = vehicleRulesParse(R"([{"id":1,"is_primary_vehicle":0},
                                            {"id":2,"is_primary_vehicle":"1"}])");
    QCOMPARE(vehicles::accountVehicle(two)->at("id"), Json(2));
    // The text "true" is not a primary flag, unlike the text "1". Neither record is primary, and
    // the first one is kept instead of none.
    const Json none = vehicleRulesParse(R"([{"id":1},{"id":2,"is_primary_vehicle":"true"}])");
    QCOMPARE(vehicles::accountVehicle(none)->at("id"), Json(1));
    // The second argument decides whether "vehicle_id" may stand in for a missing "id". With false
    // the same record has no id at all.
    QCOMPARE(vehicles::recordId(vehicleRulesParse(R"({"vehicle_id":5})"), true).value_or("-"),
             QString("5"));
    QCOMPARE(vehicles::recordId(vehicleRulesParse(R"({"vehicle_id":5})"), false).value_or("-"),
             QString("-"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaVehicleRules)
#include "test_movexa_vehicle_rules.moc"
