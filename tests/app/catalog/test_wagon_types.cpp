/*
 * Pins the table of wagon types and the two ways WagonTypesCatalog turns it into text. The first
 * slots compare kWagonTypeOptions with a written-out copy and check rules that hold across the
 * whole table. The others check the English label built from an id and the records built by
 * localized(), without localizations, in English and in German. Records are expected in table
 * order, so a reordered table shows up in several slots at once.
 */
#include "support/test_main.h"
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "shared/constants/wagon_types.h"
#include "shared/services/app_localizations.h"

using namespace Qt::StringLiterals;
using tellumo::app::AppLocalizations;
using tellumo::app::kWagonTypeCount;
using tellumo::app::kWagonTypeOptions;
using tellumo::app::Locale;
using tellumo::app::WagonTypeRecords;
using tellumo::app::WagonTypesCatalog;

// Only the private slots run as tests. The legacy id set and findRecord sit in the plain private
// section so that Qt Test does not pick them up.
class TestWagonTypes final : public QObject {
  Q_OBJECT

 private slots:
  // The index is written out, so a new entry in the middle of the table shifts the expected index
  // of the rows after it. Adding one at the end needs just one more row.
  void entries_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("icon");
    QTest::newRow("grain_tipper") << 0 << u"grain_tipper"_s << u"\U0001F33E"_s;
    QTest::newRow("grain_tanker") << 1 << u"grain_tanker"_s << u"\U0001F69B"_s;
    // This icon is two code points, U+1F6E2 and the selector U+FE0F, or three UTF-16 units in a
    // QString. Code that cuts an icon to one character or one surrogate pair would lose part of
    // it.
    QTest::newRow("oil") << 2 << u"oil"_s << u"\U0001F6E2\uFE0F"_s;
    QTest::newRow("vegetable_oil") << 3 << u"vegetable_oil"_s << u"\U0001F33B"_s;
    QTest::newRow("liquid_food") << 4 << u"liquid_food"_s << u"\U0001F95B"_s;
    // Icons may repeat: milk_tanker shares this one with liquid_food, and dry_bulk, dry_goods and
    // container_chassis share another. An entry must therefore be identified by its id.
    QTest::newRow("milk_tanker") << 5 << u"milk_tanker"_s << u"\U0001F95B"_s;
    QTest::newRow("dairy_transport") << 6 << u"dairy_transport"_s << u"\U0001F9C8"_s;
    QTest::newRow("meat") << 7 << u"meat"_s << u"\U0001F969"_s;
    QTest::newRow("poultry_transport") << 8 << u"poultry_transport"_s << u"\U0001F414"_s;
    QTest::newRow("charcuterie_delicatessen")
        << 9 << u"charcuterie_delicatessen"_s << u"\U0001F953"_s;
    QTest::newRow("fish_seafood") << 10 << u"fish_seafood"_s << u"\U0001F41F"_s;
    QTest::newRow("cheese_transport") << 11 << u"cheese_transport"_s << u"\U0001F9C0"_s;
    QTest::newRow("eggs_transport") << 12 << u"eggs_transport"_s << u"\U0001F95A"_s;
    QTest::newRow("refrigerated") << 13 << u"refrigerated"_s << u"\u2744\uFE0F"_s;
    QTest::newRow("frozen") << 14 << u"frozen"_s << u"\U0001F9CA"_s;
    QTest::newRow("fresh_produce") << 15 << u"fresh_produce"_s << u"\U0001F96C"_s;
    QTest::newRow("temperature_controlled")
        << 16 << u"temperature_controlled"_s << u"\U0001F321\uFE0F"_s;
    QTest::newRow("bakery") << 17 << u"bakery"_s << u"\U0001F35E"_s;
    QTest::newRow("beverage") << 18 << u"beverage"_s << u"\U0001F964"_s;
    // Not every symbol carries the selector. The row has to match the table code point for code
    // point, even where two spellings look alike on screen.
    QTest::newRow("coffee_tea") << 19 << u"coffee_tea"_s << u"\u2615"_s;
    QTest::newRow("wine_alcohol") << 20 << u"wine_alcohol"_s << u"\U0001F377"_s;
    QTest::newRow("chocolate_confectionery")
        << 21 << u"chocolate_confectionery"_s << u"\U0001F36B"_s;
    QTest::newRow("honey_jam") << 22 << u"honey_jam"_s << u"\U0001F36F"_s;
    QTest::newRow("spices_herbs") << 23 << u"spices_herbs"_s << u"\U0001F336\uFE0F"_s;
    QTest::newRow("nuts_seeds") << 24 << u"nuts_seeds"_s << u"\U0001F95C"_s;
    QTest::newRow("dry_bulk") << 25 << u"dry_bulk"_s << u"\U0001F4E6"_s;
    QTest::newRow("dry_goods") << 26 << u"dry_goods"_s << u"\U0001F4E6"_s;
    QTest::newRow("meal_prep_catering") << 27 << u"meal_prep_catering"_s << u"\U0001F371"_s;
    QTest::newRow("organic_bio") << 28 << u"organic_bio"_s << u"\u267B\uFE0F"_s;
    QTest::newRow("kosher_halal") << 29 << u"kosher_halal"_s << u"\u2721\uFE0F"_s;
    QTest::newRow("pharma_healthcare") << 30 << u"pharma_healthcare"_s << u"\u2695\uFE0F"_s;
    QTest::newRow("pet_food") << 31 << u"pet_food"_s << u"\U0001F43E"_s;
    QTest::newRow("specialty") << 32 << u"specialty"_s << u"\u2B50"_s;
    QTest::newRow("box_truck") << 33 << u"box_truck"_s << u"\U0001F69A"_s;
    QTest::newRow("panel_van") << 34 << u"panel_van"_s << u"\U0001F690"_s;
    QTest::newRow("curtain_sider") << 35 << u"curtain_sider"_s << u"\U0001F9F5"_s;
    QTest::newRow("flatbed") << 36 << u"flatbed"_s << u"\U0001F6FB"_s;
    QTest::newRow("drop_deck") << 37 << u"drop_deck"_s << u"\u2B07\uFE0F"_s;
    QTest::newRow("low_loader") << 38 << u"low_loader"_s << u"\U0001F3D7\uFE0F"_s;
    QTest::newRow("container_chassis") << 39 << u"container_chassis"_s << u"\U0001F4E6"_s;
    QTest::newRow("swap_body") << 40 << u"swap_body"_s << u"\U0001F501"_s;
    QTest::newRow("mega_trailer") << 41 << u"mega_trailer"_s << u"\U0001F4D0"_s;
    QTest::newRow("car_carrier") << 42 << u"car_carrier"_s << u"\U0001F697"_s;
    QTest::newRow("livestock") << 43 << u"livestock"_s << u"\U0001F404"_s;
    QTest::newRow("moving_floor") << 44 << u"moving_floor"_s << u"\u2194\uFE0F"_s;
    QTest::newRow("side_loader") << 45 << u"side_loader"_s << u"\u2195\uFE0F"_s;
    QTest::newRow("crane_truck") << 46 << u"crane_truck"_s << u"\U0001F3D7\uFE0F"_s;
    QTest::newRow("silo_trailer") << 47 << u"silo_trailer"_s << u"\U0001F3ED"_s;
    QTest::newRow("cement_silo") << 48 << u"cement_silo"_s << u"\U0001F9F1"_s;
    QTest::newRow("powder_tanker") << 49 << u"powder_tanker"_s << u"\U0001F32B\uFE0F"_s;
    QTest::newRow("bitumen_tanker") << 50 << u"bitumen_tanker"_s << u"\U0001F6E3\uFE0F"_s;
    QTest::newRow("food_tanker") << 51 << u"food_tanker"_s << u"\U0001F963"_s;
    QTest::newRow("adr_general") << 52 << u"adr_general"_s << u"\u2623\uFE0F"_s;
    QTest::newRow("adr_tanker") << 53 << u"adr_tanker"_s << u"\U0001F6E2\uFE0F"_s;
    QTest::newRow("fuel_tanker") << 54 << u"fuel_tanker"_s << u"\u26FD"_s;
    QTest::newRow("chemical_tanker") << 55 << u"chemical_tanker"_s << u"\U0001F9EA"_s;
    QTest::newRow("gas_tanker") << 56 << u"gas_tanker"_s << u"\U0001F525"_s;
    QTest::newRow("explosives_transport") << 57 << u"explosives_transport"_s << u"\U0001F4A5"_s;
    QTest::newRow("flammable_liquids") << 58 << u"flammable_liquids"_s << u"\U0001F9EF"_s;
    QTest::newRow("corrosive_materials") << 59 << u"corrosive_materials"_s << u"\u2697\uFE0F"_s;
    QTest::newRow("hazardous_waste") << 60 << u"hazardous_waste"_s << u"\U0001F5D1\uFE0F"_s;
  }
  // Order and icons are what the pickers show; the selector U+FE0F must survive in the text.
  void entries() {
    QFETCH(int, index);
    QFETCH(QString, id);
    QFETCH(QString, icon);
    // The id is compared first, and QCOMPARE leaves the slot on failure, so a shifted table is
    // reported as a wrong id and not as a puzzling icon mismatch.
    QCOMPARE(kWagonTypeOptions.at(index).id, id);
    QCOMPARE(kWagonTypeOptions.at(index).icon, icon);
  }

  // Rules for the table as a whole, which the row-by-row comparison does not state. They also
  // apply to entries that have no row in entries_data yet.
  void idsAreUniqueWellFormedAndLabelled() {
    // Accepts lower-case words joined by single underscores: "box_truck" passes, while
    // "box__truck", "reefer_", "Box_truck" and ids with digits do not.
    static const QRegularExpression wellFormed(u"^[a-z]+(_[a-z]+)*$"_s);
    QSet<QString> ids;
    QSet<QString> labelKeys;
    for (const auto& option : kWagonTypeOptions) {
      const QString id = option.id.toString();
      // A loop has no row name to show in the report, so the id is passed as the message to tell
      // which entry failed.
      QVERIFY2(wellFormed.match(id).hasMatch(), qPrintable(id));
      QVERIFY2(!ids.contains(id), qPrintable(id));
      ids.insert(id);
      // The count of distinct keys below would miss a single empty key, since the empty text
      // counts as one distinct value.
      QVERIFY2(!option.labelKey.isEmpty(), qPrintable(id));
      labelKeys.insert(option.labelKey.toString());
    }
    // QCOMPARE needs the same type on both sides, and QSet::size() returns qsizetype, hence the
    // cast.
    QCOMPARE(ids.size(), qsizetype(kWagonTypeCount));
    // Distinct types must not share a label, or two picker rows would read the same.
    QCOMPARE(labelKeys.size(), qsizetype(kWagonTypeCount));
  }

  // These rules differ from wagonLabelFromType: capitals in the id are kept, underscores at the
  // ends vanish, and a blank id gets a default text.
  void englishLabel_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    // Without an id the answer is "Refrigerated", not an empty text. The entry's translated name
    // is the longer "Refrigerated Truck".
    QTest::newRow("empty reads refrigerated") << QString() << u"Refrigerated"_s;
    QTest::newRow("blank reads refrigerated") << u" \t "_s << u"Refrigerated"_s;
    QTest::newRow("two words") << u"curtain_sider"_s << u"Curtain Sider"_s;
    QTest::newRow("trimmed") << u"  dry_bulk\n"_s << u"Dry Bulk"_s;
    // Just the first letter of a word is raised and nothing is lowered, so "ADR" survives.
    // wagonLabelFromType lower-cases first and turns "MY_Custom" into "My Custom".
    QTest::newRow("case kept after first letter") << u"ADR_tanker"_s << u"ADR Tanker"_s;
    QTest::newRow("not lower-cased") << u"Temperature_CONTROLLED"_s << u"Temperature CONTROLLED"_s;
    QTest::newRow("unknown id") << u"tanker"_s << u"Tanker"_s;
    // Inner underscores become spaces one for one, so a doubled one leaves two spaces. Only the
    // ends are tidied.
    QTest::newRow("doubled underscore") << u"box__truck"_s << u"Box  Truck"_s;
    // The space made from the last underscore is trimmed away here, while wagonLabelFromType keeps
    // it and returns "Reefer " for the same id.
    QTest::newRow("trailing underscore") << u"reefer_"_s << u"Reefer"_s;
    QTest::newRow("leading underscores") << u"__reefer"_s << u"Reefer"_s;
    // Nothing readable is left once the underscores are gone, so the id comes back as it is. It
    // does not count as blank and does not read "Refrigerated".
    QTest::newRow("only underscores") << u"___"_s << u"___"_s;
    QTest::newRow("spaces inside") << u"low loader"_s << u"Low Loader"_s;
  }
  void englishLabel() {
    QFETCH(QString, id);
    QFETCH(QString, label);
    QCOMPARE(WagonTypesCatalog::englishLabel(id), label);
  }

  // A null pointer is a valid argument to localized(): it still yields a record for every entry,
  // with texts derived from the id.
  void localizedWithoutLocalizations() {
    const WagonTypeRecords records = WagonTypesCatalog::localized(nullptr);
    for (std::size_t i = 0; i < kWagonTypeCount; ++i) {
      QCOMPARE(records[i].id, kWagonTypeOptions[i].id);
      QCOMPARE(records[i].icon, kWagonTypeOptions[i].icon);
      // The description has no readable form to fall back on and is the bare id, underscores
      // included.
      QCOMPARE(records[i].description, records[i].id);
    }
    // Legacy types too fall back to the readable id when there is nothing to translate with.
    QCOMPARE(records[0].name, u"Grain Tipper"_s);
    QCOMPARE(records[1].name, u"Grain Tanker"_s);
    QCOMPARE(records[2].name, u"Oil"_s);
    // The name is built from the id alone, so it lacks the "&" that wagonLabelFromType shows for
    // this entry.
    QCOMPARE(records[9].name, u"Charcuterie Delicatessen"_s);
    QCOMPARE(records[60].name, u"Hazardous Waste"_s);
  }

  // The first seven rows are the same ids as kLegacyIds. When an entry gains texts of its own,
  // both places have to change.
  void localizedLegacyTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("grain_tipper") << u"grain_tipper"_s << u"Grain Hopper"_s
                                  << u"For rice, wheat, corn and other dry grains"_s;
    QTest::newRow("oil") << u"oil"_s << u"Oil Tanker"_s
                         << u"For vegetable oil, olive oil and liquid oils"_s;
    QTest::newRow("liquid_food") << u"liquid_food"_s << u"Liquid Food Tanker"_s
                                 << u"For milk, juice, wine and other liquid foods"_s;
    QTest::newRow("dry_bulk") << u"dry_bulk"_s << u"Dry Bulk Carrier"_s
                              << u"For flour, sugar, coffee beans, dried goods"_s;
    QTest::newRow("refrigerated") << u"refrigerated"_s << u"Refrigerated Truck"_s
                                  << u"For frozen goods, fresh produce, dairy products"_s;
    QTest::newRow("meat") << u"meat"_s << u"Meat Transport"_s
                          << u"For fresh meat, sausages, poultry, seafood"_s;
    QTest::newRow("specialty") << u"specialty"_s << u"Specialty Food Transport"_s
                               << u"For honey, jams, spices, delicate items"_s;
    // The others have no texts of their own: readable id and the bare id.
    QTest::newRow("grain_tanker") << u"grain_tanker"_s << u"Grain Tanker"_s << u"grain_tanker"_s;
    QTest::newRow("vegetable_oil")
        << u"vegetable_oil"_s << u"Vegetable Oil"_s << u"vegetable_oil"_s;
    // The id is lower case and just its first letters are raised, giving "Adr Tanker".
    // wagonLabelFromType returns the stored "ADR tanker" for the same id, so the two sources are
    // not interchangeable.
    QTest::newRow("adr_tanker") << u"adr_tanker"_s << u"Adr Tanker"_s << u"adr_tanker"_s;
  }
  void localizedLegacyTexts() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const AppLocalizations& english = AppLocalizations::english();
    const WagonTypeRecords records = WagonTypesCatalog::localized(&english);
    // The record is found by id and not by position, so these rows stay valid when the table is
    // reordered. The null check must come before the fields are read.
    const auto* record = findRecord(records, id);
    QVERIFY(record != nullptr);
    QCOMPARE(record->name, name);
    QCOMPARE(record->description, description);
  }

  // Only the legacy entries have texts of their own to translate; every other entry reads the
  // same in any language, and ids, icons and order never depend on the language.
  void localizedFollowsLanguage() {
    const AppLocalizations& english = AppLocalizations::english();
    const AppLocalizations german(Locale(u"de"_s, u"DE"_s));
    const WagonTypeRecords inEnglish = WagonTypesCatalog::localized(&english);
    const WagonTypeRecords inGerman = WagonTypesCatalog::localized(&german);
    for (std::size_t i = 0; i < kWagonTypeCount; ++i) {
      // Comparing the two arrays position by position checks the order along with the ids.
      QCOMPARE(inGerman[i].id, inEnglish[i].id);
      QCOMPARE(inGerman[i].icon, inEnglish[i].icon);
      // Legacy names and descriptions may differ between the languages, so they are skipped, but
      // only after their id and icon have been compared.
      if (kLegacyIds.contains(inGerman[i].id)) continue;
      QCOMPARE(inGerman[i].name, inEnglish[i].name);
      QCOMPARE(inGerman[i].description, inEnglish[i].description);
    }
    // One legacy entry stands for the group. Its expected texts come from the keys themselves,
    // with the description under the name's key plus "Desc".
    const auto* refrigerated = findRecord(inGerman, u"refrigerated"_s);
    QCOMPARE(refrigerated->name, german.tr(u"refrigeratedTruck"_s));
    QCOMPARE(refrigerated->description, german.tr(u"refrigeratedTruckDesc"_s));
  }

 private:
  // Entries whose name and description are translated. An id listed here by mistake silently drops
  // out of the language comparison, while a missing one makes that comparison fail once its German
  // text differs.
  inline static const QSet<QString> kLegacyIds = {
      u"grain_tipper"_s, u"oil"_s,  u"liquid_food"_s, u"dry_bulk"_s,
      u"refrigerated"_s, u"meat"_s, u"specialty"_s};

  // Returns the first record with this id, or nullptr. The pointer leads into the caller's
  // records, so they must be kept in a variable: passing the result of localized() directly would
  // leave it dangling after the statement.
  static const tellumo::app::WagonTypeRecord* findRecord(const WagonTypeRecords& records,
                                                         const QString& id) {
    for (const auto& record : records) {
      if (record.id == id) return &record;
    }
    return nullptr;
  }
};

// As the class is defined in this .cpp, the generated .moc code must be included after it, where
// the full definition is visible.
TELLUMO_TEST_GUILESS_MAIN(TestWagonTypes)
#include "test_wagon_types.moc"
