/*
 * Shows one picture, taken from the cache, a download, a data URI or bytes handed in.
 * setCandidates answers from the cache when it can and otherwise starts the coroutine
 * _loadCandidates, which tries the URLs in turn. Setting new content raises _generation, so a load
 * still waiting finds its number stale and gives up. Results end in setState, which arranges the
 * ring and fallback, repaints and signals.
 */
#include "shared/widgets/network_image_view.h"

#include <qcoro/qcoronetworkreply.h>
#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "shared/services/api_client.h"
#include "shared/services/network_access.h"
#include "shared/utils/base64_image.h"
#include "shared/widgets/quillon_progress_ring.h"

namespace tellumo::app {

namespace {

int& networkImageLimitOverride() {
  static int megabytes = 0;
  return megabytes;
}

// Pictures by URL for the run; the cost is in KiB.
QCache<QString, QImage>& networkImageCache() {
  // 64 * 1024 KiB is 64 MiB in total; past that, QCache drops the least recently used pictures.
  static QCache<QString, QImage> cache(64 * 1024);
  return cache;
}

bool networkImageFetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One download without any credential; the picture, or null.
QCoro::Task<QImage> networkImageFetch(QString candidate, int timeoutMs) {
  const QUrl url(candidate, QUrl::StrictMode);
  if (!networkImageFetchable(url)) co_return QImage();
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, ApiClient::userAgent());
  // Manual keeps the manager from sending its stored cookies, saving those of the reply or reusing
  // cached logins.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  QPointer<QNetworkReply> reply = publicNetwork().get(request);

  auto tooLong = std::make_shared<bool>(false);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [reply, tooLong] {
    *tooLong = true;
    // Aborting finishes the reply, which resumes the co_await below; the flag then marks the
    // result as unusable.
    if (reply) reply->abort();
  });
  // A picture larger than any the screens show is not worth the memory.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply](qint64 received, qint64 total) {
                     // total is -1 while the server gives no length, so the received bytes are
                     // checked too. A known length over the limit stops the download early.
                     if (reply && (received > NetworkImageView::kMaxDownloadBytes ||
                                   total > NetworkImageView::kMaxDownloadBytes)) {
                       reply->abort();
                     }
                   });
  timer.start(timeoutMs);
  co_await reply.data();
  timer.stop();
  // The reply can be destroyed during the wait, and the QPointer then reads null.
  if (!reply) co_return QImage();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QImage image;
  if (!*tooLong && reply->error() == QNetworkReply::NoError && status == 200) {
    image = NetworkImageView::decode(reply->readAll());
  }
  // Deletion is deferred because this code may still be running inside the reply's own finished
  // signal.
  reply->deleteLater();
  co_return image;
}

}  // namespace

NetworkImageView::NetworkImageView(NetworkImageOptions options, QWidget* parent)
    : QWidget(parent), _options(options), _ring(new QuillonProgressRing({}, this)) {
  _ring->hide();
}

void NetworkImageView::setFallback(QWidget* fallback) {
  // Passing the present fallback again must not delete it; a different widget or null retires the
  // old one.
  if (_fallback && _fallback != fallback) _fallback->deleteLater();
  _fallback = fallback;
  if (_fallback) {
    _fallback->setParent(this);
    // Clicks on the fallback go through to this view.
    _fallback->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  place();
}

void NetworkImageView::setCandidates(QStringList urls) {
  // Retires a load still in progress, which compares its own number with this one after each wait.
  const quint64 generation = ++_generation;
  _image = QImage();
  _source.clear();
  urls.removeIf([](const QString& url) { return url.trimmed().isEmpty(); });
  if (urls.isEmpty()) {
    setState(State::Empty);
    return;
  }
  // A picture shown before comes back without a flicker of the ring.
  for (const QString& url : urls) {
    // The whole list is looked up before any download, so a cached second URL is shown ahead of a
    // first one that is not cached.
    if (const QImage* cached = networkImageCache().object(url)) {
      present(*cached, url);
      return;
    }
  }
  setState(State::Loading);
  _loadCandidates(generation, std::move(urls));
}

void NetworkImageView::setImageBytes(const QByteArray& bytes) {
  // An earlier download that ends later must not replace these bytes.
  ++_generation;
  _source.clear();
  _image = decode(bytes);
  setState(_image.isNull() ? State::Failed : State::Loaded);
}

void NetworkImageView::clear() {
  ++_generation;
  _image = QImage();
  _source.clear();
  setState(State::Empty);
}

QImage NetworkImageView::decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QImage();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const int limit =
      networkImageLimitOverride() > 0 ? networkImageLimitOverride() : kAllocationLimitMb;
  // The limit is in megabytes; a picture that needs more makes read() return a null image, which
  // callers treat as a failure.
  reader.setAllocationLimit(limit);
  // Applies the orientation stored in the file, so rotated photos come out upright.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  return image;
}

void NetworkImageView::setAllocationLimitMbForTesting(int megabytes) {
  networkImageLimitOverride() = megabytes;
}

void NetworkImageView::clearCache() { networkImageCache().clear(); }

// The list is taken by value and lives in the coroutine frame, so the loop's references stay good
// across co_await. Data URIs are decoded without suspending, so a list that starts with a good one
// is finished before setCandidates returns.
QCoro::Task<void> NetworkImageView::_loadCandidates(quint64 generation, QStringList urls) {
  QPointer self(this);
  const int timeoutMs = _options.timeoutMs;
  for (const QString& url : urls) {
    QImage image;
    if (url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
      const QString text = url;
      if (const auto bytes = base64_image::decodeStrict(base64_image::afterLastComma(text))) {
        image = decode(*bytes);
      }
    } else {
      QCoro::Task<QImage> fetching = networkImageFetch(url, timeoutMs);
      image = co_await std::move(fetching);
      // The view may have been destroyed during the wait. This test has to come before the next
      // line, which reads a member.
      if (!self) co_return;
    }
    if (generation != _generation) co_return;
    if (!image.isNull()) {
      // A 100 x 100 picture at 4 bytes a pixel costs 40000 / 1024 + 1 = 40. The added 1 keeps tiny
      // pictures from counting as free.
      const qint64 cost = image.sizeInBytes() / 1024 + 1;
      // The cache owns the copy and deletes it at once if its cost exceeds the whole cache, so the
      // local image is the one presented.
      networkImageCache().insert(url, new QImage(image), cost);
      present(image, url);
      co_return;
    }
  }
  setState(State::Failed);
}

void NetworkImageView::present(const QImage& image, const QString& source) {
  _image = image;
  _source = source;
  setState(State::Loaded);
}

void NetworkImageView::setState(State state) {
  const bool changed = state != _state;
  _state = state;
  // Runs even when the state stays the same, since one loaded picture can replace another and
  // needs a repaint; only the signal depends on a change.
  place();
  update();
  if (changed) emit stateChanged(state);
}

void NetworkImageView::place() {
  const bool loading = _state == State::Loading;
  _ring->setVisible(loading && _options.spinner);
  const QSize ring = _ring->sizeHint().boundedTo(size());
  _ring->setGeometry(
      QRect(QPoint((width() - ring.width()) / 2, (height() - ring.height()) / 2), ring));
  if (_fallback) {
    _fallback->setGeometry(rect());
    _fallback->setVisible(_state == State::Empty || _state == State::Failed);
  }
}

void NetworkImageView::resizeEvent(QResizeEvent*) { place(); }

void NetworkImageView::paintEvent(QPaintEvent*) {
  if (_state != State::Loaded || _image.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  QPainterPath clip;
  if (_options.circle) {
    const double side = std::min(box.width(), box.height());
    clip.addEllipse(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
  } else {
    clip.addRoundedRect(box, _options.cornerRadius, _options.cornerRadius);
  }
  p.setClipPath(clip);
  // For a 200 x 100 picture in a 100 x 100 box, cover takes the scale max(0.5, 1) = 1 and the clip
  // cuts 50 pixels from each side; otherwise min gives 0.5 and the picture is drawn at 100 x 50.
  const QSizeF picture = _image.size();
  const double scale =
      _options.cover ? std::max(box.width() / picture.width(), box.height() / picture.height())
                     : std::min(box.width() / picture.width(), box.height() / picture.height());
  const QSizeF drawn = picture * scale;
  const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                      drawn.width(), drawn.height());
  p.drawImage(target, _image);
}

}  // namespace tellumo::app

#include "moc_network_image_view.cpp"
