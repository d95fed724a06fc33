#include "shared/widgets/map/marker_stamp.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tellumo::app {

namespace {

// Room around a painted marker's box, logical pixels.
constexpr double kMarkerStampPadding = 8;

// The raster engine's multiplication of a premultiplied pixel by an alpha, the
// same rounding in every channel, so blended stamps equal painted pictures.
inline uint markerStampByteMul(uint x, uint a) {
  uint t = (x & 0xff00ffu) * a;
  t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
  t &= 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
  x &= 0xff00ff00u;
  return x | t;
}

}  // namespace

std::shared_ptr<const MarkerStamp> MarkerStamp::fromPicture(const QPixmap& picture, qreal dpr) {
  const QSizeF logical = picture.deviceIndependentSize();
  const QSize pixels(static_cast<int>(std::ceil(logical.width() * dpr - 1e-9)),
                     static_cast<int>(std::ceil(logical.height() * dpr - 1e-9)));
  QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(dpr);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(0, 0), picture);
  }
  return std::shared_ptr<const MarkerStamp>(new MarkerStamp(image, image.rect(), QPoint(0, 0), dpr));
}

namespace {

// The device pixels a paint is taken in, relative to its box's top-left corner: whole
// pixels, so what is painted lands on the same pixels as in the whole box.
QRect markerStampTaken(QSizeF size, qreal dpr, const QRectF& area) {
  if (!area.isEmpty()) return QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
  const int pad = static_cast<int>(std::ceil(kMarkerStampPadding * dpr));
  return QRect(-pad, -pad, static_cast<int>(std::ceil(size.width() * dpr)) + 2 * pad,
               static_cast<int>(std::ceil(size.height() * dpr)) + 2 * pad);
}

}  // namespace

std::shared_ptr<const MarkerStamp> MarkerStamp::fromPaint(
    const std::function<void(QPainter&, const QRectF&)>& paint, QSizeF size, qreal dpr,
    const QRectF& area) {
  const QRect taken = markerStampTaken(size, dpr, area);
  QImage image(taken.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(dpr);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-taken.left() / dpr, -taken.top() / dpr);
    paint(painter, QRectF(QPointF(0, 0), size));
  }
  return std::shared_ptr<const MarkerStamp>(
      new MarkerStamp(image, image.rect(), -taken.topLeft(), dpr));
}

MarkerStamp::MarkerStamp(const QImage& pixels, const QRect& part, QPoint boxOffset, qreal dpr)
    : _boxOffset(boxOffset), _dpr(dpr) {
  // Only the part that is not fully transparent is kept: most of a padded box is empty.
  // One pass finds each row's span; the rows' spans give the part's bounds.
  const int width = part.width();
  const int height = part.height();
  const uchar* bits = pixels.constBits() + qsizetype(part.top()) * pixels.bytesPerLine() +
                      qsizetype(part.left()) * 4;
  const qsizetype stride = pixels.bytesPerLine();
  std::vector<Span> spans(static_cast<std::size_t>(height));
  std::vector<Span> opaque(static_cast<std::size_t>(height));
  int top = height, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint*>(bits + y * stride);
    int first = 0;
    while (first < width && (row[first] >> 24) == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while ((row[last] >> 24) == 0) --last;
    spans[std::size_t(y)] = Span{first, last};
    Span longest;
    for (int x = first; x <= last; ++x) {
      if ((row[x] >> 24) != 255) continue;
      int end = x;
      while (end < last && (row[end + 1] >> 24) == 255) ++end;
      if (end - x > longest.last - longest.first) longest = Span{x, end};
      x = end;
    }
    opaque[std::size_t(y)] = longest;
    top = std::min(top, y), bottom = y;
    left = std::min(left, first), right = std::max(right, last);
  }
  if (bottom < 0) {
    _pixels = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    _pixels.fill(Qt::transparent);
    _rows.assign(1, Span{});
    _opaque.assign(1, Span{});
    return;
  }
  const QRect used(QPoint(left, top), QPoint(right, bottom));
  if (used == pixels.rect() && part == pixels.rect()) {
    _pixels = pixels;
  } else {
    _pixels = pixels.copy(used.translated(part.topLeft()));
    _boxOffset -= used.topLeft();
  }
  _pixels.setDevicePixelRatio(dpr);
  _rows.resize(std::size_t(used.height()));
  _opaque.resize(std::size_t(used.height()));
  for (int y = 0; y < used.height(); ++y) {
    const Span& span = spans[std::size_t(top + y)];
    // Rows left empty keep an empty span.
    if (span.last >= span.first) _rows[std::size_t(y)] = Span{span.first - left, span.last - left};
    const Span& run = opaque[std::size_t(top + y)];
    if (run.last >= run.first) _opaque[std::size_t(y)] = Span{run.first - left, run.last - left};
  }
}

void MarkerStamp::coverRows(QPoint boxAt, MarkerCover& cover, MarkerRowSkip* hidden) const {
  const QPoint origin = boxAt - _boxOffset;
  const QRect& clip = cover._clip;
  for (int y = 0; y < _pixels.height(); ++y) {
    hidden[y] = MarkerRowSkip{};
    const int row = origin.y() + y;
    if (row < clip.top() || row > clip.bottom()) continue;
    MarkerCover::Run& run = cover._runs[std::size_t(row - clip.top())];
    const Span& span = _rows[std::size_t(y)];
    const int start = std::max(origin.x() + span.first, clip.left());
    const int end = std::min(origin.x() + span.last, clip.right());
    if (start > end) continue;
    const int coveredFirst = std::max(start, run.first);
    const int coveredLast = std::min(end, run.last);
    if (coveredFirst <= coveredLast) {
      hidden[y] = MarkerRowSkip{coveredFirst - origin.x(), coveredLast - origin.x()};
      // Its opaque run lies inside its span: a row hidden whole adds nothing.
      if (coveredFirst == start && coveredLast == end) continue;
    }
    const Span& opaque = _opaque[std::size_t(y)];
    if (opaque.last < opaque.first) continue;
    const int first = origin.x() + opaque.first;
    const int last = origin.x() + opaque.last;
    if (run.last < run.first) {
      run = {first, last};
    } else if (first <= run.last + 1 && run.first <= last + 1) {
      run = {std::min(first, run.first), std::max(last, run.last)};
    } else if (last - first > run.last - run.first) {
      // Runs apart: the wider one is kept, which only ever hides less.
      run = {first, last};
    }
  }
}

namespace {

// `count` stamp pixels over as many below, in the raster engine's source-over.
void blendMarkerStampRun(const uint* from, uint* to, int count) {
  // Without a branch: an opaque pixel multiplies the one below by 0 and a
  // transparent one by 255, which give exactly nothing and exactly it.
  int x = 0;
#if defined(__SSE2__)
  const __m128i full = _mm_set1_epi32(255);
  const __m128i redBlue = _mm_set1_epi32(0x00ff00ff);
  const __m128i half = _mm_set1_epi16(0x80);
  for (; x + 4 <= count; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
    __m128i alpha = _mm_sub_epi32(full, _mm_srli_epi32(s, 24));
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, redBlue), alpha);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), alpha);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_andnot_si128(redBlue, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
    const __m128i blended = _mm_add_epi32(s, _mm_or_si128(rb, ag));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), blended);
  }
#endif
  for (; x < count; ++x) {
    const uint s = from[x];
    to[x] = s + markerStampByteMul(to[x], 255 - (s >> 24));
  }
}

}  // namespace

void MarkerStamp::blendInto(uchar* bits, qsizetype stride, QPoint boxAt, const QRect& clip,
                            const MarkerRowSkip* hidden) const {
  const QPoint origin = boxAt - _boxOffset;
  const int firstRow = std::max(0, clip.top() - origin.y());
  const int lastRow = std::min(_pixels.height() - 1, clip.bottom() - origin.y());
  const int left = clip.left() - origin.x();    // first stamp column inside the clip
  const int right = clip.right() - origin.x();  // last one
  for (int y = firstRow; y <= lastRow; ++y) {
    const Span& span = _rows[std::size_t(y)];
    const int start = std::max(span.first, left);
    const int end = std::min(span.last, right) + 1;
    if (start >= end) continue;
    const auto* from = reinterpret_cast<const uint*>(_pixels.constScanLine(y));
    auto* to = reinterpret_cast<uint*>(bits + (origin.y() + y) * stride) + origin.x();
    const MarkerRowSkip skip = hidden ? hidden[y] : MarkerRowSkip{};
    if (skip.last < skip.first) {
      blendMarkerStampRun(from + start, to + start, end - start);
      continue;
    }
    // Left and right of the hidden columns.
    const int before = std::min(end, skip.first);
    if (before > start) blendMarkerStampRun(from + start, to + start, before - start);
    const int after = std::max(start, skip.last + 1);
    if (end > after) blendMarkerStampRun(from + after, to + after, end - after);
  }
}

}  // namespace tellumo::app
