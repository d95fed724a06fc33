#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>

#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::vehicles {

namespace {

// Decoding a picture to re-encode it: larger than any photo a phone takes.
constexpr int kVehicleDocumentAllocationLimitMb = 256;

}  // namespace

QString uploadFileName(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const QString lower = name.toLower();
  if (!lower.endsWith(QLatin1String(".jpg")) && !lower.endsWith(QLatin1String(".jpeg")) &&
      !lower.endsWith(QLatin1String(".png"))) {
    name += QStringLiteral(".jpg");
  }
  return name;
}

std::optional<UploadFile> prepareUploadFile(const QString& path) {
  QImageReader reader(path);
  reader.setAllocationLimit(kVehicleDocumentAllocationLimitMb);
  const QByteArray format = reader.format();
  if (format == "jpeg" || format == "jpg") {
    return UploadFile{path, uploadFileName(path), QStringLiteral("image/jpeg")};
  }
  if (format == "png") return UploadFile{path, uploadFileName(path), QStringLiteral("image/png")};
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QTemporaryFile out(QDir::tempPath() + QStringLiteral("/tellumo-document-XXXXXX.jpg"));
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

QCoro::Task<std::optional<QString>> uploadDocumentToServer(QString path, QString documentType,
                                                           QString userName) {
  consoleLine(QStringLiteral("📤 Uploading ") + documentType +
              QStringLiteral(" document to server..."));
  const std::optional<UploadFile> file = prepareUploadFile(path);
  if (!file) {
    consoleLine(QStringLiteral("❌ Upload error: the picture cannot be read"));
    co_return std::nullopt;
  }
  QList<MultipartPart> parts;
  parts << MultipartPart::field(QStringLiteral("username"), userName)
        << MultipartPart::field(QStringLiteral("documentType"), documentType)
        << MultipartPart::fileFromDisk(QStringLiteral("image"), file->fileName, file->path,
                                       file->contentType);
  consoleLine(QStringLiteral("📤 Sending upload request..."));
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/documents/upload-document");
  request.parts = std::move(parts);
  request.jsonContentType = false;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (file->path != path) QFile::remove(file->path);
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Upload error: ") + reply.error);
    co_return std::nullopt;
  }
  consoleLine(QStringLiteral("📥 Upload response status: ") + QString::number(reply.status));
  consoleLine(QStringLiteral("📥 Upload response body: ") + QString::fromUtf8(reply.body));
  if (!reply.hasJson()) {
    consoleLine(QStringLiteral("❌ Upload error: ") + reply.jsonError);
    co_return std::nullopt;
  }
  const Json success = reply.member("success");
  const Json data = reply.member("data");
  if (reply.status != 200 || success != Json(true) || data.is_null()) {
    consoleLine(QStringLiteral("❌ Upload failed: ") + QString::fromUtf8(reply.body));
    co_return std::nullopt;
  }
  const auto url = data.is_object() ? data.find("url") : data.end();
  if (!data.is_object() || url == data.end() || !url->is_string()) {
    consoleLine(QStringLiteral("❌ Upload error: the answer holds no document address"));
    co_return std::nullopt;
  }
  const QString address = QString::fromStdString(url->get<std::string>());
  consoleLine(QStringLiteral("✅ Document uploaded successfully!"));
  consoleLine(QStringLiteral("🌐 Document URL: ") + address);
  co_return address;
}

}  // namespace tellumo::app::vehicles
