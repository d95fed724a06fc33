#include "config/api_config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include "config/app_config.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"

namespace tellumo::app {

namespace {

QString gActiveBaseUrl;
int gProbeTimeoutMs = 5000;

const QString kRule = QString(42, QLatin1Char('='));

QString cut(const QString& text, int length) {
  return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

QString decodeBody(const QByteArray& body, const QString& contentType) {
  QString charset;
  for (const QString& part : contentType.split(QLatin1Char(';'))) {
    const QString p = part.trimmed();
    if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
      charset = p.mid(8).remove(QLatin1Char('"'));
    }
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

}  // namespace

QString ApiConfig::defaultBaseUrl() { return AppConfig::current().defaultBackendUrl; }

QString ApiConfig::baseUrl() {
  return gActiveBaseUrl.isEmpty() ? defaultBaseUrl() : gActiveBaseUrl;
}

QStringList ApiConfig::fallbackUrls() { return {defaultBaseUrl()}; }

QStringList ApiConfig::candidates() {
  const AppConfig& config = AppConfig::current();
  QStringList list{config.defaultBackendUrl, config.secondBackendUrl};
  list << config.developmentBackendUrls;
  list.removeIf([](const QString& url) { return url.trimmed().isEmpty(); });
  return list;
}

void ApiConfig::setProbeTimeoutMs(int ms) { gProbeTimeoutMs = ms; }

void ApiConfig::resetForTesting() { gActiveBaseUrl.clear(); }

QCoro::Task<bool> ApiConfig::probe(QString candidate) {
  consoleLine(QStringLiteral("🧪 Testing connection to %1...").arg(candidate));
  QNetworkRequest request(QUrl(candidate + QStringLiteral("/api/health")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QPointer<QNetworkReply> reply = backendNetwork().get(request);
  bool timedOut = false;
  // A total wait: the transfer time-out of Qt only counts inactivity.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply]() {
    timedOut = true;
    if (reply) reply->abort();
  });
  timer.start(gProbeTimeoutMs);
  co_await reply.data();
  timer.stop();

  bool connected = false;
  if (timedOut) {
    consoleLine(QStringLiteral("⏱️ Connection to %1 timed out after %2 seconds")
                    .arg(candidate)
                    .arg(gProbeTimeoutMs / 1000));
    consoleLine(QStringLiteral("❌ Failed to connect to %1: %2").arg(candidate, cut("Timeout", 100)));
  } else if (reply->error() != QNetworkReply::NoError &&
             !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    consoleLine(
        QStringLiteral("❌ Failed to connect to %1: %2").arg(candidate, cut(reply->errorString(), 100)));
  } else {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    consoleLine(QStringLiteral("📡 Response from %1: %2").arg(candidate).arg(status));
    if (status == 200) {
      const QString body =
          decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
      consoleLine(QStringLiteral("📡 Response body: %1").arg(cut(body, 50)));
      gActiveBaseUrl = candidate;
      consoleLine(QStringLiteral("✅ Successfully connected to: %1").arg(candidate));
      consoleLine(QStringLiteral("🌐 Active backend URL CONFIRMED: %1").arg(candidate));
      consoleLine(kRule);
      connected = true;
    } else {
      consoleLine(QStringLiteral("❌ Bad response from %1: %2").arg(candidate).arg(status));
    }
  }
  reply->deleteLater();
  co_return connected;
}

QCoro::Task<void> ApiConfig::initializeNetworking() {
  consoleLine(QStringLiteral("🚀 Initializing network connectivity..."));
  consoleLine(QStringLiteral("🔍 Testing multiple URLs to find working connection..."));
  for (const QString& candidate : candidates()) {
    if (co_await probe(candidate)) co_return;
  }
  gActiveBaseUrl = defaultBaseUrl();
  consoleLine(QStringLiteral("⚠️ All health checks failed - using fallback: %1").arg(gActiveBaseUrl));
  consoleLine(QStringLiteral("💡 Start the business backend locally on port 3006 to develop against it"));
  consoleLine(QStringLiteral("💡 For Android Emulator, run: adb reverse tcp:3006 tcp:3006"));
  consoleLine(kRule);
}

}  // namespace tellumo::app
