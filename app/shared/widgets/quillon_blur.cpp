#include "shared/widgets/quillon_blur.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tellumo::app {

void paintBlurred(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma) {
  if (sigma <= 0.01) {
    painter.fillPath(path, color);
    return;
  }
  const double margin = std::ceil(sigma * 3);
  const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin);
  QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter ip(&image);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.translate(-box.topLeft());
    ip.fillPath(path, color);
  }
  // A box blur run three times in each direction approximates a Gaussian of this sigma.
  const int radius = std::max(1, static_cast<int>(std::lround(sigma)));
  const int w = image.width();
  const int h = image.height();
  std::vector<QRgb> line;
  const auto blurLine = [radius](QRgb* px, int count, int stride, std::vector<QRgb>& tmp) {
    tmp.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      int a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int k = std::max(0, i - radius); k <= std::min(count - 1, i + radius); ++k) {
        const QRgb c = px[k * stride];
        a += qAlpha(c), r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
      }
      tmp[static_cast<std::size_t>(i)] = qRgba(r / n, g / n, b / n, a / n);
    }
    for (int i = 0; i < count; ++i) px[i * stride] = tmp[static_cast<std::size_t>(i)];
  };
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const int stride = static_cast<int>(image.bytesPerLine() / 4);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) blurLine(bits + y * stride, w, 1, line);
    for (int x = 0; x < w; ++x) blurLine(bits + x, h, stride, line);
  }
  painter.drawImage(box.topLeft(), image);
}

}  // namespace tellumo::app
