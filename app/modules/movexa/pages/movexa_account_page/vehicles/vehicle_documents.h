#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

// The wizard's pictures on their way to the backend's document store.
namespace tellumo::app::vehicles {

// The last component of `path`, with ".jpg" added unless it ends in ".jpg", ".jpeg" or ".png"
// (in any case).
[[nodiscard]] QString uploadFileName(const QString& path);

// The file that goes out: JPEG and PNG pictures as they are with their own type; any other
// picture written again as a JPEG of quality 90 beside the temporary files. None when the file
// is no readable picture.
struct UploadFile {
  QString path;
  QString fileName;
  QString contentType;
};
[[nodiscard]] std::optional<UploadFile> prepareUploadFile(const QString& path);

// The user name the upload is filed under: the account's `username`, else its `userId`, else
// `unknown`.
[[nodiscard]] QString uploadUserName(const Json* accountData, const QString& unknown);

// POST /api/documents/upload-document with the picture streamed from disk; the address of the
// stored picture, or none for any failure. Never fails outward.
[[nodiscard]] QCoro::Task<std::optional<QString>> uploadDocumentToServer(QString path,
                                                                         QString documentType,
                                                                         QString userName);

}  // namespace tellumo::app::vehicles
