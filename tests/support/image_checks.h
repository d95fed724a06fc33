#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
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

// WCAG's contrast ratio of two opaque colours, 1 to 21 (text wants 4.5, other parts 3).
inline double contrastRatio(const QColor& a, const QColor& b) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto luminance = [&](const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` (maybe translucent) as it shows on the opaque `under`.
inline QColor shownOn(const QColor& over, const QColor& under) {
  const double a = over.alphaF();
  return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                          float(over.greenF() * a + under.greenF() * (1 - a)),
                          float(over.blueF() * a + under.blueF() * (1 - a)));
}

// The bounding box of the pixels in `area` that differ clearly from `ground`: how tall drawn
// text really is. Empty when nothing is drawn there.
inline QRect inkBox(const QImage& image, QRect area, const QColor& ground) {
  area = area.intersected(image.rect());
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
              std::abs(c.blue() - ground.blue()) >
          60) {
        box = box.united(QRect(x, y, 1, 1));
      }
    }
  }
  return box;
}

}  // namespace tellumo::test
