#pragma once

#include <QString>

namespace tellumo::app {

// The file of a bundled asset key such as "assets/images/x.png" or "logo/x.png": inside the
// engine's asset folder, or relative to the working folder without an engine.
[[nodiscard]] QString shellAssetPath(const QString& key);
// Where assets are read from when no engine is there (tests); empty: the working folder.
void setShellAssetsDirectoryForTesting(const QString& directory);

}  // namespace tellumo::app
