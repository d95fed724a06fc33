/*
 * Encodes the text once, when the widget is built, into an image of one pixel per module, and
 * scales that image up on each paint. Without an image the placeholder, if given, fills the widget
 * through a layout and nothing is painted.
 */
#include "shared/widgets/qr_code_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include <qrencode.h>

namespace tellumo::app {

QrCodeView::QrCodeView(const QString& payload, int size, int margin, QWidget* placeholder,
                       QWidget* parent)
    : QWidget(parent), _modules(encode(payload)), _size(size), _margin(margin) {
  setFixedSize(size, size);
  if (!_modules && placeholder) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(placeholder);
  }
}

std::optional<QImage> QrCodeView::encode(const QString& payload) {
  const QByteArray bytes = payload.toUtf8();
  if (bytes.isEmpty()) return std::nullopt;
  // Version 0 lets libqrencode choose the smallest symbol that holds the bytes.
  QRcode* code =
      QRcode_encodeData(static_cast<int>(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  QImage image(code->width, code->width, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Only the lowest bit of a module's byte is its colour; the others describe its role in the
      // symbol.
      image.setPixel(x, y, (code->data[y * code->width + x] & 1) ? 1 : 0);
    }
  }
  QRcode_free(code);
  return image;
}

void QrCodeView::paintEvent(QPaintEvent*) {
  if (!_modules) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const int inner = _size - 2 * _margin;
  const int modules = _modules->width();
  // Whole pixels per module keep the edges sharp for scanners.
  const int scale = std::max(1, inner / modules);
  // With size 200, margin 16 and 25 modules: inner is 168, scale 6, drawn 150 and offset 25, so
  // the leftover pixels widen the margin.
  const int drawn = scale * modules;
  const int offset = (_size - drawn) / 2;
  painter.drawImage(QRect(offset, offset, drawn, drawn), *_modules);
}

}  // namespace tellumo::app
