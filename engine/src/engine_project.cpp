/*
 * Builds the asset, ICU data and library paths by joining fixed names onto one data folder,
 * without checking that they exist.
 */
#include "tellumo/engine/engine_project.h"

namespace tellumo::engine {

EngineProject EngineProject::fromDataFolder(const QString& folder) {
  EngineProject project;
  project.assetsPath = folder + "/" + QString::fromLatin1(kAssetBundleFolder);
  project.icuDataPath = folder + "/icudtl.dat";
  project.aotLibraryPath = folder + "/app.so";
  project.startLibraryPath = folder + "/start.so";
  return project;
}

}  // namespace tellumo::engine
