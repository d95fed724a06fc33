#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QLabel;
class QVBoxLayout;

namespace tellumo::app {

class QuillonButton;

// The sign-in screens' line icons are a touch lighter than the kit's controls draw them.
inline constexpr double kSignInGlyphStroke = 1.8;

// One kit glyph in a square box, in the given colour or the theme's text colour.
class SignInIcon final : public QWidget {
  Q_OBJECT
 public:
  SignInIcon(QuillonGlyph glyph, double size, std::optional<QColor> color = std::nullopt,
             QWidget* parent = nullptr, double strokeWidth = kSignInGlyphStroke);
  [[nodiscard]] QuillonGlyph glyph() const { return _glyph; }
  void setColor(std::optional<QColor> color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  double _size;
  std::optional<QColor> _color;
  double _strokeWidth;
};

// The product's word mark for the widget's theme, 48 px high; where its image cannot be
// loaded, a 48 px square in the foreground colour with a briefcase. Follows theme changes.
class SignInWordMark final : public QWidget {
  Q_OBJECT
 public:
  explicit SignInWordMark(QWidget* parent = nullptr);
  // The asset key of the current theme ("assets/logo/..."), whether it loaded or not.
  [[nodiscard]] QString assetKey() const { return _key; }
  [[nodiscard]] bool showsImage() const { return !_image.isNull(); }
  [[nodiscard]] QPixmap image() const { return _image; }

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void reload();

  QString _key;
  QPixmap _image;
  SignInIcon* _briefcase = nullptr;
};

// Fills its rect, rounded, with the foreground at an opacity, read at paint time so it follows
// a theme switch at once (tinted boxes and rules).
class SignInTintBox final : public QWidget {
  Q_OBJECT
 public:
  SignInTintBox(double opacity, double radius, QWidget* parent = nullptr);
  [[nodiscard]] QColor fill() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _opacity;
  double _radius;
};

// The file of a bundled asset key such as "assets/logo/x.png": inside the engine's asset
// folder, or relative to the working folder without an engine.
[[nodiscard]] QString signInAssetPath(const QString& key);

// Black on light, white on dark, taken from the widget's palette at paint time.
[[nodiscard]] QColor signInForeground(const QWidget* context);

// A plain-text label (server texts never become rich text) with size, weight and the
// foreground at `opacity`; `color` replaces the foreground when given.
// The size follows the text scale of the label's tree.
QLabel* signInLabel(const QString& text, double pixelSize, int weight, double opacity,
                    QWidget* parent, std::optional<QColor> color = std::nullopt,
                    std::optional<double> letterSpacing = std::nullopt);

// The row that opens every sign-in sheet: icon (22 px), 12 px, bold title (22 px).
QWidget* signInTitleRow(QuillonGlyph glyph, const QString& title, QWidget* parent,
                        std::optional<QColor> titleColor = std::nullopt);

// A full-width kit button of the given height.
QuillonButton* signInButton(const QString& label, std::function<void()> onPressed, bool primary,
                            double height, QWidget* parent,
                            std::optional<QColor> background = std::nullopt);

// The column every sign-in sheet uses: 24 px at the sides; the sheet's frame scrolls it when
// it does not fit. Answers the layout to fill, set on `sheet`.
QVBoxLayout* signInSheetColumn(QWidget* sheet);

}  // namespace tellumo::app
