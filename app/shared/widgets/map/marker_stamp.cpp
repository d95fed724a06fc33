#include "shared/widgets/map/marker_stamp.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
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
    keepRows();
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
  keepRows();
}

void MarkerStamp::keepRows() {
  _bits = _pixels.constBits();
  _stride = _pixels.bytesPerLine();
  _height = _pixels.height();
}

void MarkerStamp::coverRows(QPoint boxAt, MarkerCover& cover, MarkerRowSkip* hidden) const {
  const QPoint origin = boxAt - _boxOffset;
  const QRect& clip = cover._clip;
  const int firstRow = std::max(0, clip.top() - origin.y());
  const int lastRow = std::min(_height - 1, clip.bottom() - origin.y());
  for (int y = firstRow; y <= lastRow; ++y) {
    hidden[y] = MarkerRowSkip{};
    const int row = origin.y() + y;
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

#if defined(__x86_64__)
// The same arithmetic eight pixels at a time, so a marker's row costs a step or
// two instead of a loop over its last pixels.
__attribute__((target("avx2"))) inline __m256i blendMarkerStampPixels(__m256i s, __m256i d) {
  const __m256i full = _mm256_set1_epi32(255);
  const __m256i redBlue = _mm256_set1_epi32(0x00ff00ff);
  const __m256i half = _mm256_set1_epi16(0x80);
  __m256i alpha = _mm256_sub_epi32(full, _mm256_srli_epi32(s, 24));
  alpha = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
  __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(d, redBlue), alpha);
  __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), alpha);
  rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
  ag = _mm256_andnot_si256(redBlue,
                           _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
  return _mm256_add_epi32(s, _mm256_or_si256(rb, ag));
}

__attribute__((target("avx2"))) inline __m256i load(const uint* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) void blendMarkerStampRunAvx2(const uint* from, uint* to,
                                                             int count) {
  if (count < 8) {
    blendMarkerStampRun(from, to, count);
    return;
  }
  int x = 0;
  for (; count - x > 16; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                        blendMarkerStampPixels(load(from + x), load(to + x)));
  const int last = count - 8;
  if (last == x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                        blendMarkerStampPixels(load(from + x), load(to + x)));
    return;
  }
  // The last 9 to 16 pixels as two steps that may overlap: both read what lies
  // below before either writes, so no pixel is blended twice.
  const __m256i ahead = blendMarkerStampPixels(load(from + x), load(to + x));
  const __m256i tail = blendMarkerStampPixels(load(from + last), load(to + last));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + last), tail);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), ahead);
}

#endif

using BlendMarkerStampRun = void (*)(const uint*, uint*, int);

BlendMarkerStampRun markerStampBlend() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return blendMarkerStampRunAvx2;
#endif
  return blendMarkerStampRun;
}

const BlendMarkerStampRun blendMarkerStampColumns = markerStampBlend();

// Nearest-neighbour columns of one row: `count` pixels from `from` at `columns`.
void copyColumns(const uint* from, const int* columns, uint* to, int count, int /*fromCount*/) {
  for (int x = 0; x < count; ++x) to[x] = from[columns[x]];
}

void blendColumns(const uint* from, const int* columns, uint* to, int count, int /*fromCount*/) {
  for (int x = 0; x < count; ++x) {
    const uint s = from[columns[x]];
    if (s) to[x] = s + markerStampByteMul(to[x], 255 - (s >> 24));
  }
}

#if defined(__x86_64__)
// Eight pixels of the row at `columns`, in a step: a picture is scaled by less than
// two either way, so they lie within eight (scaled up) or sixteen (down) that are
// loaded together and put in place by shuffles (a gather of each pixel cost more
// than the scalar loop). False where they lie further apart or past the row's end.
__attribute__((target("avx2"))) inline bool gatherEight(const uint* from, const int* columns,
                                                        int fromCount, __m256i* pixels) {
  const int first = columns[0];
  const int reach = columns[7] - first;
  if (reach > 15 || first + (reach > 7 ? 16 : 8) > fromCount) return false;
  const __m256i offsets = _mm256_sub_epi32(load(reinterpret_cast<const uint*>(columns)),
                                           _mm256_set1_epi32(first));
  const __m256i low = _mm256_permutevar8x32_epi32(load(from + first), offsets);
  if (reach <= 7) {
    *pixels = low;
    return true;
  }
  // Each pixel from the half its source lies in.
  const __m256i high = _mm256_permutevar8x32_epi32(load(from + first + 8), offsets);
  *pixels = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(7)));
  return true;
}

__attribute__((target("avx2"))) void copyColumnsAvx2(const uint* from, const int* columns,
                                                     uint* to, int count, int fromCount) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i pixels;
    if (gatherEight(from, columns + x, fromCount, &pixels))
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), pixels);
    else
      copyColumns(from, columns + x, to + x, 8, fromCount);
  }
  copyColumns(from, columns + x, to + x, count - x, fromCount);
}

// Eight fully transparent pixels, as most of a line's picture is around its
// strokes, leave the ones below untouched.
__attribute__((target("avx2"))) void blendColumnsAvx2(const uint* from, const int* columns,
                                                      uint* to, int count, int fromCount) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i pixels;
    if (!gatherEight(from, columns + x, fromCount, &pixels)) {
      blendColumns(from, columns + x, to + x, 8, fromCount);
      continue;
    }
    if (_mm256_testz_si256(pixels, pixels)) continue;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                        blendMarkerStampPixels(pixels, load(to + x)));
  }
  blendColumns(from, columns + x, to + x, count - x, fromCount);
}
#endif

using PixelColumns = void (*)(const uint*, const int*, uint*, int, int);

PixelColumns columnCopy() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return copyColumnsAvx2;
#endif
  return copyColumns;
}

PixelColumns columnBlend() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return blendColumnsAvx2;
#endif
  return blendColumns;
}

const PixelColumns copyColumnsOfRow = columnCopy();
const PixelColumns blendColumnsOfRow = columnBlend();

}  // namespace

void blendPremultipliedRun(const uint* from, uint* to, int count) {
  if (count > 0) blendMarkerStampColumns(from, to, count);
}

void copyPixelColumns(const uint* from, const int* columns, uint* to, int count, int fromCount) {
  if (count > 0) copyColumnsOfRow(from, columns, to, count, fromCount);
}

void blendPixelColumns(const uint* from, const int* columns, uint* to, int count, int fromCount) {
  if (count > 0) blendColumnsOfRow(from, columns, to, count, fromCount);
}

void MarkerStamp::blendInto(uchar* bits, qsizetype stride, QPoint boxAt, const QRect& clip,
                            const MarkerRowSkip* hidden) const {
  const QPoint origin = boxAt - _boxOffset;
  const int firstRow = std::max(0, clip.top() - origin.y());
  const int lastRow = std::min(_height - 1, clip.bottom() - origin.y());
  const int left = clip.left() - origin.x();    // first stamp column inside the clip
  const int right = clip.right() - origin.x();  // last one
  for (int y = firstRow; y <= lastRow; ++y) {
    const Span& span = _rows[std::size_t(y)];
    const int start = std::max(span.first, left);
    const int end = std::min(span.last, right) + 1;
    if (start >= end) continue;
    const auto* from = reinterpret_cast<const uint*>(_bits + y * _stride);
    auto* to = reinterpret_cast<uint*>(bits + (origin.y() + y) * stride) + origin.x();
    const MarkerRowSkip skip = hidden ? hidden[y] : MarkerRowSkip{};
    if (skip.last < skip.first) {
      blendMarkerStampColumns(from + start, to + start, end - start);
      continue;
    }
    // Left and right of the hidden columns.
    const int before = std::min(end, skip.first);
    if (before > start) blendMarkerStampColumns(from + start, to + start, before - start);
    const int after = std::max(start, skip.last + 1);
    if (end > after) blendMarkerStampColumns(from + after, to + after, end - after);
  }
}

}  // namespace tellumo::app
