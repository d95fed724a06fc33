/*
 * Keeps decoded map tiles in memory for drawing and fills gaps from an optional disk cache or the
 * network. A caller hands request() the wanted keys and then reads tiles through find(), with
 * tileReady announcing each one as it is stored. Each wanted key passes through memory, pending
 * work, recent failures and disk before send() starts a download. onFinished() then stores the
 * answer, schedules a retry or records a failure. The tile map, the recency list and the byte
 * total describe the same set of tiles, so they have to change together.
 */
#include "shared/widgets/map/tile_store.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cmath>

#include "shared/services/network_access.h"
#include "shared/widgets/map/tile_disk_cache.h"

namespace tellumo::app {

namespace {

// A decoded tile needs a few MiB at most; anything asking for more is not a tile.
constexpr int kDecodeLimitMiB = 32;
constexpr int kTransferTimeoutMs = 20000;

}  // namespace

TileStore::TileStore(TileLayerOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)) {
  if (_options.diskCache) {
    _disk =
        std::make_unique<TileDiskCache>(_options.cacheFolder, _options.urlTemplate,
                                        _options.highDensity && usesRetinaPlaceholder(_options));
  }
  _clock.start();
}

TileStore::~TileStore() {
  // Only replies need handling here, since the retry timers are children of this object and go
  // with it.
  const auto pending = std::move(_pending);
  for (const Pending& p : pending) {
    if (QNetworkReply* reply = p.reply.data()) {
      // Replies belong to the shared manager: silence them before they go.
      QObject::disconnect(reply, nullptr, this, nullptr);
      reply->abort();
      reply->deleteLater();
    }
  }
}

void TileStore::setTileDisplaySize(double logicalPixels, qreal devicePixelRatio) {
  if (qFuzzyCompare(logicalPixels, _displaySize) && qFuzzyCompare(devicePixelRatio, _dpr)) return;
  _displaySize = logicalPixels;
  _dpr = devicePixelRatio;
  // Tiles decoded for another density are decoded again when next needed.
  _tiles.clear();
  _lru.clear();
  _bytes = 0;
}

void TileStore::setMemoryLimit(qint64 bytes) {
  _memoryLimit = bytes;
  evict();
}

// Looking a tile up also marks it as most recently used, so drawing protects it from evict(). The
// returned pointer refers into the tile map, so use it before anything else changes the store.
const TileStore::Tile* TileStore::find(const TileKey& key) {
  const auto it = _tiles.find(key);
  if (it == _tiles.end()) return nullptr;
  // Splicing moves the list node without invalidating the iterator kept in the slot.
  if (it->lru != _lru.begin()) _lru.splice(_lru.begin(), _lru, it->lru);
  return &it->tile;
}

void TileStore::request(const std::vector<TileKey>& wanted, int keepZoom, const QRect& keep) {
  // Keys are collected first because drop() erases from the map being walked.
  std::vector<TileKey> outside;
  for (auto it = _pending.cbegin(); it != _pending.cend(); ++it) {
    const TileKey& key = it.key();
    if (key.z != keepZoom || !keep.contains(key.x, key.y)) outside.push_back(key);
  }
  for (const TileKey& key : outside) drop(key);
  // Decoded tiles of this zoom beyond the keep buffer go too; other zooms stay
  // until memory runs short, for zooming back.
  std::vector<TileKey> beyond;
  for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it) {
    if (it.key().z == keepZoom && !keep.contains(it.key().x, it.key().y))
      beyond.push_back(it.key());
  }
  for (const TileKey& key : beyond) {
    const auto it = _tiles.find(key);
    _bytes -= it->bytes;
    _lru.erase(it->lru);
    _tiles.erase(it);
  }

  const qint64 now = nowMs();
  for (const TileKey& key : wanted) {
    if (_tiles.contains(key) || _pending.contains(key)) continue;
    const auto failed = _failedAt.constFind(key);
    // With failureRetryMs at 30000, a tile that failed at 10000 is skipped until the clock reaches
    // 40000, on disk as well as on the network.
    if (failed != _failedAt.cend() && now - *failed < _options.failureRetryMs) continue;
    if (_disk) {
      if (const auto bytes = _disk->read(key.z, key.x, key.y)) {
        ++_stats.diskReads;
        // Cached bytes that don't decode fall through to a download. On success tileReady is
        // emitted before request() returns.
        if (insertEncoded(key, *bytes)) {
          Q_EMIT tileReady(key);
          continue;
        }
      }
    }
    send(key, 0);
  }
}

void TileStore::send(const TileKey& key, int attempt) {
  QNetworkRequest request(QUrl(tileUrl(_options, key.z, key.x, key.y)));
  request.setHeader(QNetworkRequest::UserAgentHeader, _options.userAgent);
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply = publicNetwork().get(request);
  ++_stats.networkRequests;
  Pending& pending = _pending[key];
  pending.reply = reply;
  pending.retryTimer = nullptr;
  pending.attempt = attempt;
  connect(reply, &QNetworkReply::finished, this, [this, key, reply]() { onFinished(key, reply); });
}

void TileStore::onFinished(const TileKey& key, QNetworkReply* reply) {
  reply->deleteLater();
  const auto it = _pending.find(key);
  // An answer counts only while its key is still pending with this same reply.
  if (it == _pending.end() || it->reply != reply) return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 503 && it->attempt < _options.retries503) {
    const int attempt = it->attempt + 1;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key, attempt, timer]() {
      timer->deleteLater();
      const auto p = _pending.find(key);
      if (p == _pending.end() || p->retryTimer != timer) return;
      ++_stats.retries;
      send(key, attempt);
    });
    // The entry stays pending during the wait, so request() won't start a second download and
    // drop() can still cancel the timer.
    it->reply = nullptr;
    it->retryTimer = timer;
    // The wait doubles each time: attempts 1, 2 and 3 wait one, two and four times retryDelayMs.
    timer->start(_options.retryDelayMs * (1 << (attempt - 1)));
    return;
  }
  _pending.erase(it);
  // A cancelled reply leaves no failure time, so the key can be requested again at once.
  if (reply->error() == QNetworkReply::OperationCanceledError) return;
  const QByteArray bytes = reply->readAll();
  if (status == 200 && insertEncoded(key, bytes)) {
    // The encoded bytes are written only after they have decoded, and at their original size, so
    // the entry suits any display density.
    if (_disk) _disk->write(key.z, key.x, key.y, bytes);
    _failedAt.remove(key);
    Q_EMIT tileReady(key);
    return;
  }
  // Reached by network errors, any status other than 200, a 503 with no retries left, and a 200
  // whose body is not a readable image.
  ++_stats.failures;
  _failedAt.insert(key, nowMs());
}

bool TileStore::insertEncoded(const TileKey& key, const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeLimitMiB);
  QImage image = reader.read();
  ++_stats.decodes;
  if (image.isNull()) return false;
  // A 256 pixel tile at ratio 1.5 gets an edge of 384 device pixels and counts as 384 * 384 * 4 =
  // 589824 bytes.
  const int edge = static_cast<int>(std::lround(_displaySize * _dpr));
  if (image.width() != edge || image.height() != edge) {
    image = image.scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Opaque tiles blit fastest as RGB32.
  image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(_dpr);
  const auto existing = _tiles.find(key);
  // A replaced tile must give back its bytes and list node, or the total would count it twice.
  if (existing != _tiles.end()) {
    _bytes -= existing->bytes;
    _lru.erase(existing->lru);
    _tiles.erase(existing);
  }
  _lru.push_front(key);
  Slot slot;
  slot.tile.pixmap = std::move(pixmap);
  slot.tile.arrivedMs = nowMs();
  slot.lru = _lru.begin();
  slot.bytes = static_cast<qint64>(edge) * edge * 4;
  _bytes += slot.bytes;
  _tiles.insert(key, std::move(slot));
  evict();
  return true;
}

void TileStore::drop(const TileKey& key) {
  const auto it = _pending.find(key);
  if (it == _pending.end()) return;
  Pending pending = *it;
  // The entry is copied and erased before the abort, so nothing finds a half-cancelled download.
  _pending.erase(it);
  if (pending.retryTimer) pending.retryTimer->deleteLater();
  if (QNetworkReply* reply = pending.reply.data()) {
    QObject::disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
  }
}

// Removes the least recently used tiles until the total fits, but keeps the last one even if it
// alone exceeds the limit. With a limit of 1000000, two tiles of 589824 bytes become one.
void TileStore::evict() {
  while (_bytes > _memoryLimit && _lru.size() > 1) {
    const TileKey key = _lru.back();
    _lru.pop_back();
    const auto it = _tiles.find(key);
    if (it != _tiles.end()) {
      _bytes -= it->bytes;
      _tiles.erase(it);
    }
  }
}

}  // namespace tellumo::app

#include "moc_tile_store.cpp"
