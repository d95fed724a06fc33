#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

// The outcome of one backend call. Never an exception: a call that got no
// answer has status 0 and says why in `error`.
struct ApiResponse {
  int status = 0;
  QByteArray body;
  // The parsed body; discarded (see hasJson) when the body is not JSON.
  Json json = Json(Json::value_t::discarded);
  // Why an answered body gave no JSON ("The reply is not JSON", too deep, too large);
  // empty when it did.
  QString jsonError;
  // No answer within the call's total wait.
  bool timedOut = false;
  // Transport failure text (refused, unknown host, time-out); empty when the
  // server answered, whatever its status.
  QString error;
  // True when the call carried the session's bearer token.
  bool signedIn = false;

  [[nodiscard]] bool answered() const { return status != 0; }
  [[nodiscard]] bool hasJson() const { return !json.is_discarded(); }
  [[nodiscard]] bool isObject() const { return json.is_object(); }
  // 200 (or 201 for a creation) with `"success": true` in the body.
  [[nodiscard]] bool success() const;
  // 401 or 403 on a signed-in call: the session has expired.
  [[nodiscard]] bool sessionExpired() const;
  // The body's `error`, else its `message`, else `fallback`.
  [[nodiscard]] QString message(const QString& fallback = {}) const;
  // A member of an object body; null when absent or the body is no object.
  [[nodiscard]] Json member(const char* name) const;
};

// One part of a multipart/form-data upload: a text field, or a file when
// `fileName` is set. A file part with `filePath` is streamed from that file with its length,
// never read into memory; a file that cannot be opened fails the call before anything is sent.
struct MultipartPart {
  QString name;
  QByteArray data;
  QString fileName;
  QString contentType;
  QString filePath;

  static MultipartPart field(QString name, QString value);
  static MultipartPart file(QString name, QString fileName, QByteArray data, QString contentType);
  static MultipartPart fileFromDisk(QString name, QString fileName, QString filePath,
                                    QString contentType);
};

// Everything a call may vary. Defaults follow the backend's conventions.
struct ApiRequest {
  QByteArray method = "GET";
  // Begins with "/api/"; set as the path of ApiConfig::baseUrl(), or of `baseUrl` when set,
  // never joined as text. A path that could name another host ("@h/x", "//h", "\\h", a
  // scheme) or that holds "?" or "#" is refused before anything is sent.
  QString path;
  // Another backend origin (the driver location ping's); anything else is refused.
  QString baseUrl;
  QUrlQuery query;
  // Sent as JSON with "Content-Type: application/json"; DELETE may carry one.
  std::optional<Json> body;
  // Sent as multipart/form-data instead of a JSON body.
  QList<MultipartPart> parts;
  QList<std::pair<QByteArray, QByteArray>> headers;
  // "Content-Type: application/json" on a call without a body, as most
  // screens send it.
  bool jsonContentType = true;
  bool acceptJson = false;
  // Adds the session's bearer token (AppSettings); a signed-out user sends none.
  bool signedIn = true;
  // Used instead of the session's token when set (token renewal, the ping).
  std::optional<QString> token;
  // Total wait in milliseconds, from sending to the last byte.
  int timeoutMs = 0;  // 0: kDefaultTimeoutMs
  // The body is read as JSON while it arrives and is not kept (ApiResponse::body stays empty):
  // a list of tens of megabytes is never held as text beside its value.
  bool readJsonAsItArrives = false;
};

// The one request helper every screen uses for the backend.
//
//   // GET with a query; the bearer token of the session is added.
//   QUrlQuery query;
//   query.addQueryItem("status", status);
//   const ApiResponse reply = co_await ApiClient::get("/api/business/orders", query);
//   if (reply.sessionExpired()) { ... forced sign-out ... }
//   if (!reply.success()) show(reply.message(tr.someFallbackKey()));
//
//   // Ids from data go through segment(): "/api/orders/" + ApiClient::segment(id).
//   co_await ApiClient::post("/api/orders/" + ApiClient::segment(id) + "/accept", body);
//   co_await ApiClient::del("/api/groups/" + ApiClient::segment(id), Json{{"reason", r}});
//
//   // Total wait: a time-out ends with timedOut true; the caller shows the text
//   // its screen asks for.
//   ApiRequest request{.method = "PATCH", .path = "/api/x", .body = body, .timeoutMs = 15000};
//   const ApiResponse reply = co_await ApiClient::send(std::move(request));
//
//   // Loaders that renew the token once on 401/403 and repeat the call:
//   co_await ApiClient::sendRenewing(std::move(request));
//
//   // Uploads: multipart/form-data.
//   co_await ApiClient::upload("/api/products/" + ApiClient::segment(id) + "/images",
//                              {MultipartPart::file("image", "a.jpg", bytes, "image/jpeg")});
//
// Every call goes through the backend network manager (same-origin redirects,
// no disk cache) with an explicit User-Agent, and only to a backend origin
// (ApiConfig::isBackendOrigin): the bearer token goes nowhere else. A refused
// call answers status 0 with the reason in `error` and one console line.
// Nothing else is logged here: bodies may hold secrets.
class ApiClient final {
 public:
  // Generous: a call that names no time-out still cannot hang a sheet.
  static constexpr int kDefaultTimeoutMs = 60000;
  // A reply body beyond this is cut off unread; replies are read with the JSON limits of
  // tellumo/engine/json_text.h.
  static constexpr qint64 kMaxReplyBytes = qint64(kJsonMaxBytes);

  [[nodiscard]] static QCoro::Task<ApiResponse> send(ApiRequest request);
  // send(), and on 401/403 one token renewal followed by one repeat.
  [[nodiscard]] static QCoro::Task<ApiResponse> sendRenewing(ApiRequest request);

  [[nodiscard]] static QCoro::Task<ApiResponse> get(QString path, QUrlQuery query = {});
  [[nodiscard]] static QCoro::Task<ApiResponse> post(QString path, Json body = Json::object());
  [[nodiscard]] static QCoro::Task<ApiResponse> put(QString path, Json body = Json::object());
  [[nodiscard]] static QCoro::Task<ApiResponse> patch(QString path, Json body = Json::object());
  [[nodiscard]] static QCoro::Task<ApiResponse> del(QString path,
                                                    std::optional<Json> body = std::nullopt);
  [[nodiscard]] static QCoro::Task<ApiResponse> upload(QString path, QList<MultipartPart> parts,
                                                       QByteArray method = "POST");

  // POST "/api/auth/refresh-token" with the current token and the session's
  // user id and e-mail; on 200 the new token replaces the stored one. The new
  // token, or none.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> renewToken();

  // One path segment from data, percent-encoded ("a/b" -> "a%2Fb").
  [[nodiscard]] static QString segment(const QString& value);
  [[nodiscard]] static QString segment(qint64 value) { return QString::number(value); }

  [[nodiscard]] static QByteArray userAgent();

  // Lowers the reply limit (0: back to kMaxReplyBytes), so tests need no huge bodies.
  static void setMaxReplyBytesForTesting(qint64 bytes);

  // Paths longer than this are refused: no server reads such a request line.
  static constexpr int kMaxPathLength = 8192;

  // The URL a request goes to (for logs and tests); invalid when the request is refused.
  [[nodiscard]] static QUrl urlOf(const ApiRequest& request);
  // Why the request is not sent, or empty when it may be.
  [[nodiscard]] static QString refusalOf(const ApiRequest& request);
};

}  // namespace tellumo::app
