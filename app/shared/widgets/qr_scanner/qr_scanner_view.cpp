/*
 * Turns a stream of camera frames into a live picture and a thinned-out stream of QR detections.
 * The controller takes each frame from its source, shows it, reads only some of them and holds
 * back quick repeats; its state decides whether a frame is accepted at all. The view starts the
 * controller when shown, stops it when hidden or destroyed, and paints the last frame or the
 * reason there is none.
 */
#include "shared/widgets/qr_scanner/qr_scanner_view.h"

#include <QElapsedTimer>
#include <QPainter>

#include "shared/services/app_localizations.h"
#include "shared/widgets/qr_scanner/qr_camera_frame_source.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"

namespace tellumo::app {

QrScannerController::QrScannerController(QObject* parent)
    : QrScannerController(new QrCameraFrameSource(), parent) {}

QrScannerController::QrScannerController(QrFrameSource* source, QObject* parent)
    : QObject(parent),
      _source(source),
      _sinceDecode(std::make_unique<QElapsedTimer>()),
      _sinceReport(std::make_unique<QElapsedTimer>()) {
  _source->setParent(this);
  connect(_source, &QrFrameSource::frameReady, this, &QrScannerController::onFrame);
  connect(_source, &QrFrameSource::failed, this, &QrScannerController::onFailed);
}

// Defined here because the header only forward-declares QElapsedTimer, and the unique_ptr members
// need the full type to delete it.
QrScannerController::~QrScannerController() = default;

void QrScannerController::setState(State state) {
  if (state == _state) return;
  _state = state;
  emit stateChanged(state);
}

void QrScannerController::start() {
  if (_state == State::Starting || _state == State::Running) return;
  _error.clear();
  // Set before the source starts: a frame delivered from inside start() would be dropped in Idle.
  setState(State::Starting);
  _source->start();
}

void QrScannerController::stop() {
  _source->stop();
  setState(State::Idle);
}

void QrScannerController::onFailed(const QString& reason) {
  // Stored before the state changes, so a listener to stateChanged can already read the reason.
  _error = reason;
  _source->stop();
  setState(State::Unavailable);
}

void QrScannerController::onFrame(const QImage& frame) {
  // A frame that arrives after a stop or a failure must not switch the state back to Running.
  if (_state == State::Idle || _state == State::Unavailable) return;
  setState(State::Running);
  _lastFrame = frame;
  emit frameShown(frame);
  // The first frame is read at once, as the timer is not yet valid. At 100 ms, with frames at 0,
  // 33, 66, 99 and 132 ms, those at 0 and 132 are read.
  if (_sinceDecode->isValid() && _sinceDecode->elapsed() < _decodeMs) return;
  _sinceDecode->start();
  std::optional<QrDetection> detection = decodeQrCode(frame);
  if (!detection) return;
  // Only a report restarts this timer, so a code held in view comes again about every 1500 ms.
  // Only the last text is remembered: A, B, A in quick succession gives three reports.
  if (detection->text == _lastReported && _sinceReport->isValid() &&
      _sinceReport->elapsed() < _repeatMs) {
    return;
  }
  _lastReported = detection->text;
  _sinceReport->start();
  emit detected(*detection);
}

QrScannerView::QrScannerView(QrScannerController* controller,
                             std::function<void(const QrDetection&)> onDetect, QWidget* parent)
    : QWidget(parent), _controller(controller), _onDetect(std::move(onDetect)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (!_controller) return;
  connect(_controller, &QrScannerController::frameShown, this, [this]() { update(); });
  connect(_controller, &QrScannerController::stateChanged, this, [this]() { update(); });
  connect(_controller, &QrScannerController::detected, this, [this](const QrDetection& d) {
    if (_onDetect) _onDetect(d);
  });
}

QrScannerView::~QrScannerView() {
  // hideEvent of this class is no longer reached once the base destructor runs, so a view
  // destroyed while shown stops the controller here.
  if (_controller && _started) _controller->stop();
}

void QrScannerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started || !_controller) return;
  // Stays set even if the camera fails; hiding clears it, so the next show tries again.
  _started = true;
  _controller->start();
}

void QrScannerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A sheet that closes or a tab that is left gives the camera back at once.
  if (!_started || !_controller) return;
  _started = false;
  _controller->stop();
}

bool QrScannerView::showsUnavailable() const {
  return !_controller || _controller->state() == QrScannerController::State::Unavailable;
}

QString QrScannerView::unavailableText() const {
  return AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("cameraNotAvailable"));
}

QString QrScannerView::reasonText() const {
  if (!_controller || _controller->errorText().isEmpty()) return {};
  // A key gives its translation; the system's own words come back unchanged.
  return AppLocalizations::ofOrEnglish(this).tr(_controller->errorText());
}

void QrScannerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (showsUnavailable()) {
    p.setPen(QColor(255, 255, 255, 180));
    QFont font = p.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    QString text = unavailableText();
    if (const QString reason = reasonText(); !reason.isEmpty()) text += QLatin1Char('\n') + reason;
    p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, text);
    return;
  }
  const QImage& frame = _controller->lastFrame();
  if (frame.isNull()) return;
  // Cover: scale until both sides fill the box, then centre and cut what is left over.
  const QSizeF scaled = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
  // A 640 x 480 frame in a 300 x 400 box becomes about 533 x 400, placed at x = -116.7 and y = 0,
  // so both sides lose the same width.
  const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                      scaled.width(), scaled.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, frame);
}

}  // namespace tellumo::app

#include "moc_qr_scanner_view.cpp"
