#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QVariantAnimation;

namespace tellumo::app {

class QuillonButton;
class DriverLabel;

// After the selfie: the backend compares the identity card with the entered name and birth
// date, then the selfie with the card; the page shows both steps and the result, and closes
// with true (both passed) or false through its one button.
class DriverSelfieAnalysisPage final : public QWidget {
  Q_OBJECT

 public:
  DriverSelfieAnalysisPage(QString selfieImage, std::optional<QString> frontImageUrl,
                           std::optional<QString> backImageUrl, std::optional<QString> firstName,
                           std::optional<QString> lastName, std::optional<QString> birthdate,
                           QWidget* parent = nullptr);
  ~DriverSelfieAnalysisPage() override;

  // Pushes the page over `context` and gives what it closed with (false when it went
  // without a value).
  [[nodiscard]] static QCoro::Task<bool> push(DriverSelfieAnalysisPage* page, QWidget* context);

  [[nodiscard]] bool isVerifying() const { return _isVerifying; }
  [[nodiscard]] std::optional<bool> documentVerified() const { return _documentVerified; }
  [[nodiscard]] std::optional<bool> faceMatch() const { return _faceMatch; }
  [[nodiscard]] double confidence() const { return _confidence; }
  [[nodiscard]] bool passed() const { return _documentVerified == true && _faceMatch == true; }
  [[nodiscard]] QuillonButton* button() const { return _button; }
  [[nodiscard]] QString percentText() const;
  [[nodiscard]] QString resultTitle() const;

  // The verification run; finishes when the button can be pressed.
  [[nodiscard]] QCoro::Task<void> verification() const;

  [[nodiscard]] static Json documentRequestBody(const std::optional<QString>& front,
                                                const std::optional<QString>& back,
                                                const std::optional<QString>& firstName,
                                                const std::optional<QString>& lastName,
                                                const std::optional<QString>& birthdate);

 signals:
  void verificationDone();
  void finished(bool passed);

 private:
  void _setupAnimations();
  void _build();
  void _refresh();
  QCoro::Task<void> _startVerification();
  QCoro::Task<void> _verifyDocuments();
  QCoro::Task<void> _verifyFace();
  void close(bool passed);
  [[nodiscard]] QString t(const char* key, const char* english) const;

  QString _selfieImage;
  std::optional<QString> _frontImageUrl;
  std::optional<QString> _backImageUrl;
  std::optional<QString> _firstName;
  std::optional<QString> _lastName;
  std::optional<QString> _birthdate;

  bool _isVerifying = true;
  std::optional<bool> _documentVerified;
  std::optional<bool> _faceMatch;
  double _confidence = 0;
  bool _done = false;
  bool _closed = false;

  QVariantAnimation* _resultController = nullptr;
  QVariantAnimation* _step1Controller = nullptr;
  QVariantAnimation* _step2Controller = nullptr;
  QVariantAnimation* _buttonController = nullptr;
  QWidget* _top = nullptr;
  QWidget* _step1 = nullptr;
  QWidget* _step2 = nullptr;
  QuillonButton* _button = nullptr;
};

}  // namespace tellumo::app
