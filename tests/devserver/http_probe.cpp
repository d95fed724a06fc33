#include "http_probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QtEndian>
#include <algorithm>

namespace tellumo::test {

HttpProbe::HttpProbe() : _manager(std::make_unique<QNetworkAccessManager>()) {
  // Loopback only: no proxy from the environment may take the request elsewhere.
  _manager->setProxy(QNetworkProxy::NoProxy);
}

HttpResult HttpProbe::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                           const Headers& headers, int timeoutMs) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<QNetworkReply> reply;
  if (body.isEmpty() && (method == "GET" || method == "HEAD")) {
    reply.reset(_manager->sendCustomRequest(request, method));
  } else {
    reply.reset(_manager->sendCustomRequest(request, method, body));
  }
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  HttpResult result;
  result.finished = reply->isFinished() || finished.wait(timeoutMs);
  result.elapsedMs = timer.elapsed();
  if (!result.finished) {
    reply->abort();
    return result;
  }
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.error = reply->error();
  result.body = reply->readAll();
  result.contentType = reply->rawHeader("Content-Type");
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid()) result.contentLength = length.toLongLong();
  return result;
}

HttpResult HttpProbe::postJson(const QUrl& url, const QByteArray& body, Headers headers) {
  headers.emplaceBack("Content-Type", "application/json");
  return send("POST", url, body, headers);
}

namespace {

// One line of /proc/net/tcp[6]: "sl local_address rem_address st ...", addresses as
// hexadecimal words in host byte order, state 0A for a listening socket.
void collectListening(const QString& file, int port, bool v6, QStringList& out) {
  QFile table(file);
  if (!table.open(QIODevice::ReadOnly)) return;
  table.readLine();
  while (!table.atEnd()) {
    const QList<QByteArray> fields = table.readLine().simplified().split(' ');
    if (fields.size() < 4 || fields[3] != "0A") continue;
    const QList<QByteArray> local = fields[1].split(':');
    if (local.size() != 2 || local[1].toInt(nullptr, 16) != port) continue;
    QByteArray raw = QByteArray::fromHex(local[0]);
    // Each 32-bit word is little-endian on this machine.
    for (int i = 0; i + 3 < raw.size(); i += 4) {
      std::swap(raw[i], raw[i + 3]);
      std::swap(raw[i + 1], raw[i + 2]);
    }
    if (v6 && raw.size() == 16) {
      Q_IPV6ADDR address;
      std::copy(raw.begin(), raw.end(), address.c);
      out.append(QHostAddress(address).toString());
    } else if (!v6 && raw.size() == 4) {
      out.append(QHostAddress(qFromBigEndian<quint32>(raw.constData())).toString());
    }
  }
}

}  // namespace

QStringList listeningAddresses(int port) {
  QStringList out;
  collectListening(QStringLiteral("/proc/net/tcp"), port, false, out);
  collectListening(QStringLiteral("/proc/net/tcp6"), port, true, out);
  return out;
}

}  // namespace tellumo::test
