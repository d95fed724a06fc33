#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

// How long the identity capture waits; tests shorten them.
struct IdentityCaptureTimings {
  int scanIntervalMs = 2000;  // between a presence check's answer and the next check
  int scanStartMs = 500;      // from a ready camera to the scan loop
  int countdownTickMs = 1000;
  int restartScanMs = 1000;  // after a failed capture
  int successViewMs = 1100;  // the document sheet's "Photo Captured"
  int selfieCoverMs = 800;   // the selfie sheet's white cover
  int listingLimitMs = 5000;
  int initLimitMs = 10000;
  int retryFirstMs = 2000;  // a failed camera start is tried again after this, doubling
  int retryMaxMs = 30000;
  int stepPauseMs = 400;              // the verification page: between the two checks,
  int resultPauseMs = 300;            // before the result,
  int buttonPauseMs = 200;            // before the button,
  int verificationTimeoutMs = 60000;  // and each check's total wait
  int fadeMs = 600;

  static void setForTesting(const IdentityCaptureTimings& timings);
  [[nodiscard]] static const IdentityCaptureTimings& current();
};

// What differs between the four document pages.
struct DocumentPageTraits {
  int step;  // 2 to 5
  QuillonGlyph glyph;
  const char* documentKind;  // the presence check's kind and the upload's documentType
  const char* filePrefix;
  const char* pathKey;
  const char* urlKey;
  bool writesDocumentType;  // page 2 writes documentType "id"
  int tileHeight;
  bool compactEmptyTile;
  struct Text {
    const char* key;
    const char* english;
  };
  Text headerTitle, stepLabel, sectionTitle, tileTitle, tileHint, continueLabel;
  Text sheetTitle, detectedLabel;
  Text cropFailed, uploadFailed, uploadSucceeded, otherFailure;
};

[[nodiscard]] const DocumentPageTraits& documentPageTraits(int step);

// The card frame of a picture: 75 % of its width, 0.63 of that high, centred, rounded halves
// away from zero, clamped into the picture; none when fewer than 10 pixels would remain or the
// picture is lower than the frame.
[[nodiscard]] std::optional<QRect> documentCropRect(QSize picture);

// "<dir>/<base>_flipped.jpg" beside `path`: only the file name's ".jpg" suffix changes; a name
// without it keeps its path (the mirrored picture then replaces it).
[[nodiscard]] QString flippedSelfiePath(const QString& path);

// ⌊confidence × 100⌋ followed by "%".
[[nodiscard]] QString confidencePercent(double confidence);

// The wait before the next start after `failures` failed camera starts in a row: the first
// interval doubling up to the maximum.
[[nodiscard]] int cameraRetryDelayMs(int failures, int firstMs, int maxMs);

}  // namespace tellumo::app
