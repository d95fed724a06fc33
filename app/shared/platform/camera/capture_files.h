#pragma once

#include <QImage>
#include <QString>

namespace tellumo::app::capture_files {

// Pictures of identity documents and faces stay in one folder of the program's own: created
// on first use inside the system's temporary folder, readable by the owner only (0700), gone
// when the process ends. Empty when no such folder can be made.
[[nodiscard]] QString folder();

// A new file name in the folder: `prefix`, then `stem` (or a unique number when empty), then
// `suffix`. Empty when there is no folder.
[[nodiscard]] QString newPath(const QString& prefix, const QString& stem = {},
                              const QString& suffix = QStringLiteral(".jpg"));

// Writes `image` as a JPEG of `quality`, readable by the owner only (0600). False on any failure
// (then no file is left).
[[nodiscard]] bool writeJpeg(const QImage& image, const QString& path, int quality);

// A picture file decoded under an allocation limit that camera pictures stay far below and a
// pixel flood does not; `upright` applies the file's orientation tag. Null when it does not
// decode.
[[nodiscard]] QImage readPicture(const QString& path, bool upright);

// Removes every file in the folder (the registration's pictures when it ends).
void clear();

}  // namespace tellumo::app::capture_files
