/*
 * Plays a camera whose listing, start and captures follow the outcomes a test sets on the backend.
 * The backend makes the controllers and keeps the script and the counters; a controller reads the
 * script when it is initialised or takes a picture, and writes its counts back. Frames are one
 * still image, sent once on initialisation and then again by a timer if an interval is set.
 * Hanging calls wait on the backend's released signal and then report an error.
 */
#include "support/fake_camera.h"

#include <QPainter>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorosignal.h>

#include "shared/platform/camera/capture_files.h"

namespace tellumo::test {

namespace {

class FakeCameraController final : public app::CameraController {
 public:
  FakeCameraController(FakeCameraBackend* backend, app::CameraDescription description,
                       Settings settings, QObject* parent)
      : CameraController(std::move(description), settings, parent), _backend(backend) {
    connect(&_frames, &QTimer::timeout, this, [this] { emit frameReady(latestFrame()); });
  }

  QCoro::Task<QString> initialize() override {
    QPointer<FakeCameraBackend> backend = _backend;
    if (!backend) co_return QStringLiteral("The fake camera is gone");
    // Counted before the outcome is chosen, so failed and hung attempts are included.
    ++backend->initialisations;
    if (backend->initialisation == FakeCameraBackend::Step::hangs) {
      QPointer<FakeCameraController> self(this);
      auto released = qCoro(backend.data(), &FakeCameraBackend::released);
      // Ends through releaseHangs() or the backend's destructor. The controller stays
      // uninitialised, and nothing after the wait touches either object.
      co_await released;
      co_return QStringLiteral("The fake camera hung");
    }
    if (backend->initialisation == FakeCameraBackend::Step::fails) {
      co_return QStringLiteral("The fake camera refused");
    }
    // The flag and the picture are set before the first frame goes out, so a slot that calls
    // latestFrame() or previewSize() in response gets the real picture and not a null one.
    _initialized = true;
    _picture = backend->picture.isNull() ? fakeCameraPicture() : backend->picture;
    if (backend->frameIntervalMs > 0) _frames.start(backend->frameIntervalMs);
    emit frameReady(_picture);
    co_return QString();
  }
  bool isInitialized() const override { return _initialized; }
  QSize previewSize() const override { return _initialized ? _picture.size() : QSize(); }
  QImage latestFrame() const override { return _initialized ? _picture : QImage(); }
  QCoro::Task<QString> setFlashMode(app::FlashMode) override { co_return QString(); }
  QCoro::Task<app::CameraPicture> takePicture() override {
    if (!_initialized) co_return app::CameraPicture{{}, QStringLiteral("not ready")};
    // Captures the script makes fail count as taken; calls before initialisation do not.
    if (_backend) ++_backend->picturesTaken;
    if (_backend && _backend->captureFails) {
      co_return app::CameraPicture{{}, QStringLiteral("The fake camera dropped the picture")};
    }
    const QString path = app::capture_files::newPath(QStringLiteral("CAP_"));
    if (!app::capture_files::writeJpeg(_picture, path, 95)) {
      co_return app::CameraPicture{{}, QStringLiteral("cannot write")};
    }
    co_return app::CameraPicture{path, {}};
  }
  QCoro::Task<QString> dispose() override {
    if (_backend) ++_backend->disposals;
    // The picture is kept, but the getters hide it behind this flag until initialize() runs again.
    _initialized = false;
    _frames.stop();
    co_return QString();
  }

 private:
  // The controller belongs to its own parent and may outlive the backend. This pointer then turns
  // null: initialize() reports an error, while captures still work but are no longer counted.
  QPointer<FakeCameraBackend> _backend;
  QImage _picture;
  QTimer _frames;
  bool _initialized = false;
};

}  // namespace

FakeCameraBackend::FakeCameraBackend() = default;

// Wakes calls that still hang, so their callers get an error instead of waiting for good.
FakeCameraBackend::~FakeCameraBackend() { emit released(); }

QCoro::Task<app::CameraListing> FakeCameraBackend::availableCameras() {
  // The count and the time are recorded together before the outcome is chosen, so listedAtMs has
  // an entry for failed and hung listings too.
  ++listings;
  listedAtMs << std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (listing == Step::hangs) {
    QPointer<FakeCameraBackend> self(this);
    auto waited = qCoro(this, &FakeCameraBackend::released);
    co_await waited;
    co_return app::CameraListing{{}, QStringLiteral("The fake listing hung")};
  }
  if (listing == Step::fails) {
    co_return app::CameraListing{{}, QStringLiteral("The fake listing failed")};
  }
  co_return app::CameraListing{cameras, {}};
}

app::CameraController* FakeCameraBackend::createController(const app::CameraDescription& camera,
                                                           app::CameraController::Settings settings,
                                                           QObject* parent) {
  ++controllersMade;
  // Both lists grow together, so the same index in opened and settingsSeen describes the same
  // controller.
  opened << camera;
  settingsSeen << settings;
  auto* controller = new FakeCameraController(this, camera, settings, parent);
  _controllers << controller;
  return controller;
}

QList<app::CameraController*> FakeCameraBackend::liveControllers() const {
  QList<app::CameraController*> live;
  // Entries turn null when a controller is deleted and are skipped here, which leaves the
  // survivors in creation order.
  for (const auto& controller : _controllers) {
    if (controller) live << controller.data();
  }
  return live;
}

QImage fakeCameraPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(0x55, 0x5E, 0x66));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // At 1280 x 720 the card is 768 wide and about 484 high, with its left edge at 256 and its top
  // near 118.
  const double w = size.width() * 0.6;
  const QRectF card((size.width() - w) / 2, (size.height() - w * 0.63) / 2, w, w * 0.63);
  p.setBrush(QColor(0xF4, 0xF1, 0xE8));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(card, 18, 18);
  p.setBrush(QColor(0x2B, 0x6C, 0xB0));
  p.drawRect(QRectF(card.left(), card.top() + 20, card.width(), card.height() * 0.16));
  p.setBrush(QColor(0xB8, 0xA9, 0x92));
  p.drawRoundedRect(QRectF(card.left() + 24, card.top() + card.height() * 0.32, card.width() * 0.25,
                           card.height() * 0.5),
                    8, 8);
  p.setBrush(QColor(0x77, 0x77, 0x77));
  // Bar tops lie at 36, 48, 60 and 72 percent of the card's height. At the default size the bars
  // start near x = 517, clear of the box that ends at 472.
  for (int line = 0; line < 4; ++line) {
    p.drawRect(QRectF(card.left() + card.width() * 0.34,
                      card.top() + card.height() * (0.36 + line * 0.12), card.width() * 0.5, 10));
  }
  return image;
}

}  // namespace tellumo::test
