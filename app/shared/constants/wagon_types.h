#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace tellumo::app {

class AppLocalizations;

// One vehicle body type the system offers: the id the backend and vehicle records carry, its
// emoji icon and the translation key of its label.
struct WagonTypeOption final {
  QStringView id;
  QStringView icon;
  QStringView labelKey;
};

inline constexpr std::size_t kWagonTypeCount = 61;

// Catalogue order is display order: the vehicle wizard and the map's type filter list it as is.
extern const std::array<WagonTypeOption, kWagonTypeCount> kWagonTypeOptions;

// A catalogue entry as the pickers show it.
struct WagonTypeRecord final {
  QString id;
  QString name;
  QString description;
  QString icon;

  friend bool operator==(const WagonTypeRecord&, const WagonTypeRecord&) = default;
};

using WagonTypeRecords = std::array<WagonTypeRecord, kWagonTypeCount>;

class WagonTypesCatalog final {
 public:
  WagonTypesCatalog() = delete;

  // Every entry in catalogue order. Without localizations (a screen outside any localization
  // scope) names are the readable ids and descriptions the bare ids.
  [[nodiscard]] static WagonTypeRecords localized(const AppLocalizations* l10n);

  // The id made readable, never translated; a blank id stands for "refrigerated".
  [[nodiscard]] static QString englishLabel(const QString& id);

 private:
  [[nodiscard]] static QString _name(const AppLocalizations* l10n, const QString& id);
  [[nodiscard]] static QString _description(const AppLocalizations* l10n, const QString& id);
  // Only the oldest ids have name and description texts of their own.
  [[nodiscard]] static std::optional<QString> _legacyName(const AppLocalizations& l10n,
                                                          const QString& id);
  [[nodiscard]] static std::optional<QString> _legacyDescription(const AppLocalizations& l10n,
                                                                 const QString& id);
  [[nodiscard]] static QString _humanize(const QString& id);
};

}  // namespace tellumo::app
