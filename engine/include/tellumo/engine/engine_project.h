#pragma once

#include <QString>

#include <string>
#include <vector>
#include "tellumo/engine/export.h"

namespace tellumo::engine {

// What the runner hands to the engine: paths relative to the program's folder, the entry
// point of the application module and its arguments.
struct TELLUMO_ENGINE_EXPORT EngineProject {
  QString assetsPath;
  QString icuDataPath;
  QString aotLibraryPath;
  // Optional: a small module that draws the application's first frame. When it exists, the
  // application module is loaded only once that frame is on screen.
  QString startLibraryPath;
  std::string entrypoint;  // empty: the module's default entry point
  std::vector<std::string> entrypointArguments;

  // The project the runner builds from a data folder name ("data").
  static EngineProject fromDataFolder(const QString& folder);
};

// Name of the asset bundle folder inside the data folder.
inline constexpr const char* kAssetBundleFolder = "assets";

}  // namespace tellumo::engine
