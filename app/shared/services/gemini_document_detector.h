#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class CameraController;
class GenerativeModel;

// Asks the generative-AI service whether the caller's camera sees a document side or one live
// face. One check at a time in the whole process: a call while one runs answers false at once
// and takes no picture. Every failure is a "no"; nothing reaches the user.
class GeminiDocumentDetector final {
 public:
  GeminiDocumentDetector() = delete;

  static constexpr int kDefaultTimeoutMs = 5000;
  static constexpr int kShorterSide = 512;
  static constexpr int kJpegQuality = 75;

  [[nodiscard]] static QCoro::Task<bool> detectDocument(QPointer<CameraController> camera,
                                                        QString documentType);
  [[nodiscard]] static QCoro::Task<bool> detectFace(QPointer<CameraController> camera);

  // The picture for the request: its shorter side brought to 512 (halves away from zero,
  // smooth scaling, no orientation change) as a JPEG of quality 75; pictures no larger than
  // 512 x 512 and bytes that do not decode come back unchanged.
  [[nodiscard]] static QByteArray _resizeForApi(const QByteArray& bytes);
  [[nodiscard]] static QString _getDocDescription(const QString& documentType);
  [[nodiscard]] static QString documentPrompt(const QString& documentType);
  [[nodiscard]] static QString facePrompt();
  // Only "yes", whatever its case and the white space around it.
  [[nodiscard]] static bool answerIsYes(const QString& text);

  // The model instance, made on first use from the settings.
  [[nodiscard]] static const GenerativeModel& model();
  [[nodiscard]] static bool isBusy();

  // Tests: a shorter wait for the reply (0: the default), and the model made again from the
  // settings in force.
  static void setTimeoutForTesting(int ms);
  static void resetModelForTesting();

 private:
  [[nodiscard]] static QCoro::Task<bool> check(QPointer<CameraController> camera, QString prompt,
                                               QString subject);
};

}  // namespace tellumo::app
