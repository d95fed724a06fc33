#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tellumo::app {

// Raw tile files on disk, so a tile once fetched is not fetched again. Files are
// named "<z>_<x>_<y>[@2x]_<hash of the template>.tile" (never a URL) inside a
// folder only the owner can read.
class TileDiskCache final {
 public:
  // `folder` empty: "tiles" in the user's cache folder, or the folder set by
  // setDefaultFolder.
  TileDiskCache(const QString& folder, const QString& urlTemplate, bool retina);

  [[nodiscard]] std::optional<QByteArray> read(int z, int x, int y) const;
  void write(int z, int x, int y, const QByteArray& bytes) const;
  [[nodiscard]] QString folder() const { return _folder; }
  [[nodiscard]] QString fileName(int z, int x, int y) const;

  // Tests and demos keep their tiles apart; empty restores the cache folder.
  static void setDefaultFolder(const QString& folder);
  [[nodiscard]] static QString defaultFolder();

 private:
  QString _folder;
  QString _suffix;
};

}  // namespace tellumo::app
