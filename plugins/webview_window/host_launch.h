#pragma once

#include <QString>

namespace tellumo::plugins {

// The program that hosts the web view: TELLUMO_WEBVIEW_HOST if set, else the one beside this
// program. A path given to setWebviewHostProgram wins over both; an empty one clears it.
[[nodiscard]] QString webviewHostProgram();
void setWebviewHostProgram(const QString& path);

}  // namespace tellumo::plugins
