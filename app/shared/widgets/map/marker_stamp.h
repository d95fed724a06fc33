#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPixmap;

namespace tellumo::app {

// A marker's look as premultiplied device pixels, each row cut to the part that
// is not fully transparent, so a frame blends thousands of markers without a
// painter call for each. The blend is the raster engine's own source-over, so a
// stamp leaves the same pixels as drawing the picture with a painter at whole
// device pixels.
class MarkerStamp final {
 public:
  // A picture as a painter draws it at its logical size on a device of `dpr`.
  [[nodiscard]] static std::shared_ptr<const MarkerStamp> fromPicture(const QPixmap& picture,
                                                                      qreal dpr);
  // What `paint` draws into a box of `size` logical pixels, with room around
  // the box for what it draws beyond (a pen's half, a shadow). With an `area`
  // (box coordinates) only that part is kept: a paint that covers a small part
  // of its box is cheaper to take.
  [[nodiscard]] static std::shared_ptr<const MarkerStamp> fromPaint(
      const std::function<void(QPainter&, const QRectF&)>& paint, QSizeF size, qreal dpr,
      const QRectF& area = QRectF());

  [[nodiscard]] qreal devicePixelRatio() const { return _dpr; }
  // The device pixels the stamp covers with the box's top-left corner on `boxAt`.
  [[nodiscard]] QRect deviceBounds(QPoint boxAt) const {
    return QRect(boxAt - _boxOffset, _pixels.size());
  }

  // Blends the stamp over `bits` (32-bit premultiplied rows of `stride` bytes)
  // with the box's top-left corner on device pixel `boxAt`, inside `clip` only.
  void blendInto(uchar* bits, qsizetype stride, QPoint boxAt, const QRect& clip) const;

 private:
  struct Span {
    int first = 0;  // first and last pixel of the row that is not fully transparent
    int last = -1;
  };

  // The stamp of `part` of `pixels`; the box's top-left corner lies `boxOffset`
  // from the part's top-left pixel.
  MarkerStamp(const QImage& pixels, const QRect& part, QPoint boxOffset, qreal dpr);

  QImage _pixels;     // ARGB32_Premultiplied
  QPoint _boxOffset;  // device pixel of `_pixels` on the box's top-left corner
  qreal _dpr = 1;
  std::vector<Span> _rows;
};

}  // namespace tellumo::app
