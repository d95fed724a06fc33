#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "shared/widgets/app_settings_sheet/app_settings_rows.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

// The Account tab's rules that need no widget: the sections' entrance, the review texts and
// stars, and what the waiting-terms editor accepts.
namespace tellumo::app::account {

// Where a section stands at `value` (0..1) of the entrance.
struct EntranceFrame {
  double dy = 0;  // logical pixels, negative is up
  double scale = 1;
  double opacity = 1;
};
[[nodiscard]] EntranceFrame entranceFrame(double value, int index, bool fromBelow);
// The share of the entrance at which the section with `index` starts moving.
[[nodiscard]] double entranceStart(int index);
[[nodiscard]] double entranceSpan(int index);

// Summary stars: star i is filled while i is below the average rounded (halves away from zero).
[[nodiscard]] bool averageStarFilled(int i, double average);
// Card stars: star i is filled while i is below the rating.
[[nodiscard]] bool ratingStarFilled(int i, double rating);
// "Loading...", "1 review", "n reviews" or "No reviews yet".
[[nodiscard]] QString reviewsSubtitle(bool loading, int count, const AppLocalizations& l10n);
// The card's date: "Today", "Yesterday", "n days ago", "n weeks ago", the formatted date, or
// "Unknown date"; empty without `created_at`.
[[nodiscard]] QString reviewDateText(const Json* createdAt, const QDateTime& now,
                                     const AppSettings& settings, const AppLocalizations& l10n);
// The detail sheet's date: the formatted date when `created_at` parses.
[[nodiscard]] std::optional<QDateTime> reviewDate(const Json* createdAt);

// What the editor's Save accepts: whole minutes 0 to 120, a rate of 0 to 500.
[[nodiscard]] std::optional<int> parseFreeMinutes(const QString& trimmed);
[[nodiscard]] std::optional<double> parseWaitingRate(const QString& trimmed);

// The app-settings rows' subtitles, shared with the seller's sheet.
using settings_rows::mappedLabel;
using settings_rows::numberFormatSubtitle;
using settings_rows::systemOr;
using settings_rows::temperatureSubtitle;

}  // namespace tellumo::app::account
