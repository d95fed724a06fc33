/*
 * Turns a picked picture into something the document store accepts and sends it.
 * uploadDocumentToServer has prepareUploadFile choose between the original file and a temporary
 * JPEG, awaits the upload, then deletes the temporary one. An unreadable picture ends the run
 * before anything is sent.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>

#include "shared/services/document_upload.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::vehicles {

namespace {

// Decoding a picture to re-encode it: larger than any photo a phone takes.
constexpr int kVehicleDocumentAllocationLimitMb = 256;

}  // namespace

QString uploadFileName(const QString& path) { return documentUploadFileName(path); }

std::optional<UploadFile> prepareUploadFile(const QString& path) {
  QImageReader reader(path);
  // The limit is a static setting in Qt, so it holds for every QImageReader in the process. At 4
  // bytes per pixel, 256 MB fits about 67 million pixels.
  reader.setAllocationLimit(kVehicleDocumentAllocationLimitMb);
  const QByteArray format = reader.format();
  if (format == "jpeg" || format == "jpg") {
    return UploadFile{path, uploadFileName(path), QStringLiteral("image/jpeg")};
  }
  if (format == "png") return UploadFile{path, uploadFileName(path), QStringLiteral("image/png")};
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QTemporaryFile out(QDir::tempPath() + QStringLiteral("/tellumo-document-XXXXXX.jpg"));
  // The file must outlive this object, because the upload reads it by path later; deleting it
  // passes to the caller.
  out.setAutoRemove(false);
  if (!out.open() || !image.save(&out, "JPEG", 90)) return std::nullopt;
  out.close();
  return UploadFile{out.fileName(), uploadFileName(path), QStringLiteral("image/jpeg")};
}

QString uploadUserName(const Json* accountData, const QString& unknown) {
  if (!accountData) return unknown;
  const std::optional<QString> name =
      json::firstText(*accountData, {"username", "userId"}, json::SkipNull | json::SkipEmptyText);
  return name.value_or(unknown);
}

// The strings are taken by value so that they live in the coroutine frame across the suspension.
QCoro::Task<std::optional<QString>> uploadDocumentToServer(QString path, QString documentType,
                                                           QString userName) {
  consoleLine(QStringLiteral("📤 Uploading ") + documentType +
              QStringLiteral(" document to server..."));
  const std::optional<UploadFile> file = prepareUploadFile(path);
  if (!file) {
    consoleLine(QStringLiteral("❌ Upload error: the picture cannot be read"));
    co_return std::nullopt;
  }
  DocumentUpload upload;
  upload.path = file->path;
  upload.fileName = file->fileName;
  upload.contentType = file->contentType;
  upload.documentType = std::move(documentType);
  upload.userName = std::move(userName);
  QCoro::Task<std::optional<QString>> sent = uploadDocument(std::move(upload));
  std::optional<QString> address = co_await sent;
  // Differing paths mean a temporary copy was made; the user's own picture is never removed. This
  // has to wait until the upload has finished reading.
  if (file->path != path) QFile::remove(file->path);
  co_return address;
}

}  // namespace tellumo::app::vehicles
