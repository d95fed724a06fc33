/*
 * Maps wagon type ids to label texts and to the broader classes used for matching. Three hash
 * tables, each built on first use and kept for the rest of the process, hold the catalogue's label
 * keys, the class of each specific id and the label keys of the classes. A label is sought under
 * the id itself, then under its class, and is finally made from the words of the id. The tables
 * are keyed by lower-case ids, so input is trimmed and lower-cased before a lookup.
 */
#include "utils/wagon_catalog.h"

#include <QHash>
#include <QStringList>

#include <vector>

#include "shared/constants/wagon_types.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app {

namespace {

QString cleaned(const QString& id) { return id.trimmed().toLower(); }

const QHash<QString, QString>& catalogLabelKeys() {
  static const QHash<QString, QString> keys = [] {
    QHash<QString, QString> byId;
    byId.reserve(kWagonTypeCount);
    for (const WagonTypeOption& option : kWagonTypeOptions) {
      byId.insert(option.id.toString(), option.labelKey.toString());
    }
    return byId;
  }();
  return keys;
}

// The groups are written class first for reading and turned round into id -> class for lookup. An
// id listed in two groups would keep the later one, since insert replaces. No class name is itself
// a member of a group, so normalizing an id twice gives the same as once.
const QHash<QString, QString>& broadClasses() {
  struct Group final {
    QStringView target;
    std::vector<QStringView> members;
  };
  static const QHash<QString, QString> classes = [] {
    const std::vector<Group> groups = {
        {u"grain", {u"grain_tipper", u"grain_tanker"}},
        {u"oil", {u"vegetable_oil", u"bitumen_tanker"}},
        {u"liquid_food", {u"milk_tanker", u"dairy_transport", u"food_tanker"}},
        {u"meat", {u"charcuterie_delicatessen", u"poultry_transport"}},
        {u"temperature_controlled",
         {u"fish_seafood", u"cheese_transport", u"eggs_transport", u"pharma_healthcare"}},
        {u"dry_bulk",
         {u"coffee_tea", u"wine_alcohol", u"honey_jam", u"nuts_seeds", u"silo_trailer",
          u"cement_silo", u"powder_tanker"}},
        {u"specialty",
         {u"chocolate_confectionery", u"spices_herbs", u"meal_prep_catering", u"organic_bio",
          u"kosher_halal", u"adr_general", u"adr_tanker", u"fuel_tanker", u"chemical_tanker",
          u"gas_tanker", u"explosives_transport", u"flammable_liquids", u"corrosive_materials",
          u"hazardous_waste"}},
        {u"dry_goods",
         {u"pet_food", u"box_truck", u"curtain_sider", u"flatbed", u"drop_deck", u"low_loader",
          u"container_chassis", u"swap_body", u"mega_trailer", u"car_carrier", u"livestock",
          u"moving_floor", u"side_loader", u"crane_truck", u"panel_van"}},
        // Older ids that vehicle records written before the catalogue may still carry.
        {u"refrigerated", {u"food_safe", u"cold_chain"}},
    };
    QHash<QString, QString> byId;
    for (const auto& [target, members] : groups) {
      for (QStringView member : members) {
        byId.insert(member.toString(), target.toString());
      }
    }
    return byId;
  }();
  return classes;
}

// Label keys of the broad classes; only `grain` and the older ids reach this table with a class
// that the catalogue itself does not already label.
const QHash<QString, QString>& classLabelKeys() {
  // `dry_goods` has no entry here: an id of that group without a catalogue label is shown as its
  // own words, "box_truck" as "Box Truck".
  static const QHash<QString, QString> keys = {
      {QStringLiteral("grain"), QStringLiteral("grainHopper")},
      {QStringLiteral("dry_bulk"), QStringLiteral("dryBulkCarrier")},
      {QStringLiteral("oil"), QStringLiteral("oilTanker")},
      {QStringLiteral("liquid_food"), QStringLiteral("liquidFoodTanker")},
      {QStringLiteral("refrigerated"), QStringLiteral("refrigeratedTruck")},
      {QStringLiteral("fresh_produce"), QStringLiteral("freshProduceVan")},
      {QStringLiteral("frozen"), QStringLiteral("frozenTransport")},
      {QStringLiteral("temperature_controlled"), QStringLiteral("temperatureControlled")},
      {QStringLiteral("meat"), QStringLiteral("meatTransport")},
      {QStringLiteral("bakery"), QStringLiteral("bakeryTruck")},
      {QStringLiteral("beverage"), QStringLiteral("beverageCarrier")},
      {QStringLiteral("specialty"), QStringLiteral("specialtyFoodTransport")},
  };
  return keys;
}

}  // namespace

QString wagonLabelFromType(const QString& id, const AppLocalizations& l10n) {
  const QString type = cleaned(id);
  // The exact id goes first; starting with the class would give every catalogued id of a group the
  // same label.
  if (auto key = catalogLabelKeys().constFind(type); key != catalogLabelKeys().cend()) {
    return l10n.tr(*key);
  }
  if (auto key = classLabelKeys().constFind(normalizeWagonTypeId(type));
      key != classLabelKeys().cend()) {
    return l10n.tr(*key);
  }
  if (type.isEmpty()) return {};
  return capitalizeWagonWords(QString(type).replace(u'_', u' '));
}

QString normalizeWagonTypeId(const QString& id) {
  const QString type = cleaned(id);
  if (type.isEmpty()) return {};
  // An id without a group is its own class, which is also how the class names themselves pass
  // through.
  return broadClasses().value(type, type);
}

QString capitalizeWagonWords(const QString& text) {
  // Splitting keeps empty parts, so joining restores doubled spaces: "a  b" becomes "A  B".
  QStringList words = text.split(u' ');
  for (QString& word : words) {
    if (word.isEmpty()) continue;
    // A first character outside the basic plane is two UTF-16 units; upper-case it whole.
    const qsizetype head = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
    // Built from two pieces because upper-casing can lengthen the text, as "ß" becomes "SS".
    word = word.first(head).toUpper() + word.sliced(head);
  }
  return words.join(u' ');
}

}  // namespace tellumo::app
