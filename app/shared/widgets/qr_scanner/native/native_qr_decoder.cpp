#include "shared/widgets/qr_scanner/native/native_camera.h"

// The reader gives its text as UTF-8 only with this set.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace tellumo::app {

std::optional<QrDetection> nativeDecodeQrCode(const QImage& frame) {
  if (frame.isNull()) return std::nullopt;
  const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
  try {
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    QrDetection detection;
    detection.text = QString::fromStdString(result.text());
    const auto& bytes = result.bytes();
    detection.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
    const auto& position = result.position();
    for (int i = 0; i < 4; ++i) detection.corners << QPointF(position[i].x, position[i].y);
    return detection;
  } catch (const std::exception&) {
    // A reader fault on one frame is no detection; the next frame is tried afresh.
    return std::nullopt;
  }
}

}  // namespace tellumo::app
