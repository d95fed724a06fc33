/*
 * Sends one picture with its user name and document type to the backend and hands back the address
 * under which it was stored. The upload is a single coroutine that builds the form, waits for the
 * reply and then narrows it step by step; each failed step logs its reason and ends with no value.
 */
#include "shared/services/document_upload.h"

#include <QFileInfo>

#include "shared/services/api_client.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

QString documentUploadFileName(const QString& path) {
  QString name = QFileInfo(path).fileName();
  // Only the comparison uses lower case; the name keeps its own. "ID.PNG" stays as it is,
  // "scan.heic" becomes "scan.heic.jpg".
  const QString lower = name.toLower();
  if (!lower.endsWith(QLatin1String(".jpg")) && !lower.endsWith(QLatin1String(".jpeg")) &&
      !lower.endsWith(QLatin1String(".png"))) {
    name += QStringLiteral(".jpg");
  }
  return name;
}

// `upload` is taken by value so that it lives in the coroutine's frame across the wait for the
// reply.
QCoro::Task<std::optional<QString>> uploadDocument(DocumentUpload upload) {
  QList<MultipartPart> parts;
  parts << MultipartPart::field(QStringLiteral("username"), upload.userName)
        << MultipartPart::field(QStringLiteral("documentType"), upload.documentType)
        << MultipartPart::fileFromDisk(QStringLiteral("image"), upload.fileName, upload.path,
                                       upload.contentType);
  consoleLine(QStringLiteral("📤 Sending upload request..."));
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/documents/upload-document");
  request.parts = std::move(parts);
  request.jsonContentType = false;
  request.signedIn = upload.signedIn;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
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
  // All three must hold: a 200 whose `success` is the text "true" rather than the boolean still
  // counts as failed.
  if (reply.status != 200 || success != Json(true) || data.is_null()) {
    consoleLine(QStringLiteral("❌ Upload failed: ") + QString::fromUtf8(reply.body));
    co_return std::nullopt;
  }
  // `find` is asked of an object only; for any other kind of value `url` is just the end iterator,
  // and the test below turns it away.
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

}  // namespace tellumo::app
