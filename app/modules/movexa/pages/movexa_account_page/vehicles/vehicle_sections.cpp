/*
 * Works out how a vehicle's load space is split into percentage sections and which cargo and
 * temperature inputs its type calls for. The vehicle type text picks a section kind, which gives
 * the default list; that list is then grown by appendSection and shrunk by deleteSection, which
 * keep `position` equal to the array index. The sums, weights and warning read the same JSON list,
 * and an entry without a usable percentage counts as 0. The temperature functions take a range by
 * value and return the adjusted copy, so the caller has to store the result. Nothing here holds
 * state between calls.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_sections.h"

#include <algorithm>
#include <cmath>

#include "shared/utils/json_read.h"

namespace tellumo::app::vehicles {

namespace {

Json vehicleSectionEntry(const char* id, const char* name, double percentage, int position) {
  Json entry = Json::object();
  entry["id"] = id;
  entry["name"] = name;
  // A whole share is stored as a JSON integer and a fractional one as a double, so 25 is written
  // as 25 and 33.33 keeps its decimals.
  if (percentage == std::floor(percentage)) {
    entry["percentage"] = static_cast<std::int64_t>(percentage);
  } else {
    entry["percentage"] = percentage;
  }
  entry["position"] = position;
  return entry;
}

// A percentage held as text, such as "50", counts as 0, as does an entry that is not an object, so
// one odd entry cannot make the sums throw.
double vehicleSectionPercent(const Json& section) {
  if (!section.is_object()) return 0;
  const auto it = section.find("percentage");
  return it != section.end() && it->is_number() ? it->get<double>() : 0;
}

constexpr std::pair<const char*, const char*> kVehicleTemperatureTypes[] = {
    {"refrigerated", "Refrigerated Truck"},
    {"temperature_controlled", "Temperature Controlled"},
    {"fresh_produce", "Fresh Produce Van"},
    {"frozen", "Frozen Transport"},
    {"meat", "Meat Transport"}};
constexpr std::pair<const char*, const char*> kVehicleDimensionOnlyTypes[] = {
    {"bakery", "Bakery Truck"},
    {"beverage", "Beverage Carrier"},
    {"dry_goods", "Dry Goods Van"},
    {"specialty", "Specialty Food Transport"}};

// The type may be stored as its key or as its label, so "frozen" and "Frozen Transport" both
// match. The comparison is exact and case-sensitive, unlike the substring search in sectionKind.
bool vehicleTypeMatches(const std::optional<QString>& type,
                        const std::pair<const char*, const char*>* begin,
                        const std::pair<const char*, const char*>* end) {
  if (!type) return false;
  return std::any_of(begin, end, [&type](const auto& row) {
    return *type == QLatin1String(row.first) || *type == QString::fromUtf8(row.second);
  });
}

}  // namespace

SectionKind sectionKind(const std::optional<QString>& vehicleType) {
  if (!vehicleType) return SectionKind::plain;
  const QString type = vehicleType->toLower();
  // Hopper words are tested first, so a type such as "Grain Tanker" becomes a hopper, not a tank.
  if (type.contains(QLatin1String("hopper")) || type.contains(QLatin1String("grain"))) {
    return SectionKind::hopper;
  }
  if (type.contains(QLatin1String("tanker")) || type.contains(QLatin1String("liquid"))) {
    return SectionKind::tank;
  }
  return SectionKind::plain;
}

QString sectionPrefix(SectionKind kind) {
  switch (kind) {
    case SectionKind::hopper:
      return QStringLiteral("Hopper ");
    case SectionKind::tank:
      return QStringLiteral("Tank ");
    case SectionKind::plain:
      break;
  }
  return QStringLiteral("Section ");
}

Json defaultSections(SectionKind kind) {
  switch (kind) {
    case SectionKind::hopper:
      return Json::array({vehicleSectionEntry("1", "Front Hopper", 25, 0),
                          vehicleSectionEntry("2", "Middle Hopper", 50, 1),
                          vehicleSectionEntry("3", "Rear Hopper", 25, 2)});
    case SectionKind::tank:
      // The last tank takes 33.34 so that the three shares add up to 100.
      return Json::array({vehicleSectionEntry("1", "Tank 1", 33.33, 0),
                          vehicleSectionEntry("2", "Tank 2", 33.33, 1),
                          vehicleSectionEntry("3", "Tank 3", 33.34, 2)});
    case SectionKind::plain:
      break;
  }
  return Json::array({vehicleSectionEntry("1", "Front Section", 50, 0),
                      vehicleSectionEntry("2", "Rear Section", 50, 1)});
}

double totalPercentage(const Json& sections) {
  double total = 0;
  if (!sections.is_array()) return total;
  for (const Json& section : sections) total += vehicleSectionPercent(section);
  return total;
}

QColor sectionColor(int index) {
  static const QRgb palette[] = {0x1E88E5, 0x43A047, 0xFB8C00, 0x8E24AA,
                                 0x00897B, 0xD81B60, 0x3949AB, 0xFFA000};
  // The double modulo keeps negative indexes inside the palette: -1 gives 7, and 8 wraps to 0.
  // fromRgb ignores the alpha byte, so the palette values without one still come out opaque.
  return QColor::fromRgb(palette[((index % 8) + 8) % 8]);
}

bool sectionsWarn(const Json& sections) {
  if (!sections.is_array() || sections.empty()) return false;
  const double total = totalPercentage(sections);
  // The one-point margin absorbs rounding: three sections of 33 add up to 99 and raise no warning.
  return total < 99 || total > 101;
}

int segmentWeight(const Json& section) {
  const double rounded = std::round(vehicleSectionPercent(section));
  // Clamping before the cast keeps the value within int range, and the floor of 1 leaves a section
  // of 0 % with some weight.
  return static_cast<int>(std::clamp(rounded, 1.0, 100.0));
}

// Adding 300 to a capacity of 1200 gives a share of 25: with 75 already taken the sum is 100 and
// fits, with 76 it is 101 and exceeds. The half point above 100 tolerates rounding in the stored
// shares. A capacity of zero or less gives share 0 instead of a division.
SectionShare addShare(double amount, double capacity, double total) {
  SectionShare result;
  result.share = capacity > 0 ? amount / capacity * 100 : 0;
  result.exceeding = total + result.share > 100.5;
  result.canConfirm = amount > 0 && !result.exceeding;
  return result;
}

// Same arithmetic as addShare, but measured against the room left by the other sections: with room
// 40, a share of 40.5 still passes and anything above it exceeds.
SectionShare editShare(double amount, double capacity, double room) {
  SectionShare result;
  result.share = capacity > 0 ? amount / capacity * 100 : 0;
  result.exceeding = result.share > room + 0.5;
  result.canConfirm = amount > 0 && !result.exceeding;
  return result;
}

// Brings a share that passed on the half-point tolerance back into range, so 100.4 is stored as
// 100.
double storedShare(double share) { return std::clamp(share, 0.1, 100.0); }

void appendSection(Json& sections, const QString& id, const QString& name, double percentage) {
  if (!sections.is_array()) sections = Json::array();
  Json entry = Json::object();
  entry["id"] = id.toStdString();
  entry["name"] = name.toStdString();
  entry["percentage"] = percentage;
  // The size is read before the push, so it is the new entry's zero-based index.
  entry["position"] = static_cast<std::int64_t>(sections.size());
  sections.push_back(std::move(entry));
}

void deleteSection(Json& sections, int index) {
  // An index outside the list, or a value that is no array, leaves everything as it was.
  if (!sections.is_array() || index < 0 || index >= static_cast<int>(sections.size())) return;
  sections.erase(sections.begin() + index);
  // Closes the gap left by the removal: positions 0, 1, 2 without the middle one become 0, 1. Ids
  // and percentages stay, so the remaining shares are not spread over the freed space.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].is_object()) sections[i]["position"] = static_cast<std::int64_t>(i);
  }
}

bool requiresTemperature(const std::optional<QString>& vehicleType) {
  return vehicleTypeMatches(vehicleType, std::begin(kVehicleTemperatureTypes),
                            std::end(kVehicleTemperatureTypes));
}

bool requiresDimensions(const std::optional<QString>& vehicleType) {
  // Every type that needs a temperature also needs dimensions; the second table adds the types
  // that need dimensions alone.
  return requiresTemperature(vehicleType) ||
         vehicleTypeMatches(vehicleType, std::begin(kVehicleDimensionOnlyTypes),
                            std::end(kVehicleDimensionOnlyTypes));
}

TemperatureBounds temperatureBounds(const QString& unit) {
  // Values are in the order minLow, minHigh, maxLow, maxHigh. Any unit other than exactly "°F"
  // gets the Celsius limits.
  if (unit == QStringLiteral("°F")) return {-40, 80, -10, 150};
  return {-40, 25, -10, 65};
}

namespace {
// Whole degrees, halves away from zero.
double vehicleWholeDegrees(double value) { return std::round(value); }
}  // namespace

// The moved end wins and pushes the other one: in °C with a maximum of 5, moving the minimum to 7
// raises the maximum to 8. Only the pushed end is clamped here, so `value` should already lie
// within the minimum's bounds.
TemperatureRange moveMinTemperature(TemperatureRange range, double value) {
  const TemperatureBounds bounds = temperatureBounds(range.unit);
  range.min = vehicleWholeDegrees(value);
  if (range.min >= range.max) range.max = std::clamp(range.min + 1, bounds.maxLow, bounds.maxHigh);
  return range;
}

// Mirror of moveMinTemperature: in °C with a minimum of 5, moving the maximum to -10 lowers the
// minimum to -11.
TemperatureRange moveMaxTemperature(TemperatureRange range, double value) {
  const TemperatureBounds bounds = temperatureBounds(range.unit);
  range.max = vehicleWholeDegrees(value);
  if (range.max <= range.min) range.min = std::clamp(range.max - 1, bounds.minLow, bounds.minHigh);
  return range;
}

TemperatureRange switchTemperatureUnit(TemperatureRange range, const QString& unit) {
  // Without this return, a value already in the target unit would be converted a second time.
  if (unit == range.unit) return range;
  const bool toF = unit == QStringLiteral("°F");
  const auto convert = [toF](double t) {
    return vehicleWholeDegrees(toF ? t * 9 / 5 + 32 : (t - 32) * 5 / 9);
  };
  const TemperatureBounds bounds = temperatureBounds(unit);
  // Converted values can land just outside the new unit's bounds: a minimum of 80 °F becomes 27 °C
  // and is held to 25.
  range.min = std::clamp(convert(range.min), bounds.minLow, bounds.minHigh);
  range.max = std::clamp(convert(range.max), bounds.maxLow, bounds.maxHigh);
  // Rounding can merge two neighbouring degrees: 75 and 76 °F both become 24 °C, so the maximum
  // moves to 25.
  if (range.min >= range.max) range.max = range.min + 1;
  range.unit = unit;
  return range;
}

}  // namespace tellumo::app::vehicles
