#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QVariantAnimation;

namespace tellumo::app {

class QuillonAnimatedValue;

// Sizes, scale and timings of a button look; the icon button is another value of this, not
// another class.
struct QuillonButtonStyle {
  double pressedScale = 0.97;
  int pressDurationMs = 100;
  QEasingCurve pressCurve = QEasingCurve::InOutCubic;
  int colorDurationMs = 150;
  double labelSize = 15;
  int labelWeight = 600;
  double labelSpacing = -0.2;
  double iconSize = 18;
  double iconGap = 6;
  double spinnerBox = 18;
  double cornerRadius = 16;
  int sidePadding = 20;
  // The secondary surface in the dark theme (white at these alphas). Fully transparent it read
  // as plain text on the dark grounds; hover and press stay above it so they still show.
  double darkSecondaryAlpha = 0.12;
  double darkSecondaryHoverAlpha = 0.16;
  double darkSecondaryPressedAlpha = 0.2;
  // The destructive look keeps the secondary surface but writes in red, so it is not mistaken
  // for the Cancel beside it; each red reads at 4.5:1 on that surface in its theme.
  QColor destructiveLight = QColor(0xC6, 0x28, 0x28);
  QColor destructiveDark = QColor(0xFF, 0x8A, 0x80);
};

struct QuillonButtonOptions {
  QString label;
  std::function<void()> onPressed;  // none: the button is disabled
  std::optional<QColor> backgroundColor;
  std::optional<QColor> foregroundColor;
  QuillonIcon leadingIcon;
  bool isLoading = false;
  bool isDestructive = false;  // the secondary surface with a red label
  bool isSecondary = false;
  std::optional<double> width;  // infinity: fill the offered width
  double height = 48;
  std::optional<QMargins> padding;
  std::optional<double> borderRadius;
  // The layout may not squeeze the label into an ellipsis.
  bool keepLabelWhole = false;
};

struct QuillonIconButtonOptions {
  std::optional<QColor> backgroundColor;
  std::optional<QColor> foregroundColor;
  bool isSecondary = false;
  double size = 40;
};

// The kit's push button: primary, secondary and destructive looks, a loading state, press
// scale, hover and press tints, keyboard activation with Space and Enter.
class QuillonButton : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonButton(QuillonButtonOptions options = {}, QWidget* parent = nullptr);
  // The circular icon-only button.
  [[nodiscard]] static QuillonButton* icon(QuillonIcon icon, std::function<void()> onPressed,
                                           QuillonIconButtonOptions options = {},
                                           QWidget* parent = nullptr);

  // Takes effect at once; pressed and hovered survive.
  void setOptions(QuillonButtonOptions options);
  [[nodiscard]] const QuillonButtonOptions& options() const { return _options; }
  void setIcon(QuillonIcon icon);

  [[nodiscard]] bool isIconButton() const { return _iconDiameter.has_value(); }
  [[nodiscard]] bool isActive() const;
  [[nodiscard]] bool isPressed() const { return _pressed; }
  [[nodiscard]] bool isHovered() const { return _hovered; }
  [[nodiscard]] double resolvedHeight() const;
  [[nodiscard]] double currentScale() const;
  [[nodiscard]] double cornerRadius() const;
  [[nodiscard]] QMargins resolvedPadding() const;
  // The colours the button settles on for its present state (before the blend animation).
  [[nodiscard]] QColor targetBackground() const;
  [[nodiscard]] QColor targetForeground() const;
  // The label's font as painted now: the style's size times the tree's text scale, its weight.
  [[nodiscard]] QFont labelFont() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  [[nodiscard]] static double resolveLabelButtonHeight(double height);
  [[nodiscard]] static double resolveIconButtonDiameter(double size);

 signals:
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] bool iconOnly() const;
  [[nodiscard]] bool secondaryLook() const;
  void applyOptions();
  void setPressedDeferred(bool pressed);
  void setHoveredDeferred(bool hovered);
  void refreshColors();
  void activate();

  QuillonButtonOptions _options;
  QuillonButtonStyle _style;
  std::optional<double> _iconDiameter;
  QuillonIcon _icon;
  bool _pressed = false;
  bool _hovered = false;
  bool _keyboardFocus = false;
  QuillonAnimatedValue* _press;
  QuillonAnimatedValue* _blend;
  QColor _fromBg, _fromFg, _toBg, _toFg;
  QVariantAnimation* _spin;
};

}  // namespace tellumo::app
