#pragma once

#include <QString>

namespace tellumo::app {

class AppLocalizations;

// The label of a wagon type id in the language of `l10n`. Catalogue ids and the broad classes
// have fixed texts; any other id is shown made readable ("my_custom_box" -> "My Custom Box").
// Callers outside a localization scope pass an English instance.
[[nodiscard]] QString wagonLabelFromType(const QString& id, const AppLocalizations& l10n);

// Reduces a specific or older wagon type id to the broad class that orders and vehicles are
// matched by (grain, oil, liquid_food, meat, temperature_controlled, dry_bulk, specialty,
// dry_goods, refrigerated). Any other id comes back trimmed and lower-cased.
[[nodiscard]] QString normalizeWagonTypeId(const QString& id);

// Upper-cases the first character of every space-separated word and keeps the rest as it is.
// Ids with doubled or trailing underscores produce empty words, which stay empty.
[[nodiscard]] QString capitalizeWagonWords(const QString& text);

}  // namespace tellumo::app
