/*
 * Gathers the fixed data and small calculations behind the identity capture: the timings in force,
 * the texts and names of the four document pages, the crop frame, the mirrored selfie's file name,
 * the confidence text and the retry delay. Apart from the timings, which are one shared object
 * that can be replaced, the functions depend only on their arguments and a constant table.
 */
#include "auth/pages/driver_registration/identity_capture_rules.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tellumo::app {

namespace {

// One object for the whole program, overwritten in place: a reference obtained from `current()`
// earlier shows the new values after `setForTesting`.
IdentityCaptureTimings& timingsInForce() {
  static IdentityCaptureTimings timings;
  return timings;
}

// The order matters: `documentPageTraits` finds an entry by position, step 2 first and step 5
// last, and does not look at the step number stored in it. The paired texts are a translation key
// and its English wording.
const DocumentPageTraits kDocumentPages[] = {
    {2,
     QuillonGlyph::CreditCard,
     "id_front",
     "id_rectangle_",
     "frontImagePath",
     "frontImageUrl",
     true,
     200,
     false,
     {"documentUpload", "Document Upload"},
     {"idDocumentLabel", "ID Document"},
     {"captureYourIdDocument", "Capture Your ID Document"},
     {"frontOfId", "Front of ID"},
     {"makeSureTextVisible", "Make sure all text is clearly visible"},
     {"continueToBackSide", "Continue to Back Side"},
     {"positionYourIdCard", "Position Your ID Card"},
     {"idDetected", "ID Detected"},
     {"failedToProcessIdArea", "Failed to process ID area. Please try again."},
     {"failedToUploadId", "Failed to upload ID. Please try again."},
     {"idDocumentUploadedSuccess", "ID document uploaded successfully!"},
     {"errorCapturingId", "Error capturing ID. Please try again."}},
    {3,
     QuillonGlyph::CreditCard,
     "id_back",
     "id_back_rectangle_",
     "backImagePath",
     "backImageUrl",
     false,
     200,
     false,
     {"idBackSide", "ID Back Side"},
     {"backOfIdLabel", "Back of ID"},
     {"captureBackOfYourId", "Capture Back of Your ID"},
     {"backOfId", "Back of ID"},
     {"includeSignatureAddress", "Include signature and address if present"},
     {"continueToLicense", "Continue to License"},
     {"positionYourIdCardBackSide", "ID Card — Back Side"},
     {"idDetected", "ID Detected"},
     {"failedToProcessIdArea", "Failed to process ID area. Please try again."},
     {"failedToUploadIdBack", "Failed to upload ID back. Please try again."},
     {"idBackUploadedSuccess", "ID back uploaded successfully!"},
     {"errorCapturingIdBack", "Error capturing ID back. Please try again."}},
    {4,
     QuillonGlyph::PersonAdd,
     "license_front",
     "license_rectangle_",
     "licenseFrontImagePath",
     "licenseFrontImageUrl",
     false,
     220,
     false,
     {"driversLicenseUpload", "Driver's License Upload"},
     {"licenseFrontLabel", "License Front"},
     {"captureDriversLicenseFront", "Capture Your Driver's License Front"},
     {"frontOfDriversLicense", "Front of Driver's License"},
     {"makeSurePhotoInfoVisible", "Make sure photo and info are clearly visible"},
     {"continueToBack", "Continue to Back"},
     {"positionYourDriversLicense", "Driver's License — Front"},
     {"licenseDetected", "License Detected"},
     {"failedToProcessLicenseArea", "Failed to process license area. Please try again."},
     {"failedToUploadLicense", "Failed to upload license. Please try again."},
     {"driverLicenseFrontUploaded", "Driver's license front uploaded successfully!"},
     {"errorCapturingLicense", "Error capturing license. Please try again."}},
    {5,
     QuillonGlyph::PersonAdd,
     "license_back",
     "license_back_rectangle_",
     "licenseBackImagePath",
     "licenseBackImageUrl",
     false,
     200,
     true,
     {"licenseBackSide", "License Back Side"},
     {"licenseBackLabel", "License Back"},
     {"captureDriversLicenseBack", "Capture Back of Your Driver's License"},
     {"backOfDriversLicense", "Back of Driver's License"},
     {"includeBarcodeEndorsements", "Include barcode, endorsements and restrictions"},
     {"continueToVerification", "Continue to Verification"},
     {"positionYourLicenseBackSide", "License — Back Side"},
     {"licenseDetected", "License Detected"},
     {"failedToProcessLicenseBackArea", "Failed to process license back area. Please try again."},
     {"failedToUploadLicenseBack", "Failed to upload license back. Please try again."},
     {"driverLicenseBackUploaded", "Driver's license back uploaded successfully!"},
     {"errorCapturingLicenseBack", "Error capturing license back. Please try again."}},
};

// Halves go away from zero, so 86.5 becomes 87.
int nearest(double value) { return int(std::lround(value)); }

}  // namespace

void IdentityCaptureTimings::setForTesting(const IdentityCaptureTimings& timings) {
  timingsInForce() = timings;
}

const IdentityCaptureTimings& IdentityCaptureTimings::current() { return timingsInForce(); }

// A step outside the range gets the nearest page: 1 gives the entry for 2, and 9 the entry for 5.
const DocumentPageTraits& documentPageTraits(int step) {
  return kDocumentPages[std::clamp(step, 2, 5) - 2];
}

// Centres a frame three quarters of the picture's width, with a height of 0.63 of its own width. A
// 1920 by 1080 picture gives 1440 by 907 at (240, 87). A picture too low for the frame has no
// crop: 1000 by 400 would need a height of 473. Callers must handle the empty result.
std::optional<QRect> documentCropRect(QSize picture) {
  const int w = picture.width();
  const int h = picture.height();
  if (w <= 0 || h <= 0) return std::nullopt;
  int frameWidth = nearest(w * 0.75);
  int frameHeight = nearest(frameWidth * 0.63);
  int x = nearest((w - frameWidth) / 2.0);
  int y = nearest((h - frameHeight) / 2.0);
  // A range whose upper end lies below its lower end cannot be clamped into.
  if (w - frameWidth < 0 || h - frameHeight < 0) return std::nullopt;
  x = std::clamp(x, 0, w - frameWidth);
  y = std::clamp(y, 0, h - frameHeight);
  // At least 10 pixels must remain to the right and below, or the clamps that follow would have an
  // upper end under their lower end.
  if (w - x < 10 || h - y < 10) return std::nullopt;
  // Raises tiny frames to 10 without leaving the picture: for 20 by 20 the frame of 15 by 9 at (3,
  // 6) becomes 15 by 10.
  frameWidth = std::clamp(frameWidth, 10, w - x);
  frameHeight = std::clamp(frameHeight, 10, h - y);
  return QRect(x, y, frameWidth, frameHeight);
}

QString flippedSelfiePath(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  // The ending is matched with its case, so "a.JPG" comes back unchanged; the result can therefore
  // equal the input path.
  if (!name.endsWith(QLatin1String(".jpg"))) return path;
  const QString flipped = name.left(name.size() - 4) + QStringLiteral("_flipped.jpg");
  // The length of the directory part with its separator. For "/tmp/a.jpg" it is 5, giving
  // "/tmp/a_flipped.jpg" with the directory text kept as it was passed.
  const int slash = path.size() - name.size();
  return path.left(slash) + flipped;
}

// Rounds down, so 0.999 reads "99%" and "100%" appears only when the full value is reached.
QString confidencePercent(double confidence) {
  return QString::number(static_cast<long long>(std::floor(confidence * 100))) + QLatin1Char('%');
}

// With a first delay of 1000 and a limit of 5000, failures 1 to 4 give 1000, 2000, 4000 and 5000.
// A count of 0 gives the same as 1.
int cameraRetryDelayMs(int failures, int firstMs, int maxMs) {
  long long delay = firstMs;
  // Stops doubling once the limit is reached, so a long row of failures cannot overflow; the wider
  // type leaves room for the last doubling past an `int` limit.
  for (int i = 1; i < failures && delay < maxMs; ++i) delay *= 2;
  return int(std::min<long long>(delay, maxMs));
}

}  // namespace tellumo::app
