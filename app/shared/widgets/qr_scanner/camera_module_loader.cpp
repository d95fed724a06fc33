/*
 * Finds the camera module on disk, resolves its entry point and keeps the function table it
 * returns. Candidates are tried in order until one has the expected version; the reasons for
 * rejecting the others go into one warning if none is usable.
 */
#include "shared/widgets/qr_scanner/camera_module_loader.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <QtDebug>

#include "shared/widgets/qr_scanner/camera_module_api.h"

namespace tellumo::app {

namespace {

QStringList cameraModuleCandidates() {
  QStringList candidates;
  Dl_info info{};
  // dladdr() names the binary that contains this function, which is the shared library rather than
  // the executable if the code is linked into one.
  if (dladdr(reinterpret_cast<void*>(&cameraModule), &info) != 0 && info.dli_fname != nullptr) {
    const QFileInfo self(QString::fromLocal8Bit(info.dli_fname));
    candidates << self.absoluteDir().filePath(QStringLiteral("camera.so"));
  }
#ifdef TELLUMO_BUILD_DATA_DIR
  candidates << QDir(QStringLiteral(TELLUMO_BUILD_DATA_DIR)).filePath(QStringLiteral("camera.so"));
#endif
  candidates.removeDuplicates();
  return candidates;
}

const CameraModuleApi* loadCameraModule() {
  using Entry = const CameraModuleApi* (*)();
  QStringList errors;
  for (const QString& path : cameraModuleCandidates()) {
    // A missing file adds no error, which is how the warning can say "(not found)".
    if (!QFileInfo::exists(path)) continue;
    // Never unloaded: sessions and Qt's multimedia state outlive any one caller.
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<Entry>(library->resolve("tellumo_camera_module"));
    const CameraModuleApi* api = entry != nullptr ? entry() : nullptr;
    if (api != nullptr && api->version == CameraModuleApi::kVersion) return api;
    errors << path + QStringLiteral(": ") +
                  (api != nullptr ? QStringLiteral("version mismatch") : library->errorString());
    delete library;
  }
  qWarning().noquote() << "[camera] the camera module could not be loaded"
                       << (errors.isEmpty() ? QStringLiteral("(not found)") : errors.join("; "));
  return nullptr;
}

}  // namespace

const CameraModuleApi* cameraModule() {
  // The static runs the load once, even with concurrent first callers, and also keeps a null
  // result, so a failed load is not retried.
  static const CameraModuleApi* const api = loadCameraModule();
  return api;
}

}  // namespace tellumo::app
