#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QStringList>
// Complete, so that QCOMPARE's qfloat16 overload rules Json out instead of failing to build.
#include <QtCore/qfloat16.h>

#include <QUrl>
#include <memory>

#include "tellumo/engine/json.h"

// Readable QCOMPARE failures for JSON values (found by argument-dependent lookup).
namespace nlohmann {
inline char* toString(const tellumo::Json& value) {
  return qstrdup(value.dump(-1, ' ', false, tellumo::Json::error_handler_t::replace).c_str());
}
}  // namespace nlohmann

namespace tellumo::test {

struct HttpResult {
  bool finished = false;
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray contentType;
  qint64 contentLength = -1;
  qint64 elapsedMs = 0;

  // The body as JSON; discarded when it is not.
  [[nodiscard]] Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Plain requests over a real socket to the stand-in, waited for in the test's event loop. The
// default wait is long: multi-megabyte bodies under the sanitizers on a busy two-core machine
// take several seconds, and no check here is about the time a request takes.
class HttpProbe final {
 public:
  HttpProbe();

  [[nodiscard]] HttpResult send(const QByteArray& method, const QUrl& url,
                                const QByteArray& body = {}, const Headers& headers = {},
                                int timeoutMs = 30000);
  [[nodiscard]] HttpResult get(const QUrl& url, const Headers& headers = {}) {
    return send("GET", url, {}, headers);
  }
  // With "Content-Type: application/json", as the client sends every request.
  [[nodiscard]] HttpResult postJson(const QUrl& url, const QByteArray& body, Headers headers = {});

 private:
  std::unique_ptr<QNetworkAccessManager> _manager;
};

// Local addresses with a listening TCP socket on `port`, from /proc/net/tcp and tcp6
// ("127.0.0.1", "::1", "0.0.0.0", ...).
[[nodiscard]] QStringList listeningAddresses(int port);

}  // namespace tellumo::test
