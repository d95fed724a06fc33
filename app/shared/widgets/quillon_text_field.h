#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"

class QLineEdit;
class QPlainTextEdit;

namespace tellumo::app {

class QuillonAnimatedValue;
class QuillonButton;
class QuillonTextLine;

enum class QuillonKeyboardType {
  Text,
  Multiline,
  Number,
  Phone,
  DateTime,
  Email,
  Url,
  Decimal,
  SignedDecimal
};
enum class QuillonInputAction { Done, Next, Newline, Search, Send, Go };
enum class QuillonCapitalization { None, Words, Sentences, Characters };

struct QuillonEditValue {
  QString text;
  int cursor = 0;
  bool operator==(const QuillonEditValue&) const = default;
  // The text with the cursor after its last character.
  static QuillonEditValue atEnd(const QString& text) { return {text, static_cast<int>(text.size())}; }
};
// Sees the value before and after an edit and returns what the field keeps.
using QuillonInputFormatter =
    std::function<QuillonEditValue(const QuillonEditValue& before, const QuillonEditValue& after)>;
[[nodiscard]] QuillonInputFormatter quillonDigitsOnly();
[[nodiscard]] QuillonInputFormatter quillonLengthLimit(int maxLength);

struct QuillonTextFieldOptions {
  QString hint;
  QuillonIcon prefixIcon;
  QWidget* suffixIcon = nullptr;
  bool obscureText = false;
  bool showObscureToggle = false;
  std::optional<QuillonKeyboardType> keyboardType;
  std::vector<QuillonInputFormatter> inputFormatters;
  int maxLines = 1;
  std::optional<int> minLines;
  std::optional<int> maxLength;
  bool autofocus = false;
  bool enabled = true;
  bool readOnly = false;
  Qt::Alignment textAlign = Qt::AlignLeft;
  std::optional<QuillonInputAction> textInputAction;
  // A keyboard hint; a desktop keyboard ignores it, as desktop text inputs do.
  QuillonCapitalization textCapitalization = QuillonCapitalization::None;
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;
  // Form fields only: text in, error text or nothing out.
  std::function<std::optional<QString>(const QString&)> validator;
  bool filled = true;
  std::optional<QColor> fillColor;
  std::optional<QuillonTextStyle> style;
  std::optional<QuillonTextStyle> hintStyle;
  std::optional<QMargins> contentPadding;
  // Under the field; the empty text hides the length counter.
  std::optional<QString> counterText;
  bool asFormField = false;
  std::optional<QString> initialValue;
  QString suffixText;
  std::optional<QuillonTextStyle> suffixStyle;
  // A caption above the field (the labelled form).
  QString label;
};

// The kit's text input: a borderless editor on a rounded surface whose outline fades in while
// it has the keyboard focus. One line uses a line edit, several a plain-text edit.
class QuillonTextField final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonTextField(QuillonTextFieldOptions options = {}, QWidget* parent = nullptr);
  ~QuillonTextField() override;

  [[nodiscard]] static QuillonTextField* code(QWidget* parent = nullptr);
  [[nodiscard]] static QuillonTextField* password(
      const QString& hint, QuillonIcon prefixIcon, bool autofocus = false,
      std::function<void(const QString&)> onChanged = {}, QWidget* parent = nullptr);
  [[nodiscard]] static QuillonTextField* withLabel(const QString& hint, const QString& label,
                                                   QWidget* parent = nullptr);
  [[nodiscard]] static QuillonTextField* currency(
      std::function<void(const QString&)> onChanged = {}, QWidget* parent = nullptr);

  [[nodiscard]] QString text() const;
  // Sets the text as a program would: formatters and onChanged are not involved.
  void setText(const QString& text);
  [[nodiscard]] const QuillonTextFieldOptions& options() const { return _options; }
  // Changing `obscureText` resets the hidden state; otherwise the toggle's choice survives.
  void setOptions(QuillonTextFieldOptions options);

  [[nodiscard]] bool isObscured() const { return _obscured; }
  void setObscured(bool obscured);
  [[nodiscard]] bool isFocused() const { return _focused; }
  [[nodiscard]] bool isMultiLine() const;
  [[nodiscard]] QuillonInputAction resolvedInputAction() const;
  [[nodiscard]] QuillonKeyboardType resolvedKeyboardType() const;
  [[nodiscard]] QuillonTextStyle resolvedTextStyle() const;
  [[nodiscard]] QuillonTextStyle resolvedHintStyle() const;
  [[nodiscard]] QColor surfaceFillColor() const;
  // Outline now (animated): the resting edge of a filled field (none without a surface),
  // turning into the stronger focus outline while focused.
  [[nodiscard]] QColor outlineColor() const;
  [[nodiscard]] double outlineWidth() const;
  // The least alpha of the foreground that gives a filled field's edge 3:1 on its ground.
  [[nodiscard]] double restOutlineAlpha() const;

  static constexpr double kRestOutlineWidth = 1.0;
  static constexpr double kFocusOutlineWidth = 1.5;
  static constexpr double kFocusOutlineAlpha = 0.87;
  [[nodiscard]] std::optional<QString> errorText() const { return _error; }
  [[nodiscard]] QString counterShown() const;
  [[nodiscard]] QWidget* editor() const;
  [[nodiscard]] QLineEdit* lineEdit() const { return _line; }
  [[nodiscard]] QPlainTextEdit* plainTextEdit() const { return _plain; }
  [[nodiscard]] QuillonButton* obscureToggle() const { return _eye; }
  [[nodiscard]] QWidget* surface() const { return _surface; }

  // Form fields: asks the validator and shows its answer under the field.
  bool validate();
  // Validates every form field inside `form`; true when none has an error.
  static bool validateForm(QWidget* form);

 signals:
  void textEdited(const QString& text);
  void submitted(const QString& text);
  void focusChanged(bool focused);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class QuillonTextFieldSurface;
  void build();
  void applyLook();
  void updateEye();
  void onFocusChange(bool focused);
  void onUserEdit();
  void fitLines();
  void submit();
  void refreshUnderline();

  QuillonTextFieldOptions _options;
  bool _obscured;
  bool _focused = false;
  bool _autofocusDone = false;
  bool _applyingFormat = false;
  QuillonEditValue _last;
  std::optional<QString> _error;
  QWidget* _surface = nullptr;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _plain = nullptr;
  QuillonButton* _eye = nullptr;
  QuillonTextLine* _label = nullptr;
  QuillonTextLine* _under = nullptr;
  QuillonAnimatedValue* _focusLevel;
  QObject* _styleOwner = nullptr;
};

}  // namespace tellumo::app
