// Frames of the registration's camera sheets at 1280 x 720: the bare preview frame, the frame
// under the document overlay with its glow (detected and counting down), and the mirrored frame
// under the face oval with its ripples and under the turning scan arcs. Each frame is painted
// into an image as the widget's paint would be. The counters give the slowest frame and, for
// the document frame, how often the overlay's picture was made again (it must stay at one: the
// glow is blurred once, not per frame).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "auth/pages/driver_registration/identity_capture_views.h"
#include "auth/pages/driver_registration/selfie_camera_sheet.h"
#include "bench_run.h"
#include "shared/platform/camera/camera_preview.h"

using namespace tellumo::app;

namespace {

const QSize kFrameSize(1280, 720);

// A camera-like picture: a gradient with a card and some texture, so that scaling does work.
QImage cameraPicture() {
  QImage picture(kFrameSize, QImage::Format_RGB32);
  QPainter p(&picture);
  QLinearGradient ground(0, 0, kFrameSize.width(), kFrameSize.height());
  ground.setColorAt(0, QColor(70, 80, 92));
  ground.setColorAt(1, QColor(120, 110, 96));
  p.fillRect(picture.rect(), ground);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 400; ++i) {
    p.setBrush(QColor(60 + (i * 37) % 120, 70 + (i * 53) % 100, 80 + (i * 29) % 90));
    p.drawEllipse(QPointF((i * 131) % kFrameSize.width(), (i * 71) % kFrameSize.height()), 6, 6);
  }
  p.setBrush(QColor(244, 241, 232));
  p.drawRoundedRect(QRectF(320, 238, 640, 403), 18, 18);
  return picture;
}

struct Scene {
  QImage picture = cameraPicture();
  QImage target{kFrameSize, QImage::Format_ARGB32_Premultiplied};
  std::unique_ptr<identity_views::DocumentScanOverlay> document;
  std::unique_ptr<SelfieScanOverlay> face;
};

Scene& scene() {
  static Scene* s = [] {
    auto* made = new Scene;
    made->document = std::make_unique<identity_views::DocumentScanOverlay>(nullptr);
    made->document->resize(kFrameSize);
    made->face = std::make_unique<SelfieScanOverlay>(nullptr);
    made->face->resize(kFrameSize);
    return made;
  }();
  return *s;
}

template <typename PaintFrame>
void runFrames(benchmark::State& state, PaintFrame paintFrame) {
  Scene& s = scene();
  double slowestMs = 0;
  int frame = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    {
      QPainter painter(&s.target);
      paintFrame(painter, frame++);
    }
    benchmark::DoNotOptimize(s.target.constBits());
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
}

void BM_BareFrame(benchmark::State& state) {
  Scene& s = scene();
  runFrames(state, [&s](QPainter& p, int) {
    CameraPreview::paintFrame(p, s.picture, QRectF(QPointF(0, 0), kFrameSize), false);
  });
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

void BM_DocumentFrameWithGlow(benchmark::State& state) {
  Scene& s = scene();
  // Detected and counting: green arms with their glow, the pill and the ring.
  s.document->setState(true, true, 3, QStringLiteral("Capturing in 3..."), Qt::white, 5000);
  const int rendersBefore = s.document->frameRenders();
  runFrames(state, [&s](QPainter& p, int) {
    CameraPreview::paintFrame(p, s.picture, QRectF(QPointF(0, 0), kFrameSize), false);
    p.setRenderHint(QPainter::Antialiasing);
    s.document->paintOverlay(p, QSizeF(kFrameSize));
  });
  state.counters["overlay_renders"] = s.document->frameRenders() - rendersBefore;
}
BENCHMARK(BM_DocumentFrameWithGlow)->Unit(benchmark::kMillisecond);

void BM_FaceOvalWithRipples(benchmark::State& state) {
  Scene& s = scene();
  runFrames(state, [&s](QPainter& p, int frame) {
    // The ripples move on every frame, as their animation drives them.
    const double ripple = std::fmod(frame * 0.017, 1.0);
    s.face->setState(0, ripple, true, false, 2, QStringLiteral("Face detected — hold still"),
                     Qt::white);
    CameraPreview::paintFrame(p, s.picture, QRectF(QPointF(0, 0), kFrameSize), true);
    s.face->paintOverlay(p, QSizeF(kFrameSize));
  });
}
BENCHMARK(BM_FaceOvalWithRipples)->Unit(benchmark::kMillisecond);

void BM_FaceOvalScanning(benchmark::State& state) {
  Scene& s = scene();
  runFrames(state, [&s](QPainter& p, int frame) {
    const double rotation = std::fmod(frame * 0.035, 2 * std::numbers::pi);
    s.face->setState(rotation, 0, false, false, 0, QStringLiteral("Position your face in the oval"),
                     Qt::white);
    CameraPreview::paintFrame(p, s.picture, QRectF(QPointF(0, 0), kFrameSize), true);
    s.face->paintOverlay(p, QSizeF(kFrameSize));
  });
}
BENCHMARK(BM_FaceOvalScanning)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarks(argc, argv, [] { (void)scene(); });
}
