#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The loading sections of the wizard's step 3 and the cargo and temperature blocks that follow
// the vehicle type. Pure rules.
namespace tellumo::app::vehicles {

enum class SectionKind { hopper, tank, plain };

// Hopper for "hopper" or "grain" in the lower-cased type, tank for "tanker" or "liquid".
[[nodiscard]] SectionKind sectionKind(const std::optional<QString>& vehicleType);
// "Hopper ", "Tank " or "Section ".
[[nodiscard]] QString sectionPrefix(SectionKind kind);
[[nodiscard]] Json defaultSections(SectionKind kind);
[[nodiscard]] double totalPercentage(const Json& sections);
[[nodiscard]] QColor sectionColor(int index);
// The warning box shows below 99 % and above 101 %, for a non-empty list.
[[nodiscard]] bool sectionsWarn(const Json& sections);
// The drawing's weight of a segment: its share rounded and held to 1..100.
[[nodiscard]] int segmentWeight(const Json& section);

// The add and edit sheets' share of an amount and whether it is too much.
struct SectionShare {
  double share = 0;  // percent of the total capacity
  bool exceeding = false;
  bool canConfirm = false;
};
[[nodiscard]] SectionShare addShare(double amount, double capacity, double total);
// `room` = 100 minus the others' total, held to 0..100.
[[nodiscard]] SectionShare editShare(double amount, double capacity, double room);
// What the confirm stores: the share held to 0.1..100.
[[nodiscard]] double storedShare(double share);

// Appends a section and renumbers after a removal.
void appendSection(Json& sections, const QString& id, const QString& name, double percentage);
void deleteSection(Json& sections, int index);

[[nodiscard]] bool requiresTemperature(const std::optional<QString>& vehicleType);
[[nodiscard]] bool requiresDimensions(const std::optional<QString>& vehicleType);

struct TemperatureBounds {
  double minLow, minHigh, maxLow, maxHigh;
};
[[nodiscard]] TemperatureBounds temperatureBounds(const QString& unit);

struct TemperatureRange {
  double min = -20;
  double max = 5;
  QString unit = QStringLiteral("°C");
};
[[nodiscard]] TemperatureRange moveMinTemperature(TemperatureRange range, double value);
[[nodiscard]] TemperatureRange moveMaxTemperature(TemperatureRange range, double value);
[[nodiscard]] TemperatureRange switchTemperatureUnit(TemperatureRange range, const QString& unit);

}  // namespace tellumo::app::vehicles
