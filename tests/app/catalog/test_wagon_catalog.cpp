/*
 * Checks how a free-form wagon type id becomes a class id, a capitalised text and a display label.
 * Three table-driven slots feed rows of input and expected output to normalizeWagonTypeId,
 * capitalizeWagonWords and wagonLabelFromType, and a last slot repeats a few label lookups in
 * German. The tables build on one another: the label rows show the trimming and lower-casing of
 * the normalize rows and the word rules of the capitalize rows. No state is carried between slots,
 * so they can run in any order or alone.
 */
#include "support/test_main.h"
#include <QTest>

#include "shared/services/app_localizations.h"
#include "utils/wagon_catalog.h"

using namespace Qt::StringLiterals;
using tellumo::app::AppLocalizations;
using tellumo::app::capitalizeWagonWords;
using tellumo::app::Locale;
using tellumo::app::normalizeWagonTypeId;
using tellumo::app::wagonLabelFromType;

// Qt Test finds the private slots through the meta-object and pairs a test with its table by name:
// normalize runs once for each row of normalize_data. Renaming one of a pair alone leaves the test
// without its columns, and QFETCH then aborts.
class TestWagonCatalog final : public QObject {
  Q_OBJECT

 private slots:
  // Many detailed ids fold into a few classes. A class on the right also appears on the left
  // mapped to itself, as oil to oil, so normalizing a class id again does not change it.
  void normalize_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("grain_tipper") << u"grain_tipper"_s << u"grain"_s;
    QTest::newRow("grain_tanker") << u"grain_tanker"_s << u"grain"_s;
    QTest::newRow("oil") << u"oil"_s << u"oil"_s;
    QTest::newRow("vegetable_oil") << u"vegetable_oil"_s << u"oil"_s;
    QTest::newRow("liquid_food") << u"liquid_food"_s << u"liquid_food"_s;
    QTest::newRow("milk_tanker") << u"milk_tanker"_s << u"liquid_food"_s;
    QTest::newRow("dairy_transport") << u"dairy_transport"_s << u"liquid_food"_s;
    QTest::newRow("meat") << u"meat"_s << u"meat"_s;
    QTest::newRow("poultry_transport") << u"poultry_transport"_s << u"meat"_s;
    QTest::newRow("charcuterie_delicatessen") << u"charcuterie_delicatessen"_s << u"meat"_s;
    // Fish goes to temperature_controlled although poultry and charcuterie go to meat, so the
    // class cannot be inferred from the neighbouring rows.
    QTest::newRow("fish_seafood") << u"fish_seafood"_s << u"temperature_controlled"_s;
    QTest::newRow("cheese_transport") << u"cheese_transport"_s << u"temperature_controlled"_s;
    QTest::newRow("eggs_transport") << u"eggs_transport"_s << u"temperature_controlled"_s;
    QTest::newRow("refrigerated") << u"refrigerated"_s << u"refrigerated"_s;
    QTest::newRow("frozen") << u"frozen"_s << u"frozen"_s;
    QTest::newRow("fresh_produce") << u"fresh_produce"_s << u"fresh_produce"_s;
    QTest::newRow("temperature_controlled")
        << u"temperature_controlled"_s << u"temperature_controlled"_s;
    QTest::newRow("bakery") << u"bakery"_s << u"bakery"_s;
    QTest::newRow("beverage") << u"beverage"_s << u"beverage"_s;
    // Another split among similar goods: coffee, wine, honey and nuts are dry_bulk, while
    // chocolate and spices are specialty.
    QTest::newRow("coffee_tea") << u"coffee_tea"_s << u"dry_bulk"_s;
    QTest::newRow("wine_alcohol") << u"wine_alcohol"_s << u"dry_bulk"_s;
    QTest::newRow("chocolate_confectionery") << u"chocolate_confectionery"_s << u"specialty"_s;
    QTest::newRow("honey_jam") << u"honey_jam"_s << u"dry_bulk"_s;
    QTest::newRow("spices_herbs") << u"spices_herbs"_s << u"specialty"_s;
    QTest::newRow("nuts_seeds") << u"nuts_seeds"_s << u"dry_bulk"_s;
    QTest::newRow("dry_bulk") << u"dry_bulk"_s << u"dry_bulk"_s;
    QTest::newRow("dry_goods") << u"dry_goods"_s << u"dry_goods"_s;
    QTest::newRow("meal_prep_catering") << u"meal_prep_catering"_s << u"specialty"_s;
    QTest::newRow("organic_bio") << u"organic_bio"_s << u"specialty"_s;
    QTest::newRow("kosher_halal") << u"kosher_halal"_s << u"specialty"_s;
    QTest::newRow("pharma_healthcare") << u"pharma_healthcare"_s << u"temperature_controlled"_s;
    QTest::newRow("pet_food") << u"pet_food"_s << u"dry_goods"_s;
    QTest::newRow("specialty") << u"specialty"_s << u"specialty"_s;
    // The vehicle bodies from here to crane_truck all fall into dry_goods, livestock included.
    QTest::newRow("box_truck") << u"box_truck"_s << u"dry_goods"_s;
    QTest::newRow("panel_van") << u"panel_van"_s << u"dry_goods"_s;
    QTest::newRow("curtain_sider") << u"curtain_sider"_s << u"dry_goods"_s;
    QTest::newRow("flatbed") << u"flatbed"_s << u"dry_goods"_s;
    QTest::newRow("drop_deck") << u"drop_deck"_s << u"dry_goods"_s;
    QTest::newRow("low_loader") << u"low_loader"_s << u"dry_goods"_s;
    QTest::newRow("container_chassis") << u"container_chassis"_s << u"dry_goods"_s;
    QTest::newRow("swap_body") << u"swap_body"_s << u"dry_goods"_s;
    QTest::newRow("mega_trailer") << u"mega_trailer"_s << u"dry_goods"_s;
    QTest::newRow("car_carrier") << u"car_carrier"_s << u"dry_goods"_s;
    QTest::newRow("livestock") << u"livestock"_s << u"dry_goods"_s;
    QTest::newRow("moving_floor") << u"moving_floor"_s << u"dry_goods"_s;
    QTest::newRow("side_loader") << u"side_loader"_s << u"dry_goods"_s;
    QTest::newRow("crane_truck") << u"crane_truck"_s << u"dry_goods"_s;
    // The ending of an id does not decide its class: powder_tanker is dry_bulk, bitumen_tanker is
    // oil, food_tanker is liquid_food and grain_tanker is grain.
    QTest::newRow("silo_trailer") << u"silo_trailer"_s << u"dry_bulk"_s;
    QTest::newRow("cement_silo") << u"cement_silo"_s << u"dry_bulk"_s;
    QTest::newRow("powder_tanker") << u"powder_tanker"_s << u"dry_bulk"_s;
    QTest::newRow("bitumen_tanker") << u"bitumen_tanker"_s << u"oil"_s;
    QTest::newRow("food_tanker") << u"food_tanker"_s << u"liquid_food"_s;
    // From here to hazardous_waste the class is specialty. This covers fuel_tanker too, which must
    // not land in oil with bitumen_tanker.
    QTest::newRow("adr_general") << u"adr_general"_s << u"specialty"_s;
    QTest::newRow("adr_tanker") << u"adr_tanker"_s << u"specialty"_s;
    QTest::newRow("fuel_tanker") << u"fuel_tanker"_s << u"specialty"_s;
    QTest::newRow("chemical_tanker") << u"chemical_tanker"_s << u"specialty"_s;
    QTest::newRow("gas_tanker") << u"gas_tanker"_s << u"specialty"_s;
    QTest::newRow("explosives_transport") << u"explosives_transport"_s << u"specialty"_s;
    QTest::newRow("flammable_liquids") << u"flammable_liquids"_s << u"specialty"_s;
    QTest::newRow("corrosive_materials") << u"corrosive_materials"_s << u"specialty"_s;
    QTest::newRow("hazardous_waste") << u"hazardous_waste"_s << u"specialty"_s;
    // food_safe and cold_chain are not among the entries listed in test_wagon_types.cpp, yet they
    // must still resolve to a class.
    QTest::newRow("older food_safe") << u"food_safe"_s << u"refrigerated"_s;
    QTest::newRow("older cold_chain") << u"cold_chain"_s << u"refrigerated"_s;
    // grain is a class without being an entry id itself; the entries behind it are grain_tipper
    // and grain_tanker.
    QTest::newRow("class grain") << u"grain"_s << u"grain"_s;
    // Trimming and lower-casing come before the lookup: "  Panel_Van " becomes "panel_van", which
    // is then found as dry_goods.
    QTest::newRow("cased and padded") << u"  Panel_Van "_s << u"dry_goods"_s;
    QTest::newRow("upper case older id") << u"COLD_CHAIN\t"_s << u"refrigerated"_s;
    // An unknown id is passed through after clean-up instead of being replaced by a default, so
    // callers must be ready for results outside the known classes.
    QTest::newRow("unknown id lower-cased") << u" Tanker "_s << u"tanker"_s;
    QTest::newRow("empty") << QString() << QString();
    // Whitespace trims down to nothing. QCOMPARE treats a null and an empty QString as equal, so
    // this row does not fix which of the two comes back.
    QTest::newRow("spaces only") << u"   "_s << QString();
    // Underscores are neither collapsed nor stripped, so a malformed id stays distinct from the
    // real one: box__truck is not box_truck and does not become dry_goods.
    QTest::newRow("doubled underscore") << u"Box__Truck"_s << u"box__truck"_s;
    QTest::newRow("trailing underscore") << u"reefer_"_s << u"reefer_"_s;
    QTest::newRow("dash is not an underscore") << u"panel-van"_s << u"panel-van"_s;
  }
  // QFETCH looks columns up by variable name and type, so id and normalized must match the
  // addColumn calls exactly.
  void normalize() {
    QFETCH(QString, id);
    QFETCH(QString, normalized);
    QCOMPARE(normalizeWagonTypeId(id), normalized);
  }

  // The rule in these rows is to raise the first character of a space-separated word and leave the
  // rest, including the spacing, as it was.
  void capitalize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("capitalized");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("words") << u"walking floor"_s << u"Walking Floor"_s;
    // Letters after the first are not lowered: "tANKER" gives "TANKER", not "Tanker". Callers who
    // want "Tanker" must lower-case the text beforehand.
    QTest::newRow("rest kept") << u"aDR tANKER"_s << u"ADR TANKER"_s;
    // Two spaces enclose an empty word. It has no first character to raise, and both spaces must
    // come out again.
    QTest::newRow("doubled space") << u"box  truck"_s << u"Box  Truck"_s;
    QTest::newRow("trailing space") << u"reefer "_s << u"Reefer "_s;
    QTest::newRow("leading space") << u" reefer"_s << u" Reefer"_s;
    QTest::newRow("only spaces") << u"  "_s << u"  "_s;
    // The accented first letter needs Unicode case mapping; an ASCII-only conversion would leave
    // "école" unchanged.
    QTest::newRow("accented") << u"école van"_s << u"École Van"_s;
    // A digit has no upper case, and the search does not move on to the next letter: "4x4" keeps
    // its small x.
    QTest::newRow("digit first") << u"4x4 pickup"_s << u"4x4 Pickup"_s;
    // Deseret small letter long I: a surrogate pair whose upper case is another pair.
    QTest::newRow("outside basic plane") << u"\U00010428x y"_s << u"\U00010400x Y"_s;
    // Half a surrogate pair at the end of the text has no partner to combine with. It must come
    // back unchanged, without a read past the end.
    QTest::newRow("lone high surrogate") << u"\xD801"_s << u"\xD801"_s;
  }
  void capitalize() {
    QFETCH(QString, text);
    QFETCH(QString, capitalized);
    QCOMPARE(capitalizeWagonWords(text), capitalized);
  }

  // The labels come in two styles: ids that are also classes read in title case ("Oil Tanker"),
  // other entries mostly in sentence case ("Milk tanker"). The comparison is exact, so case
  // matters.
  void englishLabels_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::newRow("grain_tipper") << u"grain_tipper"_s << u"Grain Hopper"_s;
    QTest::newRow("grain_tanker") << u"grain_tanker"_s << u"Grain tanker"_s;
    QTest::newRow("oil") << u"oil"_s << u"Oil Tanker"_s;
    // An entry's own label wins over that of its class. vegetable_oil normalizes to oil, but going
    // through the class first would give "Oil Tanker" here.
    QTest::newRow("vegetable_oil") << u"vegetable_oil"_s << u"Vegetable oil tanker"_s;
    QTest::newRow("liquid_food") << u"liquid_food"_s << u"Liquid Food Tanker"_s;
    QTest::newRow("milk_tanker") << u"milk_tanker"_s << u"Milk tanker"_s;
    QTest::newRow("dairy_transport") << u"dairy_transport"_s << u"Dairy transport"_s;
    QTest::newRow("meat") << u"meat"_s << u"Meat Transport"_s;
    QTest::newRow("poultry_transport") << u"poultry_transport"_s << u"Poultry transport"_s;
    QTest::newRow("charcuterie_delicatessen")
        << u"charcuterie_delicatessen"_s << u"Charcuterie & delicatessen"_s;
    QTest::newRow("fish_seafood") << u"fish_seafood"_s << u"Fish & seafood"_s;
    QTest::newRow("cheese_transport") << u"cheese_transport"_s << u"Cheese transport"_s;
    QTest::newRow("eggs_transport") << u"eggs_transport"_s << u"Eggs transport"_s;
    QTest::newRow("refrigerated") << u"refrigerated"_s << u"Refrigerated Truck"_s;
    QTest::newRow("frozen") << u"frozen"_s << u"Frozen Transport"_s;
    QTest::newRow("fresh_produce") << u"fresh_produce"_s << u"Fresh Produce Van"_s;
    QTest::newRow("temperature_controlled")
        << u"temperature_controlled"_s << u"Temperature Controlled"_s;
    QTest::newRow("bakery") << u"bakery"_s << u"Bakery Truck"_s;
    QTest::newRow("beverage") << u"beverage"_s << u"Beverage Carrier"_s;
    QTest::newRow("coffee_tea") << u"coffee_tea"_s << u"Coffee & tea transport"_s;
    QTest::newRow("wine_alcohol") << u"wine_alcohol"_s << u"Wine & alcohol transport"_s;
    QTest::newRow("chocolate_confectionery")
        << u"chocolate_confectionery"_s << u"Chocolate & confectionery"_s;
    QTest::newRow("honey_jam") << u"honey_jam"_s << u"Honey & jam transport"_s;
    QTest::newRow("spices_herbs") << u"spices_herbs"_s << u"Spices & herbs"_s;
    QTest::newRow("nuts_seeds") << u"nuts_seeds"_s << u"Nuts & seeds"_s;
    QTest::newRow("dry_bulk") << u"dry_bulk"_s << u"Dry Bulk Carrier"_s;
    QTest::newRow("dry_goods") << u"dry_goods"_s << u"Dry Goods Van"_s;
    QTest::newRow("meal_prep_catering") << u"meal_prep_catering"_s << u"Meal prep & catering"_s;
    QTest::newRow("organic_bio") << u"organic_bio"_s << u"Organic & bio products"_s;
    QTest::newRow("kosher_halal") << u"kosher_halal"_s << u"Kosher & halal transport"_s;
    QTest::newRow("pharma_healthcare") << u"pharma_healthcare"_s << u"Pharma & healthcare"_s;
    QTest::newRow("pet_food") << u"pet_food"_s << u"Pet food transport"_s;
    QTest::newRow("specialty") << u"specialty"_s << u"Specialty Food Transport"_s;
    QTest::newRow("box_truck") << u"box_truck"_s << u"Box truck"_s;
    QTest::newRow("panel_van") << u"panel_van"_s << u"Panel van"_s;
    QTest::newRow("curtain_sider") << u"curtain_sider"_s << u"Curtain sider"_s;
    QTest::newRow("flatbed") << u"flatbed"_s << u"Flatbed trailer"_s;
    QTest::newRow("drop_deck") << u"drop_deck"_s << u"Drop deck / low deck"_s;
    QTest::newRow("low_loader") << u"low_loader"_s << u"Low loader"_s;
    QTest::newRow("container_chassis") << u"container_chassis"_s << u"Container chassis"_s;
    QTest::newRow("swap_body") << u"swap_body"_s << u"Swap body truck"_s;
    QTest::newRow("mega_trailer") << u"mega_trailer"_s << u"Mega trailer"_s;
    QTest::newRow("car_carrier") << u"car_carrier"_s << u"Car carrier"_s;
    QTest::newRow("livestock") << u"livestock"_s << u"Livestock transporter"_s;
    // Labels are separate texts and not respelled ids: moving_floor reads "Walking floor trailer",
    // just as grain_tipper reads "Grain Hopper".
    QTest::newRow("moving_floor") << u"moving_floor"_s << u"Walking floor trailer"_s;
    QTest::newRow("side_loader") << u"side_loader"_s << u"Side loader"_s;
    QTest::newRow("crane_truck") << u"crane_truck"_s << u"Crane truck"_s;
    QTest::newRow("silo_trailer") << u"silo_trailer"_s << u"Silo trailer"_s;
    QTest::newRow("cement_silo") << u"cement_silo"_s << u"Cement silo tanker"_s;
    QTest::newRow("powder_tanker") << u"powder_tanker"_s << u"Powder tanker"_s;
    QTest::newRow("bitumen_tanker") << u"bitumen_tanker"_s << u"Bitumen tanker"_s;
    QTest::newRow("food_tanker") << u"food_tanker"_s << u"Food-grade tanker"_s;
    // ADR keeps its capitals because the label is a stored text. Building it from the id would
    // give "Adr General".
    QTest::newRow("adr_general") << u"adr_general"_s << u"ADR general cargo"_s;
    QTest::newRow("adr_tanker") << u"adr_tanker"_s << u"ADR tanker"_s;
    QTest::newRow("fuel_tanker") << u"fuel_tanker"_s << u"Fuel tanker"_s;
    QTest::newRow("chemical_tanker") << u"chemical_tanker"_s << u"Chemical tanker"_s;
    QTest::newRow("gas_tanker") << u"gas_tanker"_s << u"Gas tanker"_s;
    QTest::newRow("explosives_transport")
        << u"explosives_transport"_s << u"Explosives transport (ADR Class 1)"_s;
    QTest::newRow("flammable_liquids")
        << u"flammable_liquids"_s << u"Flammable liquids (ADR Class 3)"_s;
    QTest::newRow("corrosive_materials")
        << u"corrosive_materials"_s << u"Corrosive materials (ADR Class 8)"_s;
    QTest::newRow("hazardous_waste") << u"hazardous_waste"_s << u"Hazardous waste transport"_s;
    // The id is cleaned up before the entry lookup as well, so this finds fuel_tanker's own label
    // and not the one for its class, specialty.
    QTest::newRow("padded and cased") << u"  Fuel_Tanker "_s << u"Fuel tanker"_s;
    // With no entry called grain, the label comes from the class and equals that of grain_tipper.
    QTest::newRow("class grain") << u"grain"_s << u"Grain Hopper"_s;
    QTest::newRow("older food_safe") << u"food_safe"_s << u"Refrigerated Truck"_s;
    // Takes the longest path: "Cold_Chain" is lower-cased to cold_chain, mapped to the class
    // refrigerated, and labelled from there.
    QTest::newRow("older cold_chain") << u"Cold_Chain"_s << u"Refrigerated Truck"_s;
    QTest::newRow("empty") << QString() << QString();
    // A blank id gives an empty label here, whereas WagonTypesCatalog::englishLabel answers
    // "Refrigerated" for one.
    QTest::newRow("blank") << u" \n "_s << QString();
    // Without an entry or a class the id itself is made readable: my_custom_box becomes "my custom
    // box", then "My Custom Box".
    QTest::newRow("unknown id") << u"my_custom_box"_s << u"My Custom Box"_s;
    // Lower-casing happens before capitalising, so "MY" turns into "My". Capitalising alone would
    // have left it as "MY".
    QTest::newRow("unknown id lower-cased first") << u"MY_Custom"_s << u"My Custom"_s;
    QTest::newRow("doubled underscore") << u"box__truck"_s << u"Box  Truck"_s;
    // Trimming is done on the id, before underscores turn into spaces, so the space made from the
    // last underscore stays in the label.
    QTest::newRow("trailing underscore") << u"reefer_"_s << u"Reefer "_s;
    QTest::newRow("leading underscore") << u"_reefer"_s << u" Reefer"_s;
    // A lone underscore is not blank, so it takes the unknown-id path and ends as one space
    // instead of an empty label.
    QTest::newRow("only underscore") << u"_"_s << u" "_s;
  }
  void englishLabels() {
    QFETCH(QString, id);
    QFETCH(QString, label);
    const AppLocalizations& english = AppLocalizations::english();
    QCOMPARE(wagonLabelFromType(id, english), label);
  }

  // Both the catalogue and the class path translate; a readable id is the same in any language.
  void labelsFollowLanguage() {
    const AppLocalizations german(Locale(u"de"_s));
    const QString refrigerated = wagonLabelFromType(u"refrigerated"_s, german);
    // Comparing with the translated key, not with a German literal, lets the wording change
    // without breaking the test.
    QCOMPARE(refrigerated, german.tr(u"refrigeratedTruck"_s));
    // food_safe has no entry, so an equal text shows that the class path also uses the given
    // localizations.
    QCOMPARE(wagonLabelFromType(u"food_safe"_s, german), refrigerated);
    QCOMPARE(wagonLabelFromType(u"grain"_s, german), wagonLabelFromType(u"grain_tipper"_s, german));
    QCOMPARE(wagonLabelFromType(u"my_custom_box"_s, german), u"My Custom Box"_s);
  }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated meta-object code has to be
// included after it. Without the .moc include the test does not link.
TELLUMO_TEST_GUILESS_MAIN(TestWagonCatalog)
#include "test_wagon_catalog.moc"
