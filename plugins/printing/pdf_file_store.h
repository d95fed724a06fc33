#pragma once

#include <QByteArray>
#include <QString>

namespace tellumo::plugins::printing {

// The name used when nothing usable is left of a requested one.
inline constexpr const char* kFallbackPdfName = "document.pdf";

// Reduces a name from data to one plain file-name component ending in
// ".pdf": no path separators, no "..", no leading dot, no control characters.
[[nodiscard]] QString reducePdfFileName(const QString& name);

struct SavedPdf {
  QString path;   // empty on failure
  QString error;  // why it failed
};

// Writes `bytes` as a new file in `folder` (made if missing) under the
// reduced name; an existing file is never replaced: " (2)", " (3)", ... are
// tried instead. The file is created readable and writable by its owner only.
[[nodiscard]] SavedPdf saveNewPdfFile(const QString& folder, const QString& name,
                                      const QByteArray& bytes);

}  // namespace tellumo::plugins::printing
