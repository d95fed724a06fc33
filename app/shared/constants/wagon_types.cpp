/*
 * Holds the fixed table of wagon types and turns it into records with display texts. localized()
 * walks the table in order and resolves a name and a description for each id. Both try the fixed
 * keys of the legacy ids first, then a key built from a prefix and the id, and finally a text
 * derived from the id itself. englishLabel() skips the translations and the table and only
 * reformats the id it is given. Nothing here changes after start-up; the table is
 * constant-initialised, so other static initialisers can read it.
 */
#include "shared/constants/wagon_types.h"

#include "shared/services/app_localizations.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app {

// Icons are written as code points so that the emoji variation selectors cannot get lost in an
// editor; the selector decides whether the symbol is drawn as an emoji.
constinit const std::array<WagonTypeOption, kWagonTypeCount> kWagonTypeOptions{{
    {u"grain_tipper", u"\U0001F33E", u"grainHopper"},
    {u"grain_tanker", u"\U0001F69B", u"grainTanker"},
    {u"oil", u"\U0001F6E2\uFE0F", u"oilTanker"},
    {u"vegetable_oil", u"\U0001F33B", u"vegetableOilTanker"},
    {u"liquid_food", u"\U0001F95B", u"liquidFoodTanker"},
    {u"milk_tanker", u"\U0001F95B", u"milkTanker"},
    {u"dairy_transport", u"\U0001F9C8", u"dairyTransport"},
    {u"meat", u"\U0001F969", u"meatTransport"},
    {u"poultry_transport", u"\U0001F414", u"poultryTransport"},
    {u"charcuterie_delicatessen", u"\U0001F953", u"charcuterieDelicatessen"},
    {u"fish_seafood", u"\U0001F41F", u"fishSeafood"},
    {u"cheese_transport", u"\U0001F9C0", u"cheeseTransport"},
    {u"eggs_transport", u"\U0001F95A", u"eggsTransport"},
    {u"refrigerated", u"\u2744\uFE0F", u"refrigeratedTruck"},
    {u"frozen", u"\U0001F9CA", u"frozenTransport"},
    {u"fresh_produce", u"\U0001F96C", u"freshProduceVan"},
    {u"temperature_controlled", u"\U0001F321\uFE0F", u"temperatureControlled"},
    {u"bakery", u"\U0001F35E", u"bakeryTruck"},
    {u"beverage", u"\U0001F964", u"beverageCarrier"},
    {u"coffee_tea", u"\u2615", u"coffeeTea"},
    {u"wine_alcohol", u"\U0001F377", u"wineAlcohol"},
    {u"chocolate_confectionery", u"\U0001F36B", u"chocolateConfectionery"},
    {u"honey_jam", u"\U0001F36F", u"honeyJam"},
    {u"spices_herbs", u"\U0001F336\uFE0F", u"spicesHerbs"},
    {u"nuts_seeds", u"\U0001F95C", u"nutsSeeds"},
    {u"dry_bulk", u"\U0001F4E6", u"dryBulkCarrier"},
    {u"dry_goods", u"\U0001F4E6", u"dryGoodsVan"},
    {u"meal_prep_catering", u"\U0001F371", u"mealPrepCatering"},
    {u"organic_bio", u"\u267B\uFE0F", u"organicBio"},
    {u"kosher_halal", u"\u2721\uFE0F", u"kosherHalal"},
    {u"pharma_healthcare", u"\u2695\uFE0F", u"pharmaHealthcare"},
    {u"pet_food", u"\U0001F43E", u"petFood"},
    {u"specialty", u"\u2B50", u"specialtyFoodTransport"},
    {u"box_truck", u"\U0001F69A", u"boxTruck"},
    {u"panel_van", u"\U0001F690", u"panelVan"},
    {u"curtain_sider", u"\U0001F9F5", u"curtainSider"},
    {u"flatbed", u"\U0001F6FB", u"flatbed"},
    {u"drop_deck", u"\u2B07\uFE0F", u"dropDeck"},
    {u"low_loader", u"\U0001F3D7\uFE0F", u"lowLoader"},
    {u"container_chassis", u"\U0001F4E6", u"containerChassis"},
    {u"swap_body", u"\U0001F501", u"swapBody"},
    {u"mega_trailer", u"\U0001F4D0", u"megaTrailer"},
    {u"car_carrier", u"\U0001F697", u"carCarrier"},
    {u"livestock", u"\U0001F404", u"livestock"},
    {u"moving_floor", u"\u2194\uFE0F", u"movingFloor"},
    {u"side_loader", u"\u2195\uFE0F", u"sideLoader"},
    {u"crane_truck", u"\U0001F3D7\uFE0F", u"craneTruck"},
    {u"silo_trailer", u"\U0001F3ED", u"siloTrailer"},
    {u"cement_silo", u"\U0001F9F1", u"cementSilo"},
    {u"powder_tanker", u"\U0001F32B\uFE0F", u"powderTanker"},
    {u"bitumen_tanker", u"\U0001F6E3\uFE0F", u"bitumenTanker"},
    {u"food_tanker", u"\U0001F963", u"foodTanker"},
    {u"adr_general", u"\u2623\uFE0F", u"adrGeneral"},
    {u"adr_tanker", u"\U0001F6E2\uFE0F", u"adrTanker"},
    {u"fuel_tanker", u"\u26FD", u"fuelTanker"},
    {u"chemical_tanker", u"\U0001F9EA", u"chemicalTanker"},
    {u"gas_tanker", u"\U0001F525", u"gasTanker"},
    {u"explosives_transport", u"\U0001F4A5", u"explosivesTransport"},
    {u"flammable_liquids", u"\U0001F9EF", u"flammableLiquids"},
    {u"corrosive_materials", u"\u2697\uFE0F", u"corrosiveMaterials"},
    {u"hazardous_waste", u"\U0001F5D1\uFE0F", u"hazardousWaste"},
}};

namespace {

// Links an id of the main table to its two translation keys. The id must be spelled exactly as in
// that table, otherwise the type silently falls through to the run-time keys. The views point at
// string literals, so they never dangle.
struct LegacyKeys final {
  QStringView id;
  QStringView nameKey;
  QStringView descriptionKey;
};

// The oldest seven types kept name and description texts of their own; the others would read
// per-type keys made at run time.
constexpr std::array<LegacyKeys, 7> kLegacyKeys{{
    {u"grain_tipper", u"grainHopper", u"grainHopperDesc"},
    {u"oil", u"oilTanker", u"oilTankerDesc"},
    {u"liquid_food", u"liquidFoodTanker", u"liquidFoodTankerDesc"},
    {u"dry_bulk", u"dryBulkCarrier", u"dryBulkCarrierDesc"},
    {u"refrigerated", u"refrigeratedTruck", u"refrigeratedTruckDesc"},
    {u"meat", u"meatTransport", u"meatTransportDesc"},
    {u"specialty", u"specialtyFoodTransport", u"specialtyFoodTransportDesc"},
}};

// Exact, case-sensitive match by linear scan. The pointer refers to the constant table and stays
// valid for the whole process; null means the id has no fixed keys.
const LegacyKeys* findLegacy(const QString& id) {
  for (const LegacyKeys& keys : kLegacyKeys) {
    if (keys.id == id) return &keys;
  }
  return nullptr;
}

// tr() answers a key it has no text for with the key itself.
std::optional<QString> runtimeText(const AppLocalizations* l10n, const QString& key) {
  // No localizations and no text both end as an empty optional, so callers need a single value_or
  // for their fallback.
  if (l10n == nullptr) return std::nullopt;
  QString text = l10n->tr(key);
  // A translation identical to its key therefore counts as absent too.
  if (text == key) return std::nullopt;
  return text;
}

}  // namespace

// Builds a new array of owned strings on every call, in the language of `l10n`; the result does
// not follow a later language change.
WagonTypeRecords WagonTypesCatalog::localized(const AppLocalizations* l10n) {
  WagonTypeRecords records;
  // Table and result share kWagonTypeCount, so index i means the same type in both. When adding a
  // row, raise the constant as well: too many rows don't compile, while too few leave entries with
  // empty ids.
  for (std::size_t i = 0; i < kWagonTypeCount; ++i) {
    const WagonTypeOption& option = kWagonTypeOptions[i];
    const QString id = option.id.toString();
    records[i] = {id, _name(l10n, id), _description(l10n, id), option.icon.toString()};
  }
  return records;
}

// The id isn't looked up, so one outside the catalogue gets a label as well. "  " is trimmed to
// nothing and labelled as "refrigerated".
QString WagonTypesCatalog::englishLabel(const QString& id) {
  const QString trimmed = id.trimmed();
  return _humanize(trimmed.isEmpty() ? QStringLiteral("refrigerated") : trimmed);
}

QString WagonTypesCatalog::_name(const AppLocalizations* l10n, const QString& id) {
  if (l10n != nullptr) {
    // A legacy id always returns here, so its "wagon_type_name_" key is never consulted.
    if (auto legacy = _legacyName(*l10n, id)) return *legacy;
  }
  // For "milk_tanker" the key is "wagon_type_name_milk_tanker"; if it has no text, the readable
  // form of the id is used.
  return runtimeText(l10n, QStringLiteral("wagon_type_name_") + id).value_or(_humanize(id));
}

// Same order of lookups as _name, but the last resort is the id unchanged, underscores included.
QString WagonTypesCatalog::_description(const AppLocalizations* l10n, const QString& id) {
  if (l10n != nullptr) {
    if (auto legacy = _legacyDescription(*l10n, id)) return *legacy;
  }
  return runtimeText(l10n, QStringLiteral("wagon_type_desc_") + id).value_or(id);
}

std::optional<QString> WagonTypesCatalog::_legacyName(const AppLocalizations& l10n,
                                                      const QString& id) {
  const LegacyKeys* keys = findLegacy(id);
  if (keys == nullptr) return std::nullopt;
  // The optional tells whether the id is a legacy one, not whether a text exists: the result of
  // tr() is passed on without comparing it with the key.
  return l10n.tr(keys->nameKey.toString());
}

std::optional<QString> WagonTypesCatalog::_legacyDescription(const AppLocalizations& l10n,
                                                             const QString& id) {
  const LegacyKeys* keys = findLegacy(id);
  if (keys == nullptr) return std::nullopt;
  // As in _legacyName, a filled optional only means that the id has fixed keys.
  return l10n.tr(keys->descriptionKey.toString());
}

QString WagonTypesCatalog::_humanize(const QString& id) {
  // replace() edits in place, hence the copy of the constant argument. "box_truck" becomes "box
  // truck" before its words are capitalized.
  const QString spaced = QString(id).replace(u'_', u' ').trimmed();
  // An id made only of underscores or spaces would leave an empty label, so it is returned as it
  // came: "__" stays "__".
  if (spaced.isEmpty()) return id;
  return capitalizeWagonWords(spaced);
}

}  // namespace tellumo::app
