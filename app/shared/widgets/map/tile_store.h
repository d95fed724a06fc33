#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <list>
#include <memory>
#include <vector>

#include "shared/widgets/map/tile_layer_options.h"

class QNetworkReply;
class QTimer;

namespace tellumo::app {

class TileDiskCache;

struct TileKey {
  int z = 0;
  int x = 0;
  int y = 0;
  bool operator==(const TileKey&) const = default;
};

inline size_t qHash(const TileKey& key, size_t seed = 0) {
  return ::qHash((static_cast<quint64>(key.z) << 58) ^ (static_cast<quint64>(key.x) << 29) ^
                     static_cast<quint64>(key.y),
                 seed);
}

// Decoded tiles of one layer in memory (least recently used dropped first), fed
// from the disk cache or the network. Painting only reads what is here: it never
// decodes or requests.
class TileStore final : public QObject {
  Q_OBJECT
 public:
  struct Tile {
    QPixmap pixmap;
    qint64 arrivedMs = 0;  // on the store's clock, for the fade-in
  };
  struct Stats {
    int networkRequests = 0;  // every send, retries included
    int retries = 0;
    int diskReads = 0;
    int decodes = 0;
    int failures = 0;
  };

  TileStore(TileLayerOptions options, QObject* parent = nullptr);
  ~TileStore() override;

  [[nodiscard]] const TileLayerOptions& options() const { return _options; }
  // Logical pixels a tile covers at its own zoom (256, or 128 when high-density
  // tiles come from the next zoom); decoded tiles are scaled to it once.
  void setTileDisplaySize(double logicalPixels, qreal devicePixelRatio);

  [[nodiscard]] const Tile* find(const TileKey& key);
  // Asks for every tile of `wanted` that is neither here nor on its way, and drops
  // requests for tiles outside `keep` (tile indices at zoom `keepZoom`).
  void request(const std::vector<TileKey>& wanted, int keepZoom, const QRect& keep);
  [[nodiscard]] bool isPending(const TileKey& key) const { return _pending.contains(key); }
  // Tiles on their way (requests in flight and retries waiting).
  [[nodiscard]] int pendingCount() const { return static_cast<int>(_pending.size()); }
  [[nodiscard]] qint64 nowMs() const { return _clock.elapsed(); }
  [[nodiscard]] const Stats& stats() const { return _stats; }

  // Memory limit of the decoded tiles, bytes.
  void setMemoryLimit(qint64 bytes);

 Q_SIGNALS:
  void tileReady(const tellumo::app::TileKey& key);

 private:
  struct Pending {
    QPointer<QNetworkReply> reply;
    QPointer<QTimer> retryTimer;
    int attempt = 0;
  };
  struct Slot {
    Tile tile;
    std::list<TileKey>::iterator lru;
    qint64 bytes = 0;
  };

  void send(const TileKey& key, int attempt);
  void onFinished(const TileKey& key, QNetworkReply* reply);
  bool insertEncoded(const TileKey& key, const QByteArray& bytes);
  void drop(const TileKey& key);
  void evict();

  TileLayerOptions _options;
  std::unique_ptr<TileDiskCache> _disk;
  double _displaySize = 256;
  qreal _dpr = 1;
  QHash<TileKey, Slot> _tiles;
  std::list<TileKey> _lru;  // front: most recently used
  qint64 _bytes = 0;
  qint64 _memoryLimit = 160LL * 1024 * 1024;
  QHash<TileKey, Pending> _pending;
  QHash<TileKey, qint64> _failedAt;
  QElapsedTimer _clock;
  Stats _stats;
};

}  // namespace tellumo::app

Q_DECLARE_METATYPE(tellumo::app::TileKey)
