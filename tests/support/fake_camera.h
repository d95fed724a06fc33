#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "shared/platform/camera/camera.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"

namespace tellumo::test {

// Plays pictures to a QR scanner or a camera window as a camera would, or fails to start.
class FakeFrameSource final : public app::QrFrameSource {
 public:
  using QrFrameSource::QrFrameSource;
  int starts = 0;
  bool active = false;
  std::optional<QString> failWith;

  void start() override {
    ++starts;
    if (failWith) {
      emit failed(*failWith);
      return;
    }
    active = true;
  }
  void stop() override { active = false; }
  [[nodiscard]] bool isActive() const override { return active; }
  void play(const QImage& frame) { emit frameReady(frame); }
};

// A camera source that does what a test scripts: listing that fails, hangs or gives cameras;
// initialisation that fails or hangs; pictures that fail. Pictures are real JPEG files of
// `picture`. Hanging calls end when the backend goes (or on releaseHangs()).
class FakeCameraBackend final : public QObject, public app::CameraBackend {
  Q_OBJECT

 public:
  enum class Step { works, fails, hangs };

  FakeCameraBackend();
  ~FakeCameraBackend() override;

  QCoro::Task<app::CameraListing> availableCameras() override;
  app::CameraController* createController(const app::CameraDescription& camera,
                                          app::CameraController::Settings settings,
                                          QObject* parent) override;
  bool present() override { return listing == Step::works && !cameras.empty(); }

  void releaseHangs() { emit released(); }
  // The controllers made so far that still exist.
  [[nodiscard]] QList<app::CameraController*> liveControllers() const;

  Step listing = Step::works;
  std::vector<app::CameraDescription> cameras{{QStringLiteral("fake:back"),
                                               QStringLiteral("Fake back camera"),
                                               app::CameraLensDirection::back}};
  Step initialisation = Step::works;
  bool captureFails = false;
  QImage picture;
  // Frames every so many milliseconds after initialisation (0: none but the first).
  int frameIntervalMs = 0;

  int listings = 0;
  // When each listing began, in milliseconds of the monotonic clock.
  QList<qint64> listedAtMs;
  int controllersMade = 0;
  int initialisations = 0;
  int picturesTaken = 0;
  int disposals = 0;
  QList<app::CameraDescription> opened;
  QList<app::CameraController::Settings> settingsSeen;

 signals:
  void released();

 private:
  QList<QPointer<app::CameraController>> _controllers;
};

// A 1280 x 720 picture with a card-shaped box in the middle, as a camera might see a document.
[[nodiscard]] QImage fakeCameraPicture(QSize size = {1280, 720});

}  // namespace tellumo::test
