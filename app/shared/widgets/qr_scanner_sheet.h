#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/qr_scanner/value_notifiers.h"

class QAbstractAnimation;
class QLabel;
class QVariantAnimation;

namespace tellumo::app {

class QrScannerController;
class QrScannerView;
class QrScannerOverlay;

// What the scanner sheet hands its opener before it shows: `close` closes this sheet (and
// nothing else; once it has gone, a call does nothing). `setter` does nothing.
struct QrScannerSheetOps {
  std::function<void()> setter;
  std::function<void()> close;
};

// The layers over the camera image for a combination of the opener's inputs. The success
// overlay hides everything else; the scan frame shows only when nothing else does.
struct QrScannerLayers {
  bool frame = false;
  bool validating = false;
  bool success = false;
  bool bubble = false;
  bool bubbleDark = false;  // a message beginning with "❌"

  [[nodiscard]] static QrScannerLayers of(bool validating, const QString& message, bool success);
  bool operator==(const QrScannerLayers&) const = default;
};

// The sheet's content: a header, the scanner area with its overlays, and a hint. It decides
// nothing about the codes; the opener's inputs say what the overlays show.
class QrScannerSheetContent final : public QWidget {
  Q_OBJECT
 public:
  QrScannerSheetContent(QrScannerController* controller,
                        std::function<void(const QrDetection&)> onDetect,
                        QAbstractAnimation* successController, QVariantAnimation* successFade,
                        QVariantAnimation* successScale, BoolValueNotifier* validating,
                        TextValueNotifier* statusMessage, QWidget* parent = nullptr);

  [[nodiscard]] QrScannerLayers layers() const;
  [[nodiscard]] bool successActive() const;
  [[nodiscard]] double successFade() const;
  [[nodiscard]] double successScale() const;
  [[nodiscard]] QString statusMessage() const;
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString validatingText() const;
  [[nodiscard]] QString hintText() const;
  [[nodiscard]] QWidget* scannerArea() const { return _area; }
  [[nodiscard]] QrScannerView* scannerView() const { return _view; }
  [[nodiscard]] QWidget* spinner() const;
  // 0.52 of the window's height.
  [[nodiscard]] int scannerAreaHeight() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshLook();
  void refreshLayers();

  QPointer<QAbstractAnimation> _successController;
  QPointer<QVariantAnimation> _successFade;
  QPointer<QVariantAnimation> _successScale;
  QPointer<BoolValueNotifier> _validating;
  QPointer<TextValueNotifier> _status;
  QWidget* _badge;
  QLabel* _title;
  QWidget* _area;
  QrScannerView* _view;
  QrScannerOverlay* _overlay;
  QLabel* _hint;
  QPointer<QWidget> _watchedWindow;
};

// Shows the scanner sheet and completes once it has closed (by `close` or by the user).
// Everything but the context stays the opener's; the sheet follows the notifiers and
// animations while they exist. Detections go to `onDetect`.
QCoro::Task<void> showQRScannerSheet(QWidget* context, QrScannerController* controller,
                                     BoolValueNotifier* validating,
                                     std::function<void(const QrDetection&)> onDetect,
                                     std::function<void(QrScannerSheetOps)> onRegister,
                                     TextValueNotifier* statusMessage,
                                     QAbstractAnimation* successController,
                                     QVariantAnimation* successFade,
                                     QVariantAnimation* successScale);

}  // namespace tellumo::app
