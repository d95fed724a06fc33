#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "shared/widgets/qr_scanner/qr_decoder.h"

class QElapsedTimer;

namespace tellumo::app {

class QrFrameSource;

// Runs a frame source and reads QR codes from its frames. Owned by the screen that scans; the
// views only show it. Without a source of its own it uses the default camera.
class QrScannerController final : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Starting, Running, Unavailable };
  Q_ENUM(State)

  explicit QrScannerController(QObject* parent = nullptr);
  // Takes ownership of `source`.
  explicit QrScannerController(QrFrameSource* source, QObject* parent = nullptr);
  ~QrScannerController() override;

  void start();
  void stop();
  [[nodiscard]] State state() const { return _state; }
  // The source's reason as it gave it (a translation key or the system's words); views show
  // QrScannerView::reasonText().
  [[nodiscard]] QString errorText() const { return _error; }
  [[nodiscard]] const QImage& lastFrame() const { return _lastFrame; }
  [[nodiscard]] QrFrameSource* source() const { return _source; }

  // The same code is reported again only after this long (it stays in view between frames).
  void setRepeatIntervalMs(int ms) { _repeatMs = ms; }
  // Frames that arrive sooner than this after the last decoded one are shown but not read.
  void setDecodeIntervalMs(int ms) { _decodeMs = ms; }

 signals:
  void stateChanged(tellumo::app::QrScannerController::State state);
  void frameShown(const QImage& frame);
  void detected(const tellumo::app::QrDetection& detection);

 private:
  void setState(State state);
  void onFrame(const QImage& frame);
  void onFailed(const QString& reason);

  QrFrameSource* _source;
  State _state = State::Idle;
  QString _error;
  QImage _lastFrame;
  std::unique_ptr<QElapsedTimer> _sinceDecode;
  std::unique_ptr<QElapsedTimer> _sinceReport;
  QString _lastReported;
  int _repeatMs = 1500;
  int _decodeMs = 100;
};

// Shows the controller's frames scaled to cover the whole box and hands every detection to
// `onDetect`. It runs the controller while it is shown.
// When the camera cannot be opened it says so on the black ground.
class QrScannerView final : public QWidget {
  Q_OBJECT
 public:
  QrScannerView(QrScannerController* controller, std::function<void(const QrDetection&)> onDetect,
                QWidget* parent = nullptr);
  ~QrScannerView() override;

  [[nodiscard]] QrScannerController* controller() const { return _controller; }
  [[nodiscard]] bool showsUnavailable() const;
  [[nodiscard]] QString unavailableText() const;
  // Why the camera cannot be opened, in the user's language; empty when no reason is known.
  [[nodiscard]] QString reasonText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<QrScannerController> _controller;
  std::function<void(const QrDetection&)> _onDetect;
  bool _started = false;
};

}  // namespace tellumo::app
