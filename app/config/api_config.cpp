/*
 * Picks the backend the app talks to and builds addresses on top of it. initializeNetworking()
 * probes the candidates one after another; the first healthy one is kept in gActiveBaseUrl, and
 * the default takes its place if none answers. baseUrl() reads that shared variable on each call,
 * so addresses built before the probing ends may differ from later ones. Image references go
 * through a chain of prefix tests that yields an ordered list of addresses to try. Joined
 * addresses are kept only if they stay on the origin of their base.
 */
#include "config/api_config.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include "config/app_config.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"

namespace tellumo::app {

namespace {

// Empty means that nothing has been chosen yet, and baseUrl() then answers with the configured
// default.
QString gActiveBaseUrl;
int gProbeTimeoutMs = 5000;

const QString kRule = QString(42, QLatin1Char('='));

// The dots come on top of the limit: a text of 80 characters cut at 50 gives 53.
QString cut(const QString& text, int length) {
  return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

// Looks for a charset parameter among the parts of the content type and decodes with it. Without
// one, or with a name that QStringDecoder does not know, the body is read as UTF-8.
QString decodeBody(const QByteArray& body, const QString& contentType) {
  QString charset;
  for (const QString& part : contentType.split(QLatin1Char(';'))) {
    const QString p = part.trimmed();
    if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
      // 8 is the length of "charset="; quotes around the value are dropped, so charset="utf-8"
      // gives utf-8.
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

// The order is the order of probing: default, second, then the development addresses if discovery
// is on. Blank settings are removed, since a probe would have no host to ask.
QStringList ApiConfig::candidates() {
  const AppConfig& config = AppConfig::current();
  QStringList list{config.defaultBackendUrl, config.secondBackendUrl};
  if (config.developmentDiscovery) list << config.developmentBackendUrls;
  list.removeIf([](const QString& url) { return url.trimmed().isEmpty(); });
  return list;
}

// Compares scheme, host and port, with an absent port replaced by the scheme's usual one: https
// without a port equals https with 443, but not http. A relative or empty address matches nothing,
// not even itself.
bool ApiConfig::sameOrigin(const QUrl& a, const QUrl& b) {
  const auto defaultPort = [](const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) return 443;
    if (scheme == QLatin1String("http")) return 80;
    return -1;
  };
  // QUrl keeps schemes and host names in lower case already.
  return !a.scheme().isEmpty() && !a.host().isEmpty() && a.scheme() == b.scheme() &&
         a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Accepts the origin of the active backend and that of the driver location service. The first
// follows baseUrl(), so the answer for an address can change once probing has chosen a backend.
bool ApiConfig::isBackendOrigin(const QUrl& url) {
  if (!url.isValid()) return false;
  for (const QString& backend : {baseUrl(), AppConfig::current().driverLocationBaseUrl}) {
    if (!backend.trimmed().isEmpty() && sameOrigin(QUrl(backend.trimmed()), url)) return true;
  }
  return false;
}

// Read when a probe starts its timer, so a probe already waiting keeps its old limit.
void ApiConfig::setProbeTimeoutMs(int ms) { gProbeTimeoutMs = ms; }

void ApiConfig::resetForTesting() { gActiveBaseUrl.clear(); }

void ApiConfig::setBaseUrlForTesting(const QString& url) { gActiveBaseUrl = url; }

QString ApiConfig::activeAuctionsUrl() {
  return baseUrl() + QStringLiteral("/api/auctions/active");
}

QString ApiConfig::getAuctionBidUrl(qint64 auctionId) {
  return baseUrl() + QStringLiteral("/api/auctions/%1/bid").arg(auctionId);
}

QString ApiConfig::getProductUrl(qint64 productId) {
  return baseUrl() + QStringLiteral("/api/movexa/products/%1").arg(productId);
}

QString ApiConfig::movexaOrdersUrl() { return baseUrl() + QStringLiteral("/api/movexa/orders"); }

// Keeps the first of equal entries and the order of the rest, because the order is the order in
// which addresses are tried. Entries are compared after trimming and kept trimmed.
QStringList ApiConfig::_uniqueUrls(const QStringList& urls) {
  QStringList kept;
  for (const QString& url : urls) {
    const QString trimmed = url.trimmed();
    if (!trimmed.isEmpty() && !kept.contains(trimmed)) kept << trimmed;
  }
  return kept;
}

// Adds base and tail to the list if the result is still on the base's origin, and leaves the list
// alone otherwise. No slash is inserted, so base or tail must bring it.
void ApiConfig::_appendJoined(QStringList& urls, const QString& base, const QString& tail) {
  const QString joined = base + tail;
  const QUrl baseUrl(base, QUrl::TolerantMode);
  const QUrl joinedUrl(joined, QUrl::TolerantMode);
  // An "@", a second "//" or a backslash in the tail must not turn it into another host or
  // into credentials for one; the view then tries the other candidates.
  if (!joinedUrl.isValid() || !sameOrigin(baseUrl, joinedUrl) ||
      joinedUrl.userInfo() != baseUrl.userInfo()) {
    return;
  }
  urls << joined;
}

// Offers the path on the active and the default backend, and for uploads also under "/backend".
// With two different backends "uploads/a.png" gives four addresses; if both are the same, two
// remain.
QStringList ApiConfig::_buildUploadPathCandidates(const QString& path) {
  const QString normalized = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
  const bool underUploads = normalized.startsWith(QLatin1String("/uploads/"));
  QStringList candidates;
  for (const QString& base : _uniqueUrls({baseUrl(), defaultBaseUrl()})) {
    _appendJoined(candidates, base, normalized);
    if (underUploads) _appendJoined(candidates, base, QStringLiteral("/backend") + normalized);
  }
  return _uniqueUrls(candidates);
}

// Maps a stored image reference to the addresses worth trying, best first; an absent or blank one
// gives an empty list. The order of the tests matters: known paths and full addresses are handled
// first, so that the tests at the end see nothing but bare file names.
QStringList ApiConfig::getImageUrlCandidates(const std::optional<QString>& reference) {
  if (!reference) return {};
  const QString r = reference->trimmed();
  if (r.isEmpty()) return {};

  const AppConfig& config = AppConfig::current();
  const QString base = baseUrl();
  const QString objectStore = config.objectStoreUrl;
  const QString bucket = config.bucketPath;
  // Every string starts with an empty prefix, so without this guard an unset bucket path would
  // claim all references.
  const auto startsWith = [&r](const QString& prefix) {
    return !prefix.isEmpty() && r.startsWith(prefix);
  };
  // Without a slash lastIndexOf() gives -1, and mid(0) then keeps the whole name.
  const QString fileName = r.mid(r.lastIndexOf(QLatin1Char('/')) + 1);
  QStringList joined;

  if (r.startsWith(QLatin1String("data:"))) return {r};
  if (startsWith(bucket)) {
    _appendJoined(joined, objectStore, r);
    return joined;
  }
  if (r.startsWith(QLatin1String("/a-/")) || r.startsWith(QLatin1String("/a/"))) {
    _appendJoined(joined, config.userContentImageUrl, r);
    return joined;
  }
  // Has to come before the http test: it also catches full addresses with this path, whatever
  // their host, and points them to the object store by file name alone.
  if (r.contains(QLatin1String("/uploads/business-logos/business-logo-"))) {
    _appendJoined(joined, objectStore, bucket + QStringLiteral("business-logos/") + fileName);
    return joined;
  }
  // The added slash makes the match end at a full host or folder name, so an address that merely
  // begins with the same letters does not pass as the store's own.
  if (startsWith(objectStore + QLatin1Char('/')) ||
      startsWith(config.secondObjectStoreUrl + QLatin1Char('/'))) {
    return {r};
  }
  if (r.startsWith(QLatin1String("http://")) || r.startsWith(QLatin1String("https://"))) {
    const QUrl url(r, QUrl::StrictMode);
    // The encoded form is kept because the path is joined into new addresses: "%20" must stay
    // "%20" and not become a blank.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!url.isValid() || !path.startsWith(QLatin1String("/uploads/"))) return {r};
    QStringList candidates{r};
    candidates << _buildUploadPathCandidates(path);
    candidates << url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded) +
                      QStringLiteral("/backend") + path;
    return _uniqueUrls(candidates);
  }
  if (r.startsWith(QLatin1String("/uploads/")) || r.startsWith(QLatin1String("uploads/"))) {
    return _buildUploadPathCandidates(r);
  }
  // Whatever still has a slash matches no known layout and is passed on unchanged.
  if (r.contains(QLatin1Char('/'))) return {r};
  if (r.startsWith(QLatin1String("business-logo-"))) {
    _appendJoined(joined, objectStore, bucket + QStringLiteral("business-logos/") + r);
    return joined;
  }
  if (r.startsWith(QLatin1String("driver-profile-")) ||
      r.startsWith(QLatin1String("movexa-profile-"))) {
    // Deliberately not de-duplicated: two entries even when they coincide.
    _appendJoined(joined, objectStore, bucket + QStringLiteral("driver-profiles/") + r);
    _appendJoined(joined, base, QStringLiteral("/uploads/driver-profiles/") + r);
    return joined;
  }
  // The object store is tried first, then the active backend, then the default one; the last two
  // merge when they are the same.
  if (r.startsWith(QLatin1String("profile-")) || r.startsWith(QLatin1String("user-profile-"))) {
    _appendJoined(joined, objectStore, bucket + QStringLiteral("profile-images/") + r);
    _appendJoined(joined, base, QStringLiteral("/uploads/profile-images/") + r);
    _appendJoined(joined, defaultBaseUrl(), QStringLiteral("/uploads/profile-images/") + r);
    return _uniqueUrls(joined);
  }
  // A bare name with no known prefix is looked up among the business logos on the backend, not in
  // the object store.
  _appendJoined(joined, base, QStringLiteral("/uploads/business-logos/") + r);
  for (const QString& fallback : fallbackUrls()) {
    _appendJoined(joined, fallback, QStringLiteral("/uploads/business-logos/") + r);
  }
  return _uniqueUrls(joined);
}

QString ApiConfig::getImageUrl(const std::optional<QString>& reference) {
  const QStringList candidates = getImageUrlCandidates(reference);
  return candidates.isEmpty() ? QString() : candidates.first();
}

// Asks one candidate for its health and makes it the active backend if the status is 200. Any
// other status, a network error or a time-out leaves the active address unchanged and gives false.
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
    // Set before abort(), because abort() finishes the reply and the code after co_await decides
    // by this flag.
    timedOut = true;
    if (reply) reply->abort();
  });
  timer.start(gProbeTimeoutMs);
  co_await reply.data();
  timer.stop();

  bool connected = false;
  if (timedOut) {
    consoleLine(QStringLiteral("⏱️ Connection to %1 timed out after %2 seconds")
                    .arg(candidate, QString::number(gProbeTimeoutMs / 1000.0)));
    consoleLine(
        QStringLiteral("❌ Failed to connect to %1: %2").arg(candidate, cut("Timeout", 100)));
  } else if (reply->error() != QNetworkReply::NoError &&
             !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    // Reached when no HTTP status arrived at all, such as a refused connection. A 404 also sets an
    // error on the reply but has a status, so it is reported as a bad response below.
    consoleLine(QStringLiteral("❌ Failed to connect to %1: %2")
                    .arg(candidate, cut(reply->errorString(), 100)));
  } else {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    consoleLine(QStringLiteral("📡 Response from %1: %2").arg(candidate).arg(status));
    if (status == 200) {
      const QString body = decodeBody(reply->readAll(),
                                      reply->header(QNetworkRequest::ContentTypeHeader).toString());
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
  // The candidates are tried one at a time and the first success ends the search. Silent ones add
  // up: three of them at 5000 ms each take 15 seconds.
  for (const QString& candidate : candidates()) {
    if (co_await probe(candidate)) co_return;
  }
  // The default becomes active even though its own probe failed, so later requests still have an
  // address to go to.
  gActiveBaseUrl = defaultBaseUrl();
  consoleLine(
      QStringLiteral("⚠️ All health checks failed - using fallback: %1").arg(gActiveBaseUrl));
  consoleLine(
      QStringLiteral("💡 Start the business backend locally on port 3006 to develop against it"));
  consoleLine(QStringLiteral("💡 For Android Emulator, run: adb reverse tcp:3006 tcp:3006"));
  consoleLine(kRule);
}

}  // namespace tellumo::app
