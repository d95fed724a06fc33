#pragma once

#include <QPointer>
#include <QWidget>

#include "auth/pages/driver_registration/identity_capture_views.h"

class QStackedLayout;
class QVariantAnimation;

namespace tellumo::app {

class CameraPreview;
class DocumentCapturePage;
class DriverLabel;
class QuillonButton;
class TellumoLoadingIndicator;

// The document camera sheet: the live picture under the card frame with the status pill and
// the countdown, the start error with Retry, or the "Photo Captured" view. It holds no state
// of its own: refresh() shows what its page holds.
class DocumentCameraSheet final : public identity_views::CameraSheetFrame {
  Q_OBJECT

 public:
  explicit DocumentCameraSheet(DocumentCapturePage* page, QWidget* parent = nullptr);
  ~DocumentCameraSheet() override;

  void refresh();
  // The page is going: the sheet stays as it is until it closes.
  void detachPage();

  [[nodiscard]] QuillonButton* cancelButton() const { return _cancel; }
  [[nodiscard]] QuillonButton* retryButton() const { return _retry; }
  [[nodiscard]] QWidget* cameraArea() const { return _area; }
  [[nodiscard]] QWidget* overlay() const { return _overlay; }
  [[nodiscard]] CameraPreview* preview() const { return _preview; }
  [[nodiscard]] QString pillText() const;
  [[nodiscard]] bool showsSuccess() const;
  [[nodiscard]] bool showsError() const;
  [[nodiscard]] bool showsSpinner() const;
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] int repaintsOfFrame() const;


 protected:
  [[nodiscard]] const QWidget* opener() const override;
  void placeLayers() override;

 private:

  QPointer<DocumentCapturePage> _page;
  QStackedLayout* _views = nullptr;
  QWidget* _scanning = nullptr;
  QWidget* _success = nullptr;
  QWidget* _area = nullptr;
  CameraPreview* _preview = nullptr;
  QWidget* _overlay = nullptr;
  QWidget* _errorBox = nullptr;
  DriverLabel* _errorLabel = nullptr;
  QuillonButton* _retry = nullptr;
  TellumoLoadingIndicator* _spinner = nullptr;
  QuillonButton* _cancel = nullptr;
  DriverLabel* _title = nullptr;
  DriverLabel* _subtitle = nullptr;
};

}  // namespace tellumo::app
