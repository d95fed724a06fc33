/*
 * Manages the files of captured pictures in one temporary folder shared by the whole process.
 * newPath() only picks a free name, writeJpeg() creates the file, and clear() empties the folder
 * but keeps it for later captures.
 */
#include "shared/platform/camera/capture_files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <atomic>

namespace tellumo::app::capture_files {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr int kPictureAllocationLimitMb = 256;

QTemporaryDir& captureDir() {
  // QTemporaryDir makes its folder 0700.
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tellumo-captures-XXXXXX"));
  return dir;
}

}  // namespace

QString folder() {
  QTemporaryDir& dir = captureDir();
  if (!dir.isValid()) return {};
  // Someone may have emptied the temporary folder under a long-running program.
  if (!QDir(dir.path()).exists()) QDir().mkpath(dir.path());
  // Set on each call, since a folder just recreated by mkpath() has default permissions. The
  // execute bit is what lets the owner enter it.
  QFile::setPermissions(dir.path(), kOwnerOnly | QFile::ExeOwner);
  return dir.path();
}

QString newPath(const QString& prefix, const QString& stem, const QString& suffix) {
  static std::atomic<int> serial{0};
  const QString dir = folder();
  if (dir.isEmpty()) return {};
  QString name = prefix + (stem.isEmpty() ? QString::number(++serial) : stem) + suffix;
  QString path = dir + QLatin1Char('/') + name;
  // Two captures in one millisecond must not overwrite each other.
  while (QFile::exists(path)) {
    // With prefix CAP_, stem a and suffix .jpg, a taken CAP_a.jpg leads to CAP_a_1.jpg if the
    // serial stood at 0.
    path = dir + QLatin1Char('/') + prefix + (stem.isEmpty() ? QString() : stem + '_') +
           QString::number(++serial) + suffix;
  }
  return path;
}

bool writeJpeg(const QImage& image, const QString& path, int quality) {
  if (image.isNull() || path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly)) return false;
  // The permissions given to open() count only for a file it creates; this covers one that already
  // existed.
  file.setPermissions(kOwnerOnly);
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(quality);
  const bool written = writer.write(image);
  file.close();
  // Read after close(), because buffered bytes may reach the disk only then.
  if (!written || file.error() != QFileDevice::NoError) {
    QFile::remove(path);
    return false;
  }
  return true;
}

QImage readPicture(const QString& path, bool upright) {
  QImageReader reader(path);
  // The limit is in megabytes: 8000 by 8000 pixels at 4 bytes take about 244 and fit, 10000 by
  // 10000 take about 381 and give a null image.
  reader.setAllocationLimit(kPictureAllocationLimitMb);
  reader.setAutoTransform(upright);
  return reader.read();
}

void clear() {
  QTemporaryDir& dir = captureDir();
  if (!dir.isValid()) return;
  QDir folder(dir.path());
  // Hidden and system entries are named explicitly, as QDir::Files alone would skip them.
  const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : files) folder.remove(name);
}

}  // namespace tellumo::app::capture_files
