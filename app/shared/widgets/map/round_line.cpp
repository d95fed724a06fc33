#include "shared/widgets/map/round_line.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tellumo::app {

namespace {

// Rows of a strip whose distances are worked out together: a strip of a wide
// picture stays in the cache.
constexpr int kStripRows = 32;
// Columns of a cell of a strip: only the cells a segment comes near are cleared
// and blended.
constexpr int kCellColumns = 32;

struct Segment {
  float ax, ay;                    // start
  float ex, ey;                    // end less start
  float inverse;                   // 1 / |e|^2, 0 where the ends meet
  float left, top, right, bottom;  // bounds, widened by the reach
};

// A premultiplied colour, channels 0-255.
struct Paint {
  float a = 0, r = 0, g = 0, b = 0;
};

Paint paintOf(const QColor& colour, double opacity) {
  const float alpha = float(colour.alphaF() * opacity);
  return {alpha * 255, float(colour.redF()) * alpha * 255, float(colour.greenF()) * alpha * 255,
          float(colour.blueF()) * alpha * 255};
}

// The least of `to` and the squared distance from the segment to the centres of
// `count` pixels of a row, the first `x` to the right of the segment's start and
// `y` below it.
void nearestRow(float* to, int count, float x, float y, const Segment& s) {
  for (int i = 0; i < count; ++i, x += 1) {
    const float t = std::min(std::max((x * s.ex + y * s.ey) * s.inverse, 0.0f), 1.0f);
    const float dx = x - t * s.ex, dy = y - t * s.ey;
    to[i] = std::min(to[i], dx * dx + dy * dy);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void nearestRowAvx2(float* to, int count, float x, float y,
                                                    const Segment& s) {
  const __m256 ex = _mm256_set1_ps(s.ex), ey = _mm256_set1_ps(s.ey);
  const __m256 inverse = _mm256_set1_ps(s.inverse);
  const __m256 dy0 = _mm256_set1_ps(y);
  const __m256 along = _mm256_mul_ps(dy0, ey);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
  __m256 xs = _mm256_add_ps(_mm256_set1_ps(x), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 eight = _mm256_set1_ps(8);
  int i = 0;
  for (; i + 8 <= count; i += 8, xs = _mm256_add_ps(xs, eight)) {
    __m256 t = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(xs, ex), along), inverse);
    t = _mm256_min_ps(_mm256_max_ps(t, zero), one);
    const __m256 dx = _mm256_sub_ps(xs, _mm256_mul_ps(t, ex));
    const __m256 dy = _mm256_sub_ps(dy0, _mm256_mul_ps(t, ey));
    const __m256 d = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    _mm256_storeu_ps(to + i, _mm256_min_ps(_mm256_loadu_ps(to + i), d));
  }
  nearestRow(to + i, count - i, x + float(i), y, s);
}
#endif

using NearestRow = void (*)(float*, int, float, float, const Segment&);

NearestRow nearestRowFunction() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return nearestRowAvx2;
#endif
  return nearestRow;
}

const NearestRow nearestRowOf = nearestRowFunction();

struct Scratch {
  std::vector<Segment> segments;
  std::vector<float> distances;  // squared, per pixel of a strip
  std::vector<char> cells;       // per cell of a strip: a segment comes near
};

}  // namespace

bool strokeRoundLine(QImage& image, const QRect& clip, const std::vector<QPolygonF>& runs,
                     const MapPolyline& line, double dpr) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  const QRect box = clip & image.rect();
  if (box.isEmpty()) return true;
  const double opacity = std::clamp(line.opacity, 0.0, 1.0);
  const float inner = float(std::max(0.0, line.width / 2) * dpr);
  const float border = line.borderWidth > 0 ? float(line.borderWidth * dpr) : 0.0f;
  const float outer = inner + border;
  // Beyond half a pixel past the edge a pixel is not covered at all.
  const float reach = outer + 0.5f;
  const float reachSquared = reach * reach;
  const Paint fill = paintOf(line.colour, opacity);
  const Paint under = border > 0 ? paintOf(line.borderColour, opacity) : Paint{};

  thread_local Scratch scratch;
  std::vector<Segment>& segments = scratch.segments;
  segments.clear();
  // Segments are cut to the box widened by the reach first: what lies beyond is
  // nearest to no pixel in it, and the ends of a long one far off would lose
  // their precision as floats.
  const double reachOut = double(reach) + 1;
  const double clipLeft = box.left() - reachOut, clipRight = box.right() + 1 + reachOut;
  const double clipTop = box.top() - reachOut, clipBottom = box.bottom() + 1 + reachOut;
  const auto cut = [&](QPointF& a, QPointF& b) {
    const QPointF d = b - a;
    double from = 0, to = 1;
    for (const auto& [p, q] :
         {std::pair{-d.x(), a.x() - clipLeft}, std::pair{d.x(), clipRight - a.x()},
          std::pair{-d.y(), a.y() - clipTop}, std::pair{d.y(), clipBottom - a.y()}}) {
      if (p == 0) {
        if (q < 0) return false;
      } else if (p < 0) {
        from = std::max(from, q / p);
      } else {
        to = std::min(to, q / p);
      }
    }
    if (!(from <= to)) return false;
    b = a + d * to;
    a = a + d * from;
    return true;
  };
  for (const QPolygonF& run : runs) {
    for (qsizetype i = 0; i + 1 < run.size(); ++i) {
      QPointF a = run[i] * dpr;
      QPointF b = run[i + 1] * dpr;
      if (!std::isfinite(a.x() + a.y() + b.x() + b.y()) || !cut(a, b)) continue;
      Segment s{};
      s.ax = float(a.x());
      s.ay = float(a.y());
      s.ex = float(b.x() - a.x());
      s.ey = float(b.y() - a.y());
      const float length = s.ex * s.ex + s.ey * s.ey;
      s.inverse = length > 0 ? 1 / length : 0;
      s.left = float(std::min(a.x(), b.x())) - reach;
      s.right = float(std::max(a.x(), b.x())) + reach;
      s.top = float(std::min(a.y(), b.y())) - reach;
      s.bottom = float(std::max(a.y(), b.y())) + reach;
      segments.push_back(s);
    }
  }
  if (segments.empty()) return true;

  const int width = box.width();
  const int columns = (width + kCellColumns - 1) / kCellColumns;
  scratch.distances.resize(std::size_t(width) * kStripRows);
  scratch.cells.resize(std::size_t(columns));
  float* distances = scratch.distances.data();
  char* cells = scratch.cells.data();
  auto* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();

  for (int top = box.top(); top <= box.bottom(); top += kStripRows) {
    const int bottom = std::min(box.bottom(), top + kStripRows - 1);
    const auto near = [&](const Segment& s) {
      return s.bottom >= float(top) && s.top <= float(bottom + 1);
    };
    std::fill_n(cells, columns, 0);
    bool any = false;
    for (const Segment& s : segments) {
      if (!near(s)) continue;
      const int first = std::clamp(int(std::floor(s.left)) - box.left(), 0, width - 1);
      const int last = std::clamp(int(std::ceil(s.right)) - box.left(), 0, width - 1);
      std::fill(cells + first / kCellColumns, cells + last / kCellColumns + 1, 1);
      any = true;
    }
    if (!any) continue;
    const int rows = bottom - top + 1;
    for (int cell = 0; cell < columns; ++cell) {
      if (!cells[cell]) continue;
      const int from = cell * kCellColumns;
      const int count = std::min(kCellColumns, width - from);
      for (int row = 0; row < rows; ++row)
        std::fill_n(distances + std::size_t(row) * width + from, count, reachSquared);
    }
    // Each segment's squared distance to the pixel centres near it, the least kept.
    for (const Segment& s : segments) {
      if (!near(s)) continue;
      const int firstRow = std::max(top, int(std::floor(s.top)));
      const int lastRow = std::min(bottom, int(std::ceil(s.bottom)));
      for (int y = firstRow; y <= lastRow; ++y) {
        const float centreY = float(y) + 0.5f;
        // The part of the segment within reach of this row, then its columns.
        float t0 = 0, t1 = 1;
        if (s.ey != 0) {
          t0 = (centreY - reach - s.ay) / s.ey;
          t1 = (centreY + reach - s.ay) / s.ey;
          if (t0 > t1) std::swap(t0, t1);
          t0 = std::max(t0, 0.0f);
          t1 = std::min(t1, 1.0f);
          if (t0 > t1) continue;
        } else if (std::abs(centreY - s.ay) > reach) {
          continue;
        }
        const float x0 = s.ax + s.ex * t0, x1 = s.ax + s.ex * t1;
        const int first = std::max(box.left(), int(std::floor(std::min(x0, x1) - reach)));
        const int last = std::min(box.right(), int(std::ceil(std::max(x0, x1) + reach)));
        if (first > last) continue;
        nearestRowOf(distances + std::size_t(y - top) * width + (first - box.left()),
                     last - first + 1, float(first) + 0.5f - s.ax, centreY - s.ay, s);
      }
    }
    // The border as a layer blended with its alpha, then the line over it.
    for (int cell = 0; cell < columns; ++cell) {
      if (!cells[cell]) continue;
      const int from = cell * kCellColumns;
      const int count = std::min(kCellColumns, width - from);
      for (int row = 0; row < rows; ++row) {
        const float* distance = distances + std::size_t(row) * width + from;
        auto* pixel = reinterpret_cast<uint*>(bits + (top + row) * stride) + box.left() + from;
        for (int x = 0; x < count; ++x) {
          if (distance[x] >= reachSquared) continue;
          const float d = std::sqrt(distance[x]);
          const float lineCover = std::clamp(inner + 0.5f - d, 0.0f, 1.0f);
          const float borderCover = border > 0 ? std::clamp(outer + 0.5f - d, 0.0f, 1.0f) : 0.0f;
          const uint p = pixel[x];
          float a = float(p >> 24), r = float((p >> 16) & 0xff), g = float((p >> 8) & 0xff),
                b = float(p & 0xff);
          const auto over = [&](const Paint& paint, float cover) {
            const float keep = 1 - paint.a / 255 * cover;
            a = paint.a * cover + a * keep;
            r = paint.r * cover + r * keep;
            g = paint.g * cover + g * keep;
            b = paint.b * cover + b * keep;
          };
          if (borderCover > 0) over(under, borderCover);
          if (lineCover > 0) over(fill, lineCover);
          const auto channel = [](float v) { return uint(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
          pixel[x] = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
      }
    }
  }
  return true;
}

}  // namespace tellumo::app
