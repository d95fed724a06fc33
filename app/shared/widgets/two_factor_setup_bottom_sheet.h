#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace tellumo::app {

class QuillonButton;
class QuillonTextField;

// The sheet in which a user enters an 8-digit two-factor code, or sees the code this machine
// keeps when two-factor authentication is on. The kept code is a secret: it is shown masked,
// with a toggle to reveal it. Refresh draws a random code; Save turns two-factor sign-in on
// with the code and keeps it here. Closing discards what was typed; the sheet returns no value.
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
  [[nodiscard]] QuillonButton* refreshButton() const { return _refresh; }
  [[nodiscard]] QuillonButton* saveButton() const { return _save; }
  [[nodiscard]] QString titleText() const;

  // Finishes when the kept code has been read (and shown, if the sheet still exists).
  QCoro::Task<void> loadLocalCode();
  // Puts a fresh random code into the field and shows it, so it can be noted down.
  void _generateCode();
  // Turns two-factor sign-in on with the field's code; closes the sheet when that worked.
  QCoro::Task<void> _saveCode();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refreshLook();
  void refreshButtons();
  void closeSheet();

  bool _isEnabled;
  QLabel* _title;
  QLabel* _subtitle;
  QuillonButton* _close;
  QuillonButton* _refresh = nullptr;
  QuillonButton* _save = nullptr;
  bool _saving = false;
  QuillonTextField* _field;
  QWidget* _notes;
  QLabel* _notesTitle;
  QLabel* _notesText;
  QList<QWidget*> _glyphs;
};

}  // namespace tellumo::app
