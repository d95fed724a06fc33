#pragma once

#include <QString>

#include <optional>

namespace tellumo::app {

class AppLocalizations;

namespace vehicles {

// The year field's rule: empty gives "Required"; otherwise a whole number from 1990 to the
// year after `currentYear`. Nothing when the text passes, else the message to show.
[[nodiscard]] std::optional<QString> yearFieldError(const QString& text, int currentYear,
                                                    const AppLocalizations& t);
// The VIN field's rule: 17 characters once everything but A-Z and 0-9 is taken out.
[[nodiscard]] std::optional<QString> vinFieldError(const QString& text, const AppLocalizations& t);

}  // namespace vehicles
}  // namespace tellumo::app
