#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// The backend base URL of this process, found once at start, and the URLs
// built from it.
class ApiConfig final {
 public:
  // Probes the configured candidates in order; the first to answer 200 on
  // "/api/health" becomes the base URL, else the default backend. Never fails.
  static QCoro::Task<void> initializeNetworking();

  // The active base URL, or the default backend before discovery has ended.
  static QString baseUrl();
  static QString defaultBaseUrl();
  static QStringList fallbackUrls();
  // The candidates in probe order, empty entries left out; the development ones only when the
  // configuration asks for development discovery.
  static QStringList candidates();

  // Endpoint URLs on the base URL.
  static QString activeAuctionsUrl();
  static QString getAuctionBidUrl(qint64 auctionId);
  static QString getProductUrl(qint64 productId);
  static QString movexaOrdersUrl();

  // The URLs a view tries, in order, for an image reference the backend
  // stored (bucket path, upload path, bare file name or absolute URL).
  static QStringList getImageUrlCandidates(const std::optional<QString>& reference);
  // The first candidate, or empty.
  static QString getImageUrl(const std::optional<QString>& reference);

  // Same scheme, host and port (the default port of the scheme when none is given).
  static bool sameOrigin(const QUrl& a, const QUrl& b);
  // Whether `url` lies on an origin that may receive the session's token: the active
  // backend, or the configured base of the driver location ping (the second backend
  // unless configured otherwise). Nothing else ever does.
  static bool isBackendOrigin(const QUrl& url);

  // Probe time-out per candidate; a setting for tests only.
  static void setProbeTimeoutMs(int ms);
  // Forgets the discovered URL (tests).
  static void resetForTesting();
  // Stands in for a discovery that chose `url` (tests).
  static void setBaseUrlForTesting(const QString& url);

 private:
  static QCoro::Task<bool> probe(QString candidate);
  static QStringList _buildUploadPathCandidates(const QString& path);
  static QStringList _uniqueUrls(const QStringList& urls);
  // Appends `base` + `tail` to `urls`, unless the tail (taken from a record) would move the
  // joined URL to another host.
  static void _appendJoined(QStringList& urls, const QString& base, const QString& tail);
};

}  // namespace tellumo::app
