#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace tellumo::app {

class QuillonButton;
class QuillonTextField;

// The sheet in which a user enters an 8-digit two-factor code, or sees the code this machine
// keeps when two-factor authentication is on. The kept code is a secret: it is shown masked,
// with a toggle to reveal it. Closing discards what was typed; the sheet returns no value.
class TwoFactorSetupBottomSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit TwoFactorSetupBottomSheet(bool isEnabled, QWidget* parent = nullptr);

  // Presents the sheet and completes once it has closed.
  using QWidget::show;
  static QCoro::Task<void> show(QWidget* context, bool isEnabled);

  [[nodiscard]] bool isEnabled2FA() const { return _isEnabled; }
  [[nodiscard]] QuillonTextField* codeField() const { return _field; }
  [[nodiscard]] QLabel* titleLabel() const { return _title; }
  [[nodiscard]] QLabel* subtitleLabel() const { return _subtitle; }
  [[nodiscard]] QuillonButton* closeButton() const { return _close; }
  [[nodiscard]] QString titleText() const;

  // Finishes when the kept code has been read (and shown, if the sheet still exists).
  QCoro::Task<void> loadLocalCode();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refreshLook();
  void closeSheet();

  bool _isEnabled;
  QLabel* _title;
  QLabel* _subtitle;
  QuillonButton* _close;
  QuillonTextField* _field;
  QWidget* _notes;
  QLabel* _notesTitle;
  QLabel* _notesText;
  QList<QWidget*> _glyphs;
};

}  // namespace tellumo::app
