#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_text_field.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace tellumo::app {

class QuillonButton;
class QuillonTap;

// The colours the registration gives a meaning to; everything else is the kit's black or white.
namespace driver_colors {
inline const QColor red{0xFF, 0x3B, 0x30};
inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor blue{0x00, 0x7A, 0xFF};
inline const QColor purple{0xAF, 0x52, 0xDE};
inline const QColor teal{0x30, 0xB0, 0xC7};
inline const QColor orange{0xFF, 0x95, 0x00};
// A colour at an opacity (alpha set, not multiplied).
[[nodiscard]] QColor at(QColor color, double alpha);
}  // namespace driver_colors

// The text of `key` in the user's language, or `english` where no localisation is in reach of
// `context` (none also when `context` is null).
[[nodiscard]] QString driverText(const QWidget* context, const char* key, const char* english);

// Black on the light theme, white on the dark one, read from the widget's palette.
[[nodiscard]] QColor driverForeground(const QWidget* context);

// A page of the registration: its ground in the theme's colour and one scrolling column, at
// most 600 wide and centred, for the page's content.
class DriverPageFrame final : public QWidget {
  Q_OBJECT
 public:
  explicit DriverPageFrame(QWidget* parent = nullptr);
  // A frame that fills `page` edge to edge, in a layout of the page's own.
  static DriverPageFrame* filling(QWidget* page);
  // Off: the frame leaves its ground to what lies behind it (a layer of its page).
  void setGroundPainted(bool painted);
  [[nodiscard]] QVBoxLayout* column() const { return _column; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] QWidget* body() const { return _body; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QScrollArea* _scroll;
  QWidget* _body;
  QVBoxLayout* _column;
  bool _groundPainted = true;
};

// A rounded card: the foreground at a low opacity, or a tint (an error red, a consent green),
// or a gradient from one colour to another.
class DriverCard : public QWidget {
  Q_OBJECT
 public:
  explicit DriverCard(QWidget* parent = nullptr, double radius = 16);
  void setTint(std::optional<QColor> tint);
  [[nodiscard]] std::optional<QColor> tint() const { return _tint; }
  void setGradient(QColor from, QColor to);
  void setBorder(std::optional<QColor> border);
  // What the card is filled with now (the first gradient colour for a gradient).
  [[nodiscard]] QColor fillColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _radius;
  std::optional<QColor> _tint;
  std::optional<std::pair<QColor, QColor>> _gradient;
  std::optional<QColor> _border;
};

// A glyph on a rounded square: the fill and the glyph's colour, or the foreground's tones.
class DriverIconTile final : public QWidget {
  Q_OBJECT
 public:
  DriverIconTile(QuillonGlyph glyph, int size, QWidget* parent = nullptr,
                 std::optional<QColor> fill = std::nullopt,
                 std::optional<QColor> glyphColor = std::nullopt, double radius = -1);
  [[nodiscard]] QuillonGlyph glyph() const { return _glyph; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  std::optional<QColor> _fill;
  std::optional<QColor> _glyphColor;
  double _radius;
};

// A plain-text label (server texts never become rich text) in the foreground at an opacity,
// or in a colour of its own; it recolours itself when the theme changes.
class DriverLabel final : public QLabel {
  Q_OBJECT
 public:
  DriverLabel(const QString& text, double pixelSize, int weight, double opacity,
              QWidget* parent = nullptr, std::optional<QColor> color = std::nullopt);
  void setOpacity(double opacity);
  void setColor(std::optional<QColor> color);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolour();
  double _pixelSize;
  int _weight;
  double _opacity;
  std::optional<QColor> _color;
  bool _recolouring = false;
};

// A word-wrapping DriverLabel.
DriverLabel* driverLabel(const QString& text, double pixelSize, int weight, double opacity,
                         QWidget* parent, std::optional<QColor> color = std::nullopt);

// The centred head of a page: icon tile, title ("step_title") and subtitle ("step_subtitle").
QWidget* driverHeader(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                      QWidget* parent);
// A section's title over its cards.
DriverLabel* driverSectionTitle(const QString& text, QWidget* parent);
// "•  " and the text.
QWidget* driverBullet(const QString& text, QWidget* parent, double opacity = 0.75);
// A tinted box with an icon and a text.
DriverCard* driverInfoBox(QuillonGlyph glyph, const QString& text, const QColor& color,
                          QWidget* parent);

// A sheet's icon and title row whose title wraps rather than widen the sheet.
QWidget* driverSheetTitle(QuillonGlyph glyph, const QString& title, QWidget* parent,
                          std::optional<QColor> color = std::nullopt);

// The round back control of a page.
QuillonButton* driverBackButton(std::function<void()> onPressed, QWidget* parent, double size = 44);
// The page's main button, filling its row, with an icon before the label.
QuillonButton* driverPrimaryButton(const QString& label, QuillonGlyph glyph,
                                   std::function<void()> onPressed, QWidget* parent);
// Back control in a 52 x 52 box beside the primary button.
QHBoxLayout* driverButtonRow(QuillonButton* back, QWidget* primary);

// A phone number on a card: the caption with its phone tile, then the dial code (flag, code,
// chevron) that opens the code sheet, a divider and the number field.
struct DriverPhoneField {
  DriverCard* card = nullptr;
  DriverLabel* flag = nullptr;
  DriverLabel* code = nullptr;
  QuillonTap* codeTap = nullptr;
  QuillonTextField* input = nullptr;
};
DriverPhoneField driverPhoneField(const QString& caption, std::function<void()> onCodeTap,
                                  std::optional<QuillonInputAction> inputAction, QWidget* parent);

// A labelled input on a card: a small icon tile and the label over a one-line kit text field.
// The card turns red at 8 % while its error flag is on; there is no error text.
class DriverFieldCard final : public DriverCard {
  Q_OBJECT
 public:
  DriverFieldCard(QuillonGlyph glyph, const QString& label, QuillonTextFieldOptions options,
                  QWidget* parent = nullptr);
  [[nodiscard]] QuillonTextField* field() const { return _field; }
  [[nodiscard]] QString text() const;
  void setError(bool error);
  [[nodiscard]] bool hasError() const { return _error; }

 private:
  QuillonTextField* _field;
  bool _error = false;
};

// A labelled choice on a card: the chosen value (or a faint placeholder) with a chevron in a
// box under the label; a tap anywhere on the card runs `onTap`.
class DriverSelectorCard final : public QWidget {
  Q_OBJECT
 public:
  DriverSelectorCard(QuillonGlyph glyph, const QString& label, std::function<void()> onTap,
                     QWidget* parent = nullptr);
  // `leading` (a flag) stands before the value; a placeholder is drawn at half opacity.
  void setValue(const QString& value, bool placeholder = false, const QString& leading = {});
  void setLabel(const QString& label);
  [[nodiscard]] QString value() const;
  [[nodiscard]] QString leading() const;
  [[nodiscard]] QString labelText() const;
  void setError(bool error);
  [[nodiscard]] bool hasError() const { return _error; }
  [[nodiscard]] QuillonTap* tap() const { return _tap; }
  void click();

 private:
  DriverCard* _card;
  QuillonTap* _tap;
  DriverLabel* _label;
  DriverLabel* _leading;
  DriverLabel* _value;
  bool _error = false;
};

}  // namespace tellumo::app
