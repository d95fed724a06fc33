/*
 * Builds, sends and reads the program's HTTP requests to its backend, and renews the session token
 * when a request is refused. A request is first checked for a path and origin it may use, then
 * given its headers and token, and sent through the shared network manager under a total time
 * limit and a size limit. The body is either collected and parsed at the end or fed to a streaming
 * reader as it arrives; both ways end in the same JSON fields of the response. Failures come back
 * as fields of the response. The short verb methods only fill in a request and pass it to `send`,
 * and `sendRenewing` adds one renewal and one repeat.
 */
#include "shared/services/api_client.h"

#include <qcoro/qcoronetworkreply.h>
#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "config/api_config.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"
#include "shared/services/session_end.h"
#include "tellumo/engine/json_fast_text.h"
#include "tellumo/engine/json_stream_reader.h"
#include "tellumo/engine/large_pages.h"

namespace tellumo::app {

namespace {

// The limit in force for the whole process. The transfer handlers, both JSON readers and the error
// text use it, so they agree on one figure.
qint64 gMaxReplyBytes = ApiClient::kMaxReplyBytes;

// Gives an empty text for anything but a string, so callers treat a missing, null or numeric
// member alike.
QString jsonText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// QUrlQuery leaves "+" as it is, which servers read as a blank.
QString encodeQuery(const QUrlQuery& query) {
  // Decodes each pair and encodes it afresh, so the key q with the value "a+b c" becomes
  // "q=a%2Bb%20c". Order and repeated keys are kept.
  QStringList pairs;
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    pairs << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  return pairs.join(QLatin1Char('&'));
}

// A token set on the request itself wins, whatever `signedIn` says. Otherwise the stored token is
// used, and only for a signed-in request; an empty stored token counts as none.
std::optional<QString> tokenFor(const ApiRequest& request) {
  if (request.token) return request.token;
  if (!request.signedIn) return std::nullopt;
  const std::optional<QString>& stored = AppSettings::instance().authToken();
  if (stored && !stored->isEmpty()) return stored;
  return std::nullopt;
}

// Why `path` could reach beyond the backend's origin, or empty. Once a path begins with "/"
// and holds no "//", an "@" or ":" in it can only ever be part of the path.
QString apiClientPathRefusal(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) {
    return QStringLiteral("the path does not begin with \"/\"");
  }
  // Refused anywhere in the path, not only at its start: "/a//b" fails as well as "//host".
  if (path.contains(QLatin1String("//"))) return QStringLiteral("the path holds \"//\"");
  if (path.contains(QLatin1Char('\\'))) return QStringLiteral("the path holds a backslash");
  if (path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#'))) {
    return QStringLiteral("the path holds \"?\" or \"#\" (query values go in the query)");
  }
  if (path.size() > ApiClient::kMaxPathLength) {
    return QStringLiteral("the path is longer than %1 characters").arg(ApiClient::kMaxPathLength);
  }
  return {};
}

// Scheme, host and port only: never user information, never a path that may hold an id.
QString apiClientOriginText(const QUrl& url) {
  return url
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

// Logs the reason and wraps it in a response whose `error` is set, so callers handle a refusal
// like any other failed request.
ApiResponse apiClientRefusal(const QString& reason) {
  consoleLine(QStringLiteral("⛔ ApiClient: request not sent: ") + reason);
  ApiResponse response;
  response.error = QStringLiteral("Request refused: ") + reason;
  return response;
}

QNetworkRequest buildRequest(const ApiRequest& request) {
  QNetworkRequest networkRequest(ApiClient::urlOf(request));
  networkRequest.setHeader(QNetworkRequest::UserAgentHeader, ApiClient::userAgent());
  // With multipart parts the type is left unset, because Qt then writes the multipart type itself,
  // with the boundary that separates the parts.
  if (request.parts.isEmpty() && (request.body || request.jsonContentType)) {
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArrayLiteral("application/json"));
  }
  if (request.acceptJson) {
    networkRequest.setRawHeader("Accept", QByteArrayLiteral("application/json"));
  }
  // Applied last, so a header given by the request replaces a default of the same name, such as
  // "Accept".
  for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
  return networkRequest;
}

// Names and file names come from data: a quote or a line break would end the header early
// and let the rest pose as headers or parts of its own. Escaped as browsers do in forms.
QString quotedParameter(QString value) {
  value.replace(QLatin1Char('"'), QLatin1String("%22"));
  value.replace(QLatin1Char('\r'), QLatin1String("%0D"));
  value.replace(QLatin1Char('\n'), QLatin1String("%0A"));
  return QLatin1Char('"') + value + QLatin1Char('"');
}

// The first file part that cannot be opened, or empty.
QString unreadableFilePart(const QList<MultipartPart>& parts) {
  // Opens each file once as a test and closes it again, so `send` can answer with the file's own
  // error before anything goes out.
  for (const MultipartPart& part : parts) {
    if (part.filePath.isEmpty()) continue;
    QFile file(part.filePath);
    if (!file.open(QIODevice::ReadOnly)) {
      return QStringLiteral("The file of part %1 cannot be read: %2")
          .arg(part.name, file.errorString());
    }
  }
  return {};
}

// The result has no parent yet; `dispatch` hands it to the reply once there is one.
QHttpMultiPart* buildMultipart(const QList<MultipartPart>& parts) {
  auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const MultipartPart& part : parts) {
    QHttpPart httpPart;
    QString disposition = QStringLiteral("form-data; name=") + quotedParameter(part.name);
    if (!part.fileName.isEmpty()) {
      disposition += QStringLiteral("; filename=") + quotedParameter(part.fileName);
    }
    httpPart.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    if (!part.contentType.isEmpty()) {
      httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
    }
    if (!part.filePath.isEmpty()) {
      // The multipart owns the file and sends its bytes as they are read.
      auto* file = new QFile(part.filePath, multipart);
      (void)file->open(QIODevice::ReadOnly);
      // The part does not take ownership of its device. The file's parent, the multipart, keeps it
      // alive while the upload reads from it.
      httpPart.setBodyDevice(file);
    } else {
      httpPart.setBody(part.data);
    }
    multipart->append(httpPart);
  }
  return multipart;
}

// The content decides before the method does: parts win over a JSON body, and a JSON body is sent
// with whatever method was asked for, DELETE included. Only a request with neither is told apart
// by its method.
QNetworkReply* dispatch(const QNetworkRequest& networkRequest, const ApiRequest& request) {
  QNetworkAccessManager& manager = backendNetwork();
  if (!request.parts.isEmpty()) {
    QHttpMultiPart* multipart = buildMultipart(request.parts);
    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.method, multipart);
    // The upload reads from the multipart until the transfer ends, so it must live as long as the
    // reply. Deleting the reply then frees the multipart and its open files too.
    multipart->setParent(reply);
    return reply;
  }
  if (request.body) {
    // What counts is that a body is set, not what it holds: a JSON null goes out as the text
    // "null".
    return manager.sendCustomRequest(networkRequest, request.method,
                                     QByteArray::fromStdString(request.body->dump()));
  }
  if (request.method == "GET") return manager.get(networkRequest);
  if (request.method == "DELETE" || request.method == "HEAD") {
    return manager.sendCustomRequest(networkRequest, request.method);
  }
  // An empty upload, so the request says "Content-Length: 0": servers refuse a PUT without it.
  return manager.sendCustomRequest(networkRequest, request.method, QByteArray());
}

ApiRequest jsonRequest(QByteArray method, QString path, std::optional<Json> body) {
  ApiRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.body = std::move(body);
  return request;
}

QString replyTooLarge() {
  return QStringLiteral("The reply is larger than %1 bytes").arg(gMaxReplyBytes);
}

// Moves the parsed value in and turns a failure into `jsonError`. The status and `error` stay
// untouched, so an HTTP answer with a broken body can still be judged by its status.
void takeJson(ApiResponse& response, ParsedJson parsed) {
  response.json = std::move(parsed.value);
  switch (parsed.failure) {
    case JsonFailure::None:
      break;
    case JsonFailure::Malformed:
      response.jsonError = QStringLiteral("The reply is not JSON");
      break;
    case JsonFailure::TooLarge:
      response.jsonError = replyTooLarge();
      break;
    case JsonFailure::TooDeep:
      response.jsonError =
          QStringLiteral("The reply is nested deeper than %1 levels").arg(parsed.limits.maxDepth);
      break;
  }
}

void readJsonBody(ApiResponse& response) {
  // The view points into the body without copying it, so the body must stay unchanged until the
  // parse returns.
  takeJson(response, readJsonText(std::string_view(response.body.constData(),
                                                   std::size_t(response.body.size())),
                                  {.maxBytes = std::size_t(gMaxReplyBytes)}));
}

// One mebibyte, 1,048,576 bytes: the most that Qt buffers for a reply read as it arrives.
constexpr qint64 kReadAsItArrivesBuffer = qint64(1) << 20;

// Where a reply read as it arrives passes through: one room for every such reply of the thread,
// so its pages are touched once, not again for each reply.
std::vector<char>& apiClientPassage() {
  // Sharing is sound because `feedArrived` fills and empties the room without suspending, so two
  // replies on one thread cannot mix their bytes. Adding a wait there would break this.
  thread_local std::vector<char> passage(std::size_t(1) << 20);
  return passage;
}

// Hands what has arrived to the reader, a room at a time.
void feedArrived(QNetworkReply& reply, JsonStreamReader& reader) {
  std::vector<char>& passage = apiClientPassage();
  for (;;) {
    const qint64 read = reply.read(passage.data(), qint64(passage.size()));
    // Zero means nothing more is waiting for now and a negative value means the read failed. Both
    // end this round; the next arrival, or the last call in `send`, goes on from there.
    if (read <= 0) return;
    reader.feed(std::string_view(passage.data(), std::size_t(read)));
  }
}

Json renewalBody() {
  const AppSettings& settings = AppSettings::instance();
  Json body = Json::object();
  // An unknown user id or email is sent as an explicit null, so both keys are present in each
  // renewal request.
  body["userId"] = settings.userId() ? Json(settings.userId()->toStdString()) : Json();
  body["email"] = settings.userEmail() ? Json(settings.userEmail()->toStdString()) : Json();
  return body;
}

}  // namespace

bool ApiResponse::success() const {
  // Success needs three things: status 200 or 201, an object as the reply, and a "success" member
  // that is the boolean true. A 204, or a "success" of 1 or "true", does not count.
  if (status != 200 && status != 201) return false;
  if (!json.is_object()) return false;
  const auto it = json.find("success");
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

// `signedIn` records that a token went out with the request. A 401 for a request without one, such
// as a wrong password at sign-in, therefore says nothing about the session.
bool ApiResponse::sessionExpired() const { return signedIn && (status == 401 || status == 403); }

QString ApiResponse::message(const QString& fallback) const {
  // "error" is tried before "message", and an empty or non-text value is skipped: {"error": "",
  // "message": "Try later"} gives "Try later".
  for (const char* name : {"error", "message"}) {
    const QString text = jsonText(member(name));
    if (!text.isEmpty()) return text;
  }
  return fallback;
}

// Returns a copy, and null when the member is absent or the reply is no object. A caller cannot
// tell an absent member from one that is null.
Json ApiResponse::member(const char* name) const {
  if (!json.is_object()) return nullptr;
  const auto it = json.find(name);
  return it == json.end() ? Json() : *it;
}

// File name and type stay empty, so the part goes out without a "filename" and servers see a plain
// form field.
MultipartPart MultipartPart::field(QString name, QString value) {
  return MultipartPart{std::move(name), value.toUtf8(), {}, {}};
}

MultipartPart MultipartPart::file(QString name, QString fileName, QByteArray data,
                                  QString contentType) {
  return MultipartPart{
      std::move(name), std::move(data), std::move(fileName), std::move(contentType), {}};
}

// Stores the path alone. The file is opened only when the request is sent and read during the
// upload, so it must stay in place until then.
MultipartPart MultipartPart::fileFromDisk(QString name, QString fileName, QString filePath,
                                          QString contentType) {
  return MultipartPart{
      std::move(name), {}, std::move(fileName), std::move(contentType), std::move(filePath)};
}

QUrl ApiClient::urlOf(const ApiRequest& request) {
  // An empty, invalid URL stands for every refusal here; `refusalOf` finds the words for it.
  if (!apiClientPathRefusal(request.path).isEmpty()) return {};
  const QString base = request.baseUrl.isEmpty() ? ApiConfig::baseUrl() : request.baseUrl;
  QUrl url(base.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  // The authority comes from the base alone; the path can only ever extend its path.
  url.setUserInfo(QString());
  url.setQuery(QString());
  url.setFragment(QString());
  QString prefix = url.path(QUrl::FullyEncoded);
  // The request's path brings its own leading slash. A base path of "/v1/" with "/users" gives
  // "/v1/users"; without the cut it would be "/v1//users".
  if (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
  // Tolerant mode keeps escapes that are already there, so a value passed through `segment` is not
  // encoded a second time.
  url.setPath(prefix + request.path, QUrl::TolerantMode);
  // The text is already fully encoded, and strict mode takes it as it stands.
  if (!request.query.isEmpty()) url.setQuery(encodeQuery(request.query), QUrl::StrictMode);
  return url;
}

QString ApiClient::refusalOf(const ApiRequest& request) {
  const QString pathRefusal = apiClientPathRefusal(request.path);
  // The path is judged first because `urlOf` answers a bad path and a bad base with the same
  // invalid URL. Past this point an invalid URL can only come from the base.
  if (!pathRefusal.isEmpty()) return pathRefusal;
  const QUrl url = urlOf(request);
  if (!url.isValid()) return QStringLiteral("the base URL is not a valid URL");
  if (!ApiConfig::isBackendOrigin(url)) {
    return apiClientOriginText(url) + QStringLiteral(" is not the backend's origin");
  }
  return {};
}

QString ApiClient::segment(const QString& value) {
  // Makes a value fit into one path segment: "a/b" becomes "a%2Fb", and a "?" or "#" in it no
  // longer trips the path check.
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray ApiClient::userAgent() {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QStringLiteral("1.0.0");
  return QStringLiteral("TellumoBusiness/%1 (Linux; Qt %2)").arg(version, qVersion()).toUtf8();
}

void ApiClient::setMaxReplyBytesForTesting(qint64 bytes) {
  // Zero or a negative number restores the default limit.
  gMaxReplyBytes = bytes > 0 ? bytes : kMaxReplyBytes;
}

// Takes the request by value because the coroutine needs it after the wait, when the caller's
// object may be gone. The checks run in order of cost and consequence: address first, then files,
// then the token, and only then does anything go out.
QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request) {
  if (const QString refusal = refusalOf(request); !refusal.isEmpty()) {
    co_return apiClientRefusal(refusal);
  }
  ApiResponse response;
  if (const QString unreadable = unreadableFilePart(request.parts); !unreadable.isEmpty()) {
    response.error = unreadable;
    co_return response;
  }
  QNetworkRequest networkRequest = buildRequest(request);
  const std::optional<QString> token = tokenFor(request);
  if (token) {
    // Checked once more where the token joins the request: nothing may have moved it.
    if (!ApiConfig::isBackendOrigin(networkRequest.url())) {
      co_return apiClientRefusal(apiClientOriginText(networkRequest.url()) +
                                 QStringLiteral(" may not receive the session token"));
    }
    // Set after the request's own headers, so the chosen token replaces an "Authorization" header
    // given there.
    networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  }
  // Records whether a token was really attached, not what the request asked for; `sessionExpired`
  // relies on this.
  response.signedIn = token.has_value();
  // The reply belongs to Qt's object tree and may be destroyed during the wait. The guarded
  // pointer then turns null, which is checked after the wait.
  QPointer<QNetworkReply> reply = dispatch(networkRequest, request);

  // A total wait: Qt's transfer time-out only counts inactivity.
  auto timedOut = std::make_shared<bool>(false);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [timedOut, reply]() {
    *timedOut = true;
    if (reply) reply->abort();
  });
  // A zero or negative time-out selects the default, so no request waits without a limit.
  timer.start(request.timeoutMs > 0 ? request.timeoutMs : kDefaultTimeoutMs);
  // A body larger than any reply the client reads is not held in memory.
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [tooLarge, reply](qint64 received, qint64) {
                     // Exactly the limit is still accepted. The flag keeps a further progress
                     // signal from aborting again and later tells why the transfer ended.
                     if (received <= gMaxReplyBytes || *tooLarge) return;
                     *tooLarge = true;
                     if (reply) reply->abort();
                   });
  // Taken as it arrives: the transfer's buffers go back at once, to be used again for what
  // follows, and the body is allocated once at its announced length (lists run to megabytes),
  // or not at all when it is read as it arrives.
  auto arrived = std::make_shared<QByteArray>();
  std::shared_ptr<JsonStreamReader> reader;
  if (request.readJsonAsItArrives) {
    reader = std::make_shared<JsonStreamReader>(JsonLimits{.maxBytes = std::size_t(gMaxReplyBytes)});
    // The transfer waits in the socket while the reader is behind: left unbounded, Qt's own
    // buffers would hold most of the body, each chunk in fresh memory.
    reply->setReadBufferSize(kReadAsItArrivesBuffer);
  }
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [arrived, reader, tooLarge, reply]() {
    if (!reply || *tooLarge) return;
    // Adds what was taken earlier to what is waiting now, before any of it is read. With a limit
    // of 100, 80 taken and 30 waiting makes 110, and the transfer is aborted.
    const qint64 taken = reader ? qint64(reader->bytesFed()) : arrived->size();
    if (taken + reply->bytesAvailable() > gMaxReplyBytes) {
      *tooLarge = true;
      reply->abort();
      return;
    }
    if (reader) {
      feedArrived(*reply, *reader);
      return;
    }
    if (arrived->isEmpty()) {
      // A missing Content-Length reads as 0 and reserves nothing; the body then grows as it
      // arrives. An announced length above the limit is not reserved either.
      const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      if (announced > 0 && announced <= gMaxReplyBytes) {
        arrived->reserve(announced);
        adviseLargePages(arrived->data(), std::size_t(arrived->capacity()));
      }
    }
    const qsizetype at = arrived->size();
    const qint64 available = reply->bytesAvailable();
    // Grows the body, reads straight into the new room, then cuts it back to what was really read.
    // A failed read of -1 counts as 0, which restores the earlier length.
    arrived->resize(at + available);
    const qint64 read = reply->read(arrived->data() + at, available);
    arrived->resize(at + std::max<qint64>(read, 0));
  });
  // Also resumes after an abort, since Qt then finishes the reply as well. The flags set by the
  // handlers tell the cases apart below.
  co_await reply.data();
  timer.stop();

  if (!reply) {
    response.error = QStringLiteral("The request was cancelled");
    co_return response;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The order matters: a transfer stopped on purpose may already have a status, so the known
  // reasons are tested before it. Otherwise a cut-off body would be parsed as if it were the whole
  // answer.
  if (redirectWasRefused(reply)) {
    response.error = QStringLiteral("Request refused: a redirect left the backend's origin");
  } else if (*timedOut) {
    // The status stays unset here even if the headers had arrived, so a late reply is not mistaken
    // for an answer.
    response.timedOut = true;
    response.error = QStringLiteral("Request timeout");
  } else if (*tooLarge) {
    // The status is kept when the headers had arrived. The text goes into `jsonError` too, so a
    // caller that looks only there sees the failure.
    response.status = status.isValid() ? status.toInt() : 0;
    response.error = replyTooLarge();
    response.jsonError = response.error;
  } else if (status.isValid()) {
    // Any HTTP status counts as an answer, 404 and 500 included: the body is read and `error`
    // stays as it was.
    response.status = status.toInt();
    if (reader) {
      // Takes what is still buffered since the last arrival before the parse is closed. In this
      // mode `body` stays empty and only the JSON is filled in.
      feedArrived(*reply, *reader);
      takeJson(response, reader->finish());
    } else {
      response.body = std::move(*arrived);
      response.body.append(reply->readAll());
      readJsonBody(response);
    }
  } else {
    // Without a status no HTTP answer came, for instance because the host was not found or refused
    // the connection, so Qt's own text is used.
    response.error = reply->errorString();
  }
  reply->deleteLater();
  // The screen keeps its own answer to the refusal; whether the session itself is over is
  // judged once for the whole program.
  if (token && response.sessionExpired()) {
    // Passes the token that this request carried, since the stored one may have changed during the
    // wait.
    SessionEnd::instance().noticeRefusal(*token, request.path);
  }
  co_return response;
}

QCoro::Task<ApiResponse> ApiClient::sendRenewing(ApiRequest request) {
  // Sends a copy, because the request is needed again if the session has expired.
  ApiResponse first = co_await send(request);
  if (!first.sessionExpired()) co_return first;
  const std::optional<QString> token = co_await renewToken();
  // Without a new token the caller gets the first refusal itself, with its status and message.
  if (!token) co_return first;
  // Set on the request so that it wins over the stored token and over one the caller had given.
  // The second answer is final, even if it is another 401.
  request.token = token;
  ApiResponse second = co_await send(std::move(request));
  co_return second;
}

QCoro::Task<std::optional<QString>> ApiClient::renewToken() {
  // The start and end notices enclose both the request and the storing of the token. Keep any new
  // early return outside this pair, or the end notice is missed.
  SessionEnd::renewalStarted();
  ApiRequest request =
      jsonRequest("POST", QStringLiteral("/api/auth/refresh-token"), renewalBody());
  // Uses `send`, not `sendRenewing`: a refused renewal would otherwise start another renewal, and
  // so on.
  const ApiResponse reply = co_await send(std::move(request));
  // Only status 200 with a non-empty text in "token" gives a new token; anything else leaves it
  // empty and skips the storing.
  QString token = reply.status == 200 ? jsonText(reply.member("token")) : QString();
  bool stored = false;
  if (!token.isEmpty()) stored = co_await AppSettings::instance().updateAuthToken(token);
  SessionEnd::renewalEnded();
  // A token that could not be stored is not handed out either, so `sendRenewing` does not repeat
  // the request with it.
  if (!stored) co_return std::nullopt;
  co_return token;
}

// Like the other verb methods this is a plain function: it moves its arguments into a request that
// the coroutine of `send` then owns, so nothing refers back to the caller.
QCoro::Task<ApiResponse> ApiClient::get(QString path, QUrlQuery query) {
  ApiRequest request = jsonRequest("GET", std::move(path), std::nullopt);
  request.query = std::move(query);
  return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, Json body) {
  return send(jsonRequest("POST", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, Json body) {
  return send(jsonRequest("PUT", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, Json body) {
  return send(jsonRequest("PATCH", std::move(path), std::move(body)));
}

// Without a body the request goes out with no upload at all; with one, even a JSON null, it is
// sent as JSON.
QCoro::Task<ApiResponse> ApiClient::del(QString path, std::optional<Json> body) {
  return send(jsonRequest("DELETE", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::upload(QString path, QList<MultipartPart> parts,
                                           QByteArray method) {
  ApiRequest request = jsonRequest(std::move(method), std::move(path), std::nullopt);
  // With an empty list `dispatch` sees no parts and sends an ordinary request without a body, by
  // the rules for its method.
  request.parts = std::move(parts);
  return send(std::move(request));
}

}  // namespace tellumo::app
