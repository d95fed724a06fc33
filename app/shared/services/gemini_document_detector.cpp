/*
 * Takes a picture with the caller's camera, shrinks it for the request and asks a generative model
 * a yes-or-no question about it. The two public checks differ only in prompt and log label and
 * share one coroutine. A process-wide flag lets one check run at a time: the public methods test
 * it and the shared coroutine sets it. The model and the test timeout are process-wide as well,
 * held in function-local statics that come into being on first use.
 */
#include "shared/services/gemini_document_detector.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <memory>

#include "shared/platform/camera/camera_controller.h"
#include "shared/services/console_log.h"
#include "shared/services/generative_model.h"

namespace tellumo::app {

namespace {

bool& detectorBusy() {
  static bool busy = false;
  return busy;
}

int& detectorTimeoutMs() {
  static int ms = 0;
  return ms;
}

std::unique_ptr<GenerativeModel>& detectorModel() {
  static std::unique_ptr<GenerativeModel> model;
  return model;
}

// Camera pictures: far below what a pixel flood would ask for.
constexpr int kDetectorAllocationLimitMb = 256;

// Clears the busy flag however the check ends.
struct BusyGuard {
  BusyGuard() { detectorBusy() = true; }
  ~BusyGuard() { detectorBusy() = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
};

}  // namespace

// Falls back to the original bytes whenever a step fails, so the caller has something to send
// unless the input was empty.
QByteArray GeminiDocumentDetector::_resizeForApi(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return bytes;
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  // In Qt this is a static setting of QImageReader, so it holds for the whole process. An image
  // that needs more memory reads as null and its bytes are returned as they came.
  reader.setAllocationLimit(kDetectorAllocationLimitMb);
  const QImage image = reader.read();
  if (image.isNull()) return bytes;
  if (image.width() <= kShorterSide && image.height() <= kShorterSide) return bytes;
  // The shorter side decides, and a decoded image has no zero side to divide by. 1920 x 1080 gives
  // 512 / 1080 and becomes 910 x 512; 800 x 300 is over the limit in width only and is enlarged to
  // 1365 x 512.
  const double factor = double(kShorterSide) / std::min(image.width(), image.height());
  // std::lround rounds halves away from zero.
  const int width = int(std::lround(image.width() * factor));
  const int height = int(std::lround(image.height() * factor));
  const QImage scaled =
      image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return bytes;
  QByteArray out;
  QBuffer target(&out);
  if (!target.open(QIODevice::WriteOnly)) return bytes;
  QImageWriter writer(&target, "jpeg");
  writer.setQuality(kJpegQuality);
  if (!writer.write(scaled)) return bytes;
  return out;
}

// The text goes into the prompt and the log line alike; an unknown type gets the general wording
// instead of an error.
QString GeminiDocumentDetector::_getDocDescription(const QString& documentType) {
  if (documentType == QLatin1String("id_front")) {
    return QStringLiteral("government-issued ID card (front side)");
  }
  if (documentType == QLatin1String("id_back")) {
    return QStringLiteral("government-issued ID card (back side)");
  }
  if (documentType == QLatin1String("license_front")) {
    return QStringLiteral("driver's license (front side)");
  }
  if (documentType == QLatin1String("license_back")) {
    return QStringLiteral("driver's license (back side)");
  }
  return QStringLiteral("identification document");
}

// The prompt insists on a bare word because the reply is compared as a whole: "Yes." with its full
// stop counts as no.
QString GeminiDocumentDetector::documentPrompt(const QString& documentType) {
  return QStringLiteral("Look at this camera image. Is there a ") +
         _getDocDescription(documentType) +
         QStringLiteral(
             " clearly visible and positioned within the center area of the image? \n"
             "Answer ONLY \"yes\" or \"no\". Nothing else.");
}

QString GeminiDocumentDetector::facePrompt() {
  return QStringLiteral(
      "Analyze this image carefully. Answer ONLY \"yes\" if ALL of the following are true:\n"
      "1. There is exactly ONE real, live human face (not a photo, not a painting, not a "
      "drawing)\n"
      "2. The face clearly shows eyes, nose and mouth\n"
      "3. The face occupies at least 25% of the image area\n"
      "4. The face is roughly centered in the image\n"
      "5. The image is NOT a blank wall, ceiling, floor, object, or anything other than a "
      "close-up human face\n"
      "\n"
      "If ANY condition is NOT met (e.g. wall, object, no face, obscured face, photo of a "
      "photo), answer \"no\".\n"
      "Answer ONLY \"yes\" or \"no\". Nothing else.");
}

// check() makes the same comparison itself on the text it logs, so the two must be changed
// together.
bool GeminiDocumentDetector::answerIsYes(const QString& text) {
  return text.trimmed().toLower() == QLatin1String("yes");
}

// Settings are read once, when the model is made; later changes go unnoticed until
// resetModelForTesting. That call also ends the life of the reference returned here.
const GenerativeModel& GeminiDocumentDetector::model() {
  std::unique_ptr<GenerativeModel>& model = detectorModel();
  if (!model) model = std::make_unique<GenerativeModel>(GenerativeModelConfig::fromSettings());
  return *model;
}

bool GeminiDocumentDetector::isBusy() { return detectorBusy(); }

void GeminiDocumentDetector::setTimeoutForTesting(int ms) { detectorTimeoutMs() = ms; }

void GeminiDocumentDetector::resetModelForTesting() { detectorModel().reset(); }

QCoro::Task<bool> GeminiDocumentDetector::detectDocument(QPointer<CameraController> camera,
                                                         QString documentType) {
  if (detectorBusy()) {
    consoleLine(QStringLiteral("[Gemini] A check is already running; ") + documentType +
                QStringLiteral(" answers no"));
    co_return false;
  }
  // A QCoro task runs at once up to its first wait, so check() has set the busy flag before this
  // call returns and no other caller can get in between.
  QCoro::Task<bool> checked =
      check(std::move(camera), documentPrompt(documentType), _getDocDescription(documentType));
  co_return co_await checked;
}

QCoro::Task<bool> GeminiDocumentDetector::detectFace(QPointer<CameraController> camera) {
  if (detectorBusy()) {
    consoleLine(QStringLiteral("[Gemini] A check is already running; the face check answers no"));
    co_return false;
  }
  QCoro::Task<bool> checked = check(std::move(camera), facePrompt(), QStringLiteral("Face"));
  co_return co_await checked;
}

QCoro::Task<bool> GeminiDocumentDetector::check(QPointer<CameraController> camera, QString prompt,
                                                QString subject) {
  // Set before the first wait: a second caller finds the flag at once.
  BusyGuard busy;
  // The guarded pointer is null if the camera was destroyed before the check. It is tested right
  // before its only use, as nothing below touches the camera again.
  if (!camera) {
    consoleLine(QStringLiteral("[Gemini] Error: no camera"));
    co_return false;
  }
  QCoro::Task<CameraPicture> taking = camera->takePicture();
  const CameraPicture picture = co_await taking;
  if (!picture.taken()) {
    consoleLine(QStringLiteral("[Gemini] Error: ") + picture.error);
    co_return false;
  }
  QFile file(picture.path);
  if (!file.open(QIODevice::ReadOnly)) {
    consoleLine(QStringLiteral("[Gemini] Error: the picture cannot be read"));
    co_return false;
  }
  const QByteArray bytes = _resizeForApi(file.readAll());
  // Closed before the removal, because Windows does not delete a file that is held open. The
  // picture is in memory by now, so its file is gone before the request goes out.
  file.close();
  QFile::remove(picture.path);
  // Zero or a negative test value means the default of 5000 ms. The limit covers the model's reply
  // only, not the time taken by the camera.
  const int timeoutMs = detectorTimeoutMs() > 0 ? detectorTimeoutMs() : kDefaultTimeoutMs;
  const GenerativeModel& service = model();
  QCoro::Task<GenerationResult> asking = service.generateContent(prompt, bytes, timeoutMs);
  const GenerationResult result = co_await asking;
  if (result.timedOut) {
    consoleLine(QStringLiteral("[Gemini] Timeout after %1 ms").arg(timeoutMs));
    co_return false;
  }
  if (!result.ok()) {
    consoleLine(QStringLiteral("[Gemini] Error: ") + result.error);
    co_return false;
  }
  // An empty reply without an error ends up here too and counts as no.
  const QString answer = result.text.trimmed().toLower();
  const bool found = answer == QLatin1String("yes");
  consoleLine(QStringLiteral("[Gemini] ") + subject + QStringLiteral(": ") +
              (found ? QStringLiteral("true") : QStringLiteral("false")) +
              QStringLiteral(" (answer: \"") + answer + QStringLiteral("\")"));
  co_return found;
}

}  // namespace tellumo::app
