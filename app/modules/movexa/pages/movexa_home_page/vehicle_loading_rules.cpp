/*
 * Turns the loosely typed JSON of vehicles, sections and loads into the colours, shares, icons and
 * texts that the page's widgets show. Members are read through loadingMember, which makes an
 * absent key, a null and a non-object look alike, and decimals through loadingDecimal, which also
 * takes numeric text. A text with nothing to show comes back empty or as a general word, and the
 * widgets use isEmpty to leave out a line or chip. The results depend only on the arguments.
 */
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"

#include <algorithm>
#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app::home {

namespace {

QColor loadingForeground(bool light) { return light ? QColor(Qt::black) : QColor(Qt::white); }

QColor loadingTint(bool light, double alpha) {
  QColor c = loadingForeground(light);
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// Returns a reference into `object`, or to one shared null value, so the result must not outlive
// the object it was read from.
const Json& loadingMember(const Json& object, const char* key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::optional<double> loadingDecimal(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_null()) return std::nullopt;
  bool ok = false;
  const double parsed = json::text(value).value_or(QString()).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return std::nullopt;
  return parsed;
}

QString joinPresent(const QStringList& parts, const QString& separator) {
  QStringList present;
  for (const QString& part : parts) {
    if (!part.isEmpty()) present << part;
  }
  return present.join(separator);
}

}  // namespace

bool hasLoadWarning(int sectionCount, const QSet<int>& occupied) {
  // With 3 sections, {2} and {1, 2} give the warning, {0, 2} and {1} do not. The indices count
  // from 0, so the last one is sectionCount - 1.
  return sectionCount >= 2 && !occupied.isEmpty() && occupied.contains(sectionCount - 1) &&
         !occupied.contains(0);
}

QColor sectionColor(bool light, bool warning, bool occupied) {
  // The warning colours the whole truck, not just the last section: loaded tiles turn solid red
  // and free ones a faint red.
  if (warning) {
    if (occupied) return kWarningRed;
    QColor red = kWarningRed;
    red.setAlphaF(0.2f);
    return red;
  }
  return occupied ? loadingForeground(light) : loadingTint(light, 0.05);
}

QColor sectionTextColor(bool light, bool warning, bool occupied) {
  if (warning) return occupied ? QColor(Qt::white) : kWarningRed;
  // An occupied tile is filled with the theme's foreground colour, so its text takes the opposite
  // theme's foreground to stay readable.
  return occupied ? loadingForeground(!light) : loadingTint(light, 0.3);
}

QColor sectionSubTextColor(bool light, bool warning, bool occupied) {
  if (warning) {
    QColor c = sectionTextColor(light, warning, occupied);
    c.setAlphaF(0.7f);
    return c;
  }
  if (occupied) return loadingTint(!light, 0.7);
  return loadingTint(light, 0.4);
}

int sectionShare(const Json& section, int sectionCount) {
  const Json& percentage = loadingMember(section, "percentage");
  if (percentage.is_number_integer()) return static_cast<int>(percentage.get<qint64>());
  if (percentage.is_number() || percentage.is_string()) {
    if (const std::optional<double> value = loadingDecimal(percentage)) {
      // Truncates towards zero, so both 33.9 and "33.9" give 33.
      return static_cast<int>(std::trunc(*value));
    }
  }
  // Whole-number division: three sections get 33 each, 99 in all. The check for 0 keeps the
  // division defined.
  return sectionCount > 0 ? 100 / sectionCount : 100;
}

double sectionShareExact(const Json& section, int sectionCount) {
  if (const std::optional<double> value = loadingDecimal(loadingMember(section, "percentage"))) {
    return *value;
  }
  return sectionCount > 0 ? 100.0 / sectionCount : 100.0;
}

QList<int> tileWeights(const Json& sections) {
  QList<int> weights;
  if (!sections.is_array()) return weights;
  const int n = static_cast<int>(sections.size());
  // A share of 0 still gets weight 1, so shares 60, 40 and 0 give 60, 40 and 1 and the empty tile
  // keeps a stretch of its own in the layout.
  for (const Json& section : sections) weights << std::max(1, sectionShare(section, n));
  return weights;
}

QuillonGlyph vehicleIconFor(const QString& type) {
  const QString t = type.toLower();
  // The order of these tests decides when several words match: "Cargo Van" contains both "van" and
  // "car" and gets the bus, because "van" is looked for first.
  if (t.contains(QLatin1String("truck")) || t.contains(QLatin1String("hopper"))) {
    return QuillonGlyph::Box;
  }
  if (t.contains(QLatin1String("van")) || t.contains(QLatin1String("transporter"))) {
    return QuillonGlyph::Bus;
  }
  if (t.contains(QLatin1String("car")) || t.contains(QLatin1String("trailer"))) {
    return QuillonGlyph::Car;
  }
  return QuillonGlyph::Box;
}

QuillonGlyph vehicleIconFor(const Json& vehicle) {
  return vehicleIconFor(vehicleField(vehicle, "vehicle_type"));
}

QString vehicleField(const Json& vehicle, const char* key) {
  const Json& value = loadingMember(vehicle, key);
  return value.is_null() ? QString() : json::text(value).value_or(QString());
}

double cargoCapacity(const Json& vehicle) {
  // 0 stands for an absent or unreadable capacity, and the callers test for above 0 before they
  // show an amount.
  return loadingDecimal(loadingMember(vehicle, "cargo_capacity")).value_or(0.0);
}

QString cargoUnit(const Json& vehicle) {
  const Json& unit = loadingMember(vehicle, "cargo_unit");
  return unit.is_null() ? QStringLiteral("m³") : json::text(unit).value_or(QString());
}

bool sameVehicle(const Json& a, const Json& b) {
  // Compares the id alone, so a freshly loaded copy of a vehicle still matches the selected one
  // when its other fields have changed.
  return loadingMember(a, "id") == loadingMember(b, "id");
}

QString sectionCapacityText(const AppSettings& settings, double capacity, const QString& unit,
                            int share) {
  if (capacity > 0) {
    // A capacity of 12.5 with a share of 40 gives 12.5 × 40 / 100 = 5.0, followed by the unit;
    // without a capacity the same tile reads "40%".
    return settings.formatNumber(1, capacity * share / 100.0) + QLatin1Char(' ') + unit;
  }
  return QString::number(share) + QLatin1Char('%');
}

QString activeVehicleTitle(const Json& vehicle, const AppLocalizations& l10n) {
  // joinPresent drops empty parts, so a vehicle without a make reads as year and model with a
  // single space between them.
  const QString title =
      joinPresent({vehicleField(vehicle, "vehicle_year"), vehicleField(vehicle, "vehicle_make"),
                   vehicleField(vehicle, "vehicle_model")},
                  QStringLiteral(" "));
  return title.isEmpty() ? l10n.vehicle() : title;
}

QString activeVehicleSubtitle(const Json& vehicle, const AppLocalizations& l10n) {
  const QString type = vehicleField(vehicle, "vehicle_type");
  const QString label = type.isEmpty() ? QString() : wagonLabelFromType(type, l10n);
  return joinPresent({vehicleField(vehicle, "license_plate"), label}, QStringLiteral(" · "));
}

QString makeAndModel(const Json& vehicle) {
  // Trimming removes the space left over when one of the two is missing, and leaves an empty
  // string when both are.
  return (vehicleField(vehicle, "vehicle_make") + QLatin1Char(' ') +
          vehicleField(vehicle, "vehicle_model"))
      .trimmed();
}

QString selectorTitle(const Json& vehicle, const AppLocalizations& l10n) {
  const QString title = makeAndModel(vehicle);
  return title.isEmpty() ? l10n.vehicle() : title;
}

QString selectorSubtitle(const Json& vehicle, const AppLocalizations& l10n) {
  const QString type = vehicleField(vehicle, "vehicle_type");
  const QString label = type.isEmpty() ? QString() : wagonLabelFromType(type, l10n);
  // The year stands here because selectorTitle leaves it out, unlike activeVehicleTitle.
  return joinPresent(
      {vehicleField(vehicle, "vehicle_year"), vehicleField(vehicle, "license_plate"), label},
      QStringLiteral(" • "));
}

QString capacityChipText(const Json& vehicle, const AppSettings& settings) {
  const double capacity = cargoCapacity(vehicle);
  if (!(capacity > 0)) return {};
  return QStringLiteral("📦 ") + settings.formatNumber(1, capacity) + QLatin1Char(' ') +
         cargoUnit(vehicle);
}

QString sectionsChipText(const Json& vehicle) {
  const Json& flag = loadingMember(vehicle, "sectional_loading_enabled");
  // The flag may come as true or as the integer 1; other values, such as the text "1", count as
  // off.
  const bool sectional = (flag.is_boolean() && flag.get<bool>()) ||
                         (flag.is_number_integer() && flag.get<qint64>() == 1);
  if (!sectional) return {};
  const Json& count = loadingMember(vehicle, "number_of_sections");
  const QString sections =
      count.is_null() ? QStringLiteral("1") : json::text(count).value_or(QString());
  return QStringLiteral("🚛 ") + sections + QStringLiteral(" sections");
}

SectionLoad sectionLoadOf(const Json* load) {
  SectionLoad result;
  // Without a load object the defaults of SectionLoad stand: quantity 0, no product, "kg".
  if (!load || !load->is_object()) return result;
  result.quantity = loadingDecimal(loadingMember(*load, "quantity")).value_or(0.0);
  const Json& product = loadingMember(*load, "product");
  result.product = product.is_null() ? QString() : json::text(product).value_or(QString());
  const Json& unit = loadingMember(*load, "unit");
  result.unit = unit.is_null() ? QStringLiteral("kg") : json::text(unit).value_or(QString());
  return result;
}

}  // namespace tellumo::app::home
