/*
 * Encodes a text with libqrencode into a grid of dark and light modules and paints it, either in a
 * widget or into an image. Both ways share the two helpers below, so they look the same for the
 * same size and margin. The widget encodes when its text changes and keeps the grid for later
 * paints; a width of 0 marks a text without a code.
 */
#include "shared/widgets/quillon_qr_code_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include <qrencode.h>

namespace tellumo::app {

namespace {

// The modules of `data`, row by row; empty when it cannot be encoded.
std::vector<unsigned char> qrCodeViewModules(const QString& data, int* width) {
  *width = 0;
  // The library's size limit applies to these UTF-8 bytes, so a text with many non-ASCII letters
  // reaches it with fewer characters.
  const QByteArray bytes = data.toUtf8();
  if (bytes.isEmpty()) return {};
  QRcode* code =
      QRcode_encodeData(int(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_L);
  if (!code) return {};
  std::vector<unsigned char> modules(size_t(code->width) * size_t(code->width));
  // Only the lowest bit tells dark from light; the library keeps other information in the higher
  // bits.
  for (size_t i = 0; i < modules.size(); ++i) modules[i] = code->data[i] & 1;
  *width = code->width;
  // The library allocated the code, so it is freed here, after the modules and the width are
  // copied out.
  QRcode_free(code);
  return modules;
}

void qrCodeViewPaint(QPainter& painter, const QRectF& box, int width,
                     const std::vector<unsigned char>& modules, int margin) {
  // Comes before the checks, so an invalid code still gives a white area, and render() gets its
  // new image's unset pixels filled.
  painter.fillRect(box, Qt::white);
  if (width <= 0) return;
  const QRectF inner = box.adjusted(margin, margin, -margin, -margin);
  // A 200 box with margin 10 and 25 modules gives 180 / 25 = 7.2 pixels per module. Rounded to
  // whole pixels, module 0 spans 10 to 17 and module 4 spans 38 to 46, so widths differ by at most
  // one.
  const double cell = std::min(inner.width(), inner.height()) / width;
  if (cell <= 0) return;
  const QPointF origin(inner.center().x() - cell * width / 2.0,
                       inner.center().y() - cell * width / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!modules[size_t(y) * size_t(width) + size_t(x)]) continue;
      // Whole pixels at both edges: neighbouring modules meet without seams.
      const double left = std::floor(origin.x() + x * cell);
      const double top = std::floor(origin.y() + y * cell);
      const double right = std::floor(origin.x() + (x + 1) * cell);
      const double bottom = std::floor(origin.y() + (y + 1) * cell);
      painter.drawRect(QRectF(left, top, right - left, bottom - top));
    }
  }
}

}  // namespace

QuillonQrCodeView::QuillonQrCodeView(QString data, int size, QWidget* parent, int margin)
    : QWidget(parent), _data(std::move(data)), _size(size), _margin(margin) {
  setFixedSize(size, size);
  encode();
}

void QuillonQrCodeView::setData(const QString& data) {
  if (data == _data) return;
  _data = data;
  encode();
  update();
}

// Sets _width and _modules together; painting indexes the one by the other, so they have to match.
void QuillonQrCodeView::encode() { _modules = qrCodeViewModules(_data, &_width); }

QSize QuillonQrCodeView::sizeHint() const { return QSize(_size, _size); }

void QuillonQrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qrCodeViewPaint(painter, QRectF(rect()), _width, _modules, _margin);
}

QImage QuillonQrCodeView::render(const QString& data, int size, int margin) {
  int width = 0;
  const std::vector<unsigned char> modules = qrCodeViewModules(data, &width);
  if (width <= 0 || size <= 0) return {};
  QImage image(size, size, QImage::Format_RGB32);
  QPainter painter(&image);
  qrCodeViewPaint(painter, QRectF(0, 0, size, size), width, modules, margin);
  // The painter has to let go of the image before it is returned.
  painter.end();
  return image;
}

}  // namespace tellumo::app

#include "moc_quillon_qr_code_view.cpp"
