#pragma once

#include <QList>
#include <QString>
#include <utility>

// The rows of the app-settings sheet that both sides share: option tables and subtitles.
// `stored` is the value AppSettings holds, `effective` what "System" stands for.
namespace tellumo::app::settings_rows {

// Stored key to shown label, in the order the option sheet lists them.
using SettingsOptions = QList<std::pair<QString, QString>>;

// The label of `value`, or `value` itself when the table has no such key.
[[nodiscard]] QString mappedLabel(const SettingsOptions& map, const QString& value);
// `system` is "System" as the user's language writes it.
[[nodiscard]] QString numberFormatSubtitle(const QString& stored, const QString& effective,
                                           const QString& system = QStringLiteral("System"));
// system + " (" + effective + ")" for "System", else `shown`.
[[nodiscard]] QString systemOr(const QString& stored, const QString& effective,
                               const QString& shown,
                               const QString& system = QStringLiteral("System"));
[[nodiscard]] QString temperatureSubtitle(const QString& stored, const QString& effective,
                                          const QString& system = QStringLiteral("System"));

// The currencies each side offers; `system` is the translated "System".
[[nodiscard]] SettingsOptions driverCurrencies(const QString& system);
[[nodiscard]] SettingsOptions sellerCurrencies(const QString& system);
// The four date formats, each its own label.
[[nodiscard]] QStringList dateFormats();

}  // namespace tellumo::app::settings_rows
