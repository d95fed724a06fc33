#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPixmap;

namespace tellumo::app {

class MarkerCover;

// Columns of one stamp row that stamps above hide (none when last < first).
struct MarkerRowSkip {
  int first = 0;
  int last = -1;
};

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

  [[nodiscard]] int rowCount() const { return _height; }

  // Blends the stamp over `bits` (32-bit premultiplied rows of `stride` bytes)
  // with the box's top-left corner on device pixel `boxAt`, inside `clip` only,
  // each row but the columns `hidden` gives for it (one entry per stamp row).
  void blendInto(uchar* bits, qsizetype stride, QPoint boxAt, const QRect& clip,
                 const MarkerRowSkip* hidden = nullptr) const;

  // Taken for the stamps of a frame from the top one down: sets in `hidden` the
  // columns of each row inside `cover`'s clip that lie under opaque pixels of
  // stamps taken before (other rows are left as they are), then adds this stamp's
  // opaque pixels to `cover`.
  void coverRows(QPoint boxAt, MarkerCover& cover, MarkerRowSkip* hidden) const;

 private:
  struct Span {
    int first = 0;  // first and last pixel of the row that is not fully transparent
    int last = -1;
  };

  // The stamp of `part` of `pixels`; the box's top-left corner lies `boxOffset`
  // from the part's top-left pixel.
  MarkerStamp(const QImage& pixels, const QRect& part, QPoint boxOffset, qreal dpr);
  void keepRows();

  QImage _pixels;  // ARGB32_Premultiplied
  // Its rows as the blend reads them, thousands of times a frame.
  const uchar* _bits = nullptr;
  qsizetype _stride = 0;
  int _height = 0;
  QPoint _boxOffset;  // device pixel of `_pixels` on the box's top-left corner
  qreal _dpr = 1;
  std::vector<Span> _rows;
  std::vector<Span> _opaque;  // per row, its longest run of fully opaque pixels
};

// `count` premultiplied pixels blended over as many, as a stamp's rows are.
void blendPremultipliedRun(const uint* from, uint* to, int count);
// `count` pixels of the row `from` (`fromCount` long) at `columns`, the nearest
// neighbours of a picture scaled by less than two either way: copied into `to`,
// or blended over it with fully transparent ones left out.
void copyPixelColumns(const uint* from, const int* columns, uint* to, int count, int fromCount);
void blendPixelColumns(const uint* from, const int* columns, uint* to, int count, int fromCount);

// Per device row, one run of pixels that stamps blended later overwrite: a fully
// opaque source pixel leaves exactly itself, whatever lies below. Whatever an
// earlier stamp would blend inside the run is never seen.
class MarkerCover final {
 public:
  void reset(const QRect& clip) {
    _clip = clip;
    _runs.assign(std::size_t(std::max(0, clip.height())), Run{});
  }

 private:
  friend class MarkerStamp;
  struct Run {
    int first = 0;
    int last = -1;
  };
  QRect _clip;
  std::vector<Run> _runs;
};

}  // namespace tellumo::app
