#pragma once

#include <QPointer>
#include <QWidget>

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
class DocumentCameraSheet final : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentCameraSheet(DocumentCapturePage* page, QWidget* parent = nullptr);
  ~DocumentCameraSheet() override;

  void refresh();
  // Closes the sheet as its owner (the page's closing steps follow).
  void dismiss();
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

  // The side panel sizes itself by the content's height for its width: the sheet's fixed
  // share of the window, not its layout's smallest height.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void placeLayers();
  void fitHeight();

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
