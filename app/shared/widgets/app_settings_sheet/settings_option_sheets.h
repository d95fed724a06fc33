#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "shared/widgets/app_settings_sheet/app_settings_rows.h"

class QWidget;

// The small sheets the app-settings rows open: a list of mapped options, a plain list, and the
// language list. On the driver's side a choice closes only the small sheet; on the seller's
// (`settingsSheet` given) every ending of an option sheet closes the app-settings sheet too,
// and a choice or Cancel in the language list closes it one frame later.
namespace tellumo::app::settings_sheets {

using Choice = std::function<void(const QString&)>;

void showMappedOptions(QWidget* context, bool light, Choice action,
                       const settings_rows::SettingsOptions& options, const QString& current,
                       const QString& title, QPointer<QWidget> settingsSheet = {});
void showOptions(QWidget* context, bool light, Choice action, const QStringList& options,
                 const QString& current, const QString& title);
// `page` is the page that opened the app settings: the settings sheet closes only while it is
// still there.
void showLanguageOptions(QWidget* context, bool light, QPointer<QWidget> settingsSheet = {},
                         QPointer<QWidget> page = {});

// The small letter-spaced header above a group of rows.
[[nodiscard]] QWidget* sectionHeader(const QString& text, bool light);
// A section of the sheet under that header, named `name`.
[[nodiscard]] QWidget* plainSection(const QString& header, const QList<QWidget*>& rows, bool light,
                                    const QString& name);

}  // namespace tellumo::app::settings_sheets
