#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// One picture for the backend's document store: the file streamed from disk with its length.
struct DocumentUpload {
  QString path;
  QString fileName;
  QString contentType = QStringLiteral("image/jpeg");
  QString documentType;
  QString userName;
  // A driver still registering has no session: the call then carries no token.
  bool signedIn = true;
};

// The name a picture goes out under: the last component of `path`, with ".jpg" added unless it
// ends in ".jpg", ".jpeg" or ".png" (in any case).
[[nodiscard]] QString documentUploadFileName(const QString& path);

// POST /api/documents/upload-document as a multipart form (username, documentType, image); the
// address of the stored picture, or none for any failure: only a 200 with `success` true and a
// `data` object holding a text `url` counts. Never fails outward; logs the status and the reply.
[[nodiscard]] QCoro::Task<std::optional<QString>> uploadDocument(DocumentUpload upload);

}  // namespace tellumo::app
