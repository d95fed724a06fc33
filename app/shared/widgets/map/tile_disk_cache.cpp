/*
 * Stores the raw bytes of a tile as one file in a single folder. The constructor fixes the folder
 * and a suffix made from template and density; read and write then build the same path from the
 * coordinates and that suffix. A file that cannot be used is a miss in read, and a failed write is
 * dropped silently.
 */
#include "shared/widgets/map/tile_disk_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tellumo::app {

namespace {

constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// A tile file larger than this is not a tile.
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

QString& defaultFolderOverride() {
  static QString folder;
  return folder;
}

}  // namespace

// The constructor resolves the folder once, so a change here reaches only caches made afterwards.
void TileDiskCache::setDefaultFolder(const QString& folder) { defaultFolderOverride() = folder; }

QString TileDiskCache::defaultFolder() {
  if (!defaultFolderOverride().isEmpty()) return defaultFolderOverride();
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles");
}

TileDiskCache::TileDiskCache(const QString& folder, const QString& urlTemplate, bool retina)
    : _folder(folder.isEmpty() ? defaultFolder() : folder) {
  // Lets layers with different templates share a folder without mixing tiles. Tile z 3, x 4, y 2
  // at high density becomes "3_4_2@2x_", 16 hex digits and ".tile".
  const QByteArray hash =
      QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  _suffix = (retina ? QStringLiteral("@2x_") : QStringLiteral("_")) + QString::fromLatin1(hash) +
            QStringLiteral(".tile");
}

QString TileDiskCache::fileName(int z, int x, int y) const {
  return QStringLiteral("%1_%2_%3").arg(z).arg(x).arg(y) + _suffix;
}

std::optional<QByteArray> TileDiskCache::read(int z, int x, int y) const {
  QFile file(_folder + QLatin1Char('/') + fileName(z, x, y));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTileBytes || file.size() == 0)
    return std::nullopt;
  return file.readAll();
}

void TileDiskCache::write(int z, int x, int y, const QByteArray& bytes) const {
  QDir dir(_folder);
  if (!dir.exists()) {
    if (!QDir().mkpath(_folder)) return;
    // Only a folder made here is narrowed; an existing one keeps its rights.
    QFile::setPermissions(_folder, kOwnerOnlyFolder);
  }
  QSaveFile file(_folder + QLatin1Char('/') + fileName(z, x, y));
  if (!file.open(QIODevice::WriteOnly)) return;
  // Owner-only before the first byte: QSaveFile gives its temporary file these rights.
  file.setPermissions(kOwnerOnlyFile);
  file.write(bytes);
  // A failed write makes commit fail too, and the former file then stays.
  if (!file.commit()) return;
  QFile::setPermissions(file.fileName(), kOwnerOnlyFile);
}

}  // namespace tellumo::app
