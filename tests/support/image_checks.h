#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace tellumo::test {

// The share of pixels in `area` (clipped to the image) that differ clearly from `ground`:
// how screenshot tests tell a drawn control from an empty or blank one.
inline double inkShare(const QImage& image, QRect area, const QColor& ground) {
  area = area.intersected(image.rect());
  int ink = 0;
  int total = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      ++total;
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
              std::abs(c.blue() - ground.blue()) >
          60) {
        ++ink;
      }
    }
  }
  return total ? double(ink) / total : 0;
}

}  // namespace tellumo::test
