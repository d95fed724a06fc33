#pragma once

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

// The rules of the vehicle card, the capacity view and the vehicle selector.
namespace tellumo::app::home {

inline const QColor kWarningRed{0xEF, 0x44, 0x44};
inline const QColor kFreeGreen{0x10, 0xB9, 0x81};
inline const QColor kPrimaryGreen{0x00, 0xC8, 0x53};

// The load warning: at least two sections, the last one loaded and the first one free.
[[nodiscard]] bool hasLoadWarning(int sectionCount, const QSet<int>& occupied);
[[nodiscard]] QColor sectionColor(bool light, bool warning, bool occupied);
[[nodiscard]] QColor sectionTextColor(bool light, bool warning, bool occupied);
// The colour of a tile's second line.
[[nodiscard]] QColor sectionSubTextColor(bool light, bool warning, bool occupied);

// A section's share of the cargo space in whole per cent (truncated), else an equal share.
[[nodiscard]] int sectionShare(const Json& section, int sectionCount);
// The same as a decimal, for the details sheet.
[[nodiscard]] double sectionShareExact(const Json& section, int sectionCount);
// The flex weights of the tiles: each share, at least 1.
[[nodiscard]] QList<int> tileWeights(const Json& sections);

// The icon for a vehicle type: the first of truck/hopper (box), van/transporter (bus),
// car/trailer (car) that the lower-cased type contains, else a box.
[[nodiscard]] QuillonGlyph vehicleIconFor(const QString& type);
[[nodiscard]] QuillonGlyph vehicleIconFor(const Json& vehicle);

[[nodiscard]] QString vehicleField(const Json& vehicle, const char* key);
[[nodiscard]] double cargoCapacity(const Json& vehicle);
[[nodiscard]] QString cargoUnit(const Json& vehicle);
[[nodiscard]] bool sameVehicle(const Json& a, const Json& b);

// A tile's second line: the section's part of the capacity with its unit, else its share.
[[nodiscard]] QString sectionCapacityText(const AppSettings& settings, double capacity,
                                          const QString& unit, int share);

// The active vehicle card and the selector rows.
[[nodiscard]] QString activeVehicleTitle(const Json& vehicle, const AppLocalizations& l10n);
[[nodiscard]] QString activeVehicleSubtitle(const Json& vehicle, const AppLocalizations& l10n);
[[nodiscard]] QString makeAndModel(const Json& vehicle);
[[nodiscard]] QString selectorTitle(const Json& vehicle, const AppLocalizations& l10n);
[[nodiscard]] QString selectorSubtitle(const Json& vehicle, const AppLocalizations& l10n);
// The row's chips: capacity ("📦 12.5 m³") when above 0, sections ("🚛 3 sections") when
// sectional loading is on.
[[nodiscard]] QString capacityChipText(const Json& vehicle, const AppSettings& settings);
[[nodiscard]] QString sectionsChipText(const Json& vehicle);

// A load entry of an occupied section as the details sheet reads it.
struct SectionLoad {
  double quantity = 0;
  QString product;
  QString unit = QStringLiteral("kg");
};
[[nodiscard]] SectionLoad sectionLoadOf(const Json* load);

}  // namespace tellumo::app::home
