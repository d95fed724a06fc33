/*
 * Renders a path into an off-screen image and softens it with repeated box blurs. blurredPicture
 * does the work and reports where the image belongs; paintBlurred draws it there at once. Nothing
 * is cached, so each paintBlurred call with a real sigma blurs anew.
 */
#include "shared/widgets/quillon_blur.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tellumo::app {

QImage blurredPicture(const QPainterPath& path, const QColor& color, double sigma, QPointF* at) {
  // Room for the spread: sigma 4 gives radius 4, three passes reach 12 pixels, and the margin is
  // 12.
  const double margin = std::ceil(sigma * 3);
  const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin);
  // Premultiplied channels can be averaged directly without transparent pixels tinting the edges.
  QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the raw pixels are changed.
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
  // A running sum over the window: the same integer means as summing each window anew.
  const auto blurLine = [radius](QRgb* px, int count, int stride, std::vector<QRgb>& tmp) {
    tmp.resize(static_cast<std::size_t>(count));
    int a = 0, r = 0, g = 0, b = 0, n = 0;
    const auto take = [&](QRgb c, int sign) {
      a += sign * qAlpha(c), r += sign * qRed(c), g += sign * qGreen(c), b += sign * qBlue(c);
      n += sign;
    };
    // The window of the first pixel holds only what lies to its right. n counts the pixels really
    // inside, so the ends of a line are not darkened.
    for (int k = 0; k <= std::min(count - 1, radius); ++k) take(px[k * stride], 1);
    for (int i = 0; i < count; ++i) {
      tmp[static_cast<std::size_t>(i)] = qRgba(r / n, g / n, b / n, a / n);
      // Moves the window on for the next pixel: with radius 2 at i = 2, pixel 5 enters and pixel 0
      // leaves. Results go to tmp because px must still hold the originals when they leave.
      if (i + radius + 1 < count) take(px[(i + radius + 1) * stride], 1);
      if (i - radius >= 0) take(px[(i - radius) * stride], -1);
    }
    for (int i = 0; i < count; ++i) px[i * stride] = tmp[static_cast<std::size_t>(i)];
  };
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const int stride = static_cast<int>(image.bytesPerLine() / 4);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) blurLine(bits + y * stride, w, 1, line);
    for (int x = 0; x < w; ++x) blurLine(bits + x, h, stride, line);
  }
  *at = box.topLeft();
  return image;
}

void paintBlurred(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma) {
  // Needed because the radius is at least 1, which would soften even a zero sigma.
  if (sigma <= 0.01) {
    painter.fillPath(path, color);
    return;
  }
  QPointF at;
  const QImage image = blurredPicture(path, color, sigma, &at);
  painter.drawImage(at, image);
}

}  // namespace tellumo::app
