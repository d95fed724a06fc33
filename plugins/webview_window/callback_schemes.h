#pragma once

#include <QString>
#include <QStringList>

namespace tellumo::plugins {

// The callback schemes sign-in pages may hand their result back on, lower case.
[[nodiscard]] QStringList registeredCallbackSchemes();
[[nodiscard]] bool isRegisteredCallbackScheme(const QString& scheme);
// Adds the usable ones of `schemes`; built-in web schemes and malformed names are skipped.
void addCallbackSchemes(const QStringList& schemes);

}  // namespace tellumo::plugins
