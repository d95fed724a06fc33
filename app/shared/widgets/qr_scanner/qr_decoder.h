#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace tellumo::app {

// One QR code found in a frame.
struct QrDetection {
  QString text;            // the content as text
  QByteArray bytes;        // the raw content
  QList<QPointF> corners;  // in the frame's pixels, clockwise from top-left
};

// Looks for a QR code in `frame`; none when there is none (or it cannot be read).
[[nodiscard]] std::optional<QrDetection> decodeQrCode(const QImage& frame);

}  // namespace tellumo::app
