/*
 * Turns bundled asset keys into file paths; a directory set through the override wins over the
 * engine's folder, which is asked for only while the override is empty.
 */
#include "modules/business/pages/main_navigation/shell_assets.h"

#include "shared/widgets/frame_scheduler.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

QString& shellAssetsOverride() {
  static QString directory;
  return directory;
}

}  // namespace

void setShellAssetsDirectoryForTesting(const QString& directory) {
  shellAssetsOverride() = directory;
}

QString shellAssetPath(const QString& key) {
  QString directory = shellAssetsOverride();
  if (auto* engine = FrameScheduler::engine(); engine && directory.isEmpty()) {
    directory = engine->assetsDirectory();
  }
  // Keys name the bundle's own "assets/" folder, which is the engine's asset folder.
  QString relative = key;
  // Seven is the length of "assets/": "assets/images/x.png" becomes "images/x.png", while
  // "logo/x.png" passes unchanged.
  if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
  return directory.isEmpty() ? relative : directory + QLatin1Char('/') + relative;
}

}  // namespace tellumo::app
