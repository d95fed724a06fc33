#include "modules/movexa/pages/movexa_main_page/sidebar_avatar.h"

#include <qcoro/qcoronetworkreply.h>
#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/services/api_client.h"
#include "shared/services/network_access.h"

namespace tellumo::app {

namespace {
constexpr int kAvatarTimeoutMs = 20000;
}  // namespace

QImage decodeAvatarImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kAvatarAllocationLimitMb);
  return reader.read();
}

QCoro::Task<QImage> loadAvatarImage(QString url) {
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::UserAgentHeader, ApiClient::userAgent());
  request.setTransferTimeout(kAvatarTimeoutMs);
  QPointer<QNetworkReply> reply = publicNetwork().get(request);
  co_await reply.data();
  if (!reply) co_return QImage();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray bytes =
      reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
  reply->deleteLater();
  if (status != 200) co_return QImage();
  co_return decodeAvatarImage(bytes);
}

SidebarAvatar::SidebarAvatar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebar_avatar"));
  setFixedSize(40, 40);
}

void SidebarAvatar::setSource(const QString& reference, const QString& baseUrl,
                              const QString& letter, bool light) {
  _letter = letter;
  _light = light;
  update();
  if (reference == _reference) return;
  _reference = reference;
  ++_generation;
  _image = QImage();
  switch (avatarSourceOf(reference)) {
    case AvatarSource::Letter:
      break;
    case AvatarSource::DataUri:
      _image = decodeAvatarImage(QByteArray::fromBase64(avatarDataPayload(reference)));
      break;
    case AvatarSource::Url:
      (void)load(movexaImageUrl(reference, baseUrl));
      break;
  }
  emit imageChanged();
}

QCoro::Task<void> SidebarAvatar::load(QString url) {
  QPointer self(this);
  const int generation = _generation;
  QCoro::Task<QImage> loading = loadAvatarImage(std::move(url));
  const QImage image = co_await std::move(loading);
  if (!self || generation != _generation) co_return;
  _image = image;
  update();
  emit imageChanged();
}

void SidebarAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 20, 20);
  p.setClipPath(clip);
  if (!_image.isNull()) {
    // Scaled to cover the square, centred.
    const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                       scaled.width(), scaled.height());
    p.drawImage(target, _image);
    return;
  }
  const QColor ground = _light ? QColor(Qt::black) : QColor(Qt::white);
  p.fillRect(rect(), ground);
  QFont f = font();
  f.setPixelSize(17);
  f.setWeight(QFont::Bold);
  p.setFont(f);
  p.setPen(_light ? Qt::white : Qt::black);
  p.drawText(rect(), Qt::AlignCenter, _letter);
}

}  // namespace tellumo::app
