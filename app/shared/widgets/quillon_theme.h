#pragma once

#include <QColor>
#include <QFont>

#include <optional>

class QWidget;

namespace tellumo::app {

// A text style of the kit: what a control changes over the font of its surroundings.
// Unset letter spacing keeps the surrounding font's. Copy and change single fields freely.
struct QuillonTextStyle {
  double pixelSize = 16;
  int weight = 400;  // 100..900
  std::optional<double> letterSpacing;
  QColor color;

  // The widget's font with this size (times the tree's text scale), weight and spacing.
  [[nodiscard]] QFont font(const QWidget* context) const;
  // Gives `widget` this size, weight and spacing for good: it follows the text scale of its tree
  // from now on (for labels and editors whose font is set when they are built).
  void applyTo(QWidget* widget) const;
  [[nodiscard]] QuillonTextStyle withColor(const QColor& c) const {
    QuillonTextStyle s = *this;
    s.color = c;
    return s;
  }
  [[nodiscard]] QuillonTextStyle withSize(double size) const {
    QuillonTextStyle s = *this;
    s.pixelSize = size;
    return s;
  }
  [[nodiscard]] QuillonTextStyle withWeight(int w) const {
    QuillonTextStyle s = *this;
    s.weight = w;
    return s;
  }
  bool operator==(const QuillonTextStyle&) const = default;
};

// The monochrome palette of the kit. Everything derives from black or white chosen by the
// brightness of the context's tree; nothing is cached, so a theme switch shows on the next paint.
class QuillonTheme final {
 public:
  QuillonTheme() = delete;

  [[nodiscard]] static bool isLight(const QWidget* context);

  [[nodiscard]] static QColor textColor(const QWidget* context);
  [[nodiscard]] static QColor destructiveColor(const QWidget* context);
  [[nodiscard]] static QColor surfaceColor(const QWidget* context);
  [[nodiscard]] static QColor hintColor(const QWidget* context, double opacity = 0.4);
  [[nodiscard]] static QColor iconColor(const QWidget* context, double opacity = 0.5);
  [[nodiscard]] static QColor fillColor(const QWidget* context);

  // `color` with its alpha replaced (not multiplied) by `alpha` in 0..1.
  [[nodiscard]] static QColor withAlpha(QColor color, double alpha);

  // Minimum contrast ratios: text, and the parts that tell a control from its ground.
  static constexpr double kTextContrast = 4.5;
  static constexpr double kPartContrast = 3.0;
  // The contrast ratio of two opaque colours (1 to 21), by relative luminance.
  [[nodiscard]] static double contrastRatio(const QColor& a, const QColor& b);
  // `over` painted on the opaque `under`.
  [[nodiscard]] static QColor composite(const QColor& over, const QColor& under);
  // `ink` with its alpha raised, when needed, to the least value that reaches `ratio` on the
  // opaque `ground`; softer tones stay as soft as readability allows.
  [[nodiscard]] static QColor readableOn(const QColor& ink, const QColor& ground,
                                         double ratio = kTextContrast);

  [[nodiscard]] static QuillonTextStyle titleLarge(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle titleMedium(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle titleSmall(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle bodyMedium(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle bodySmall(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle inputStyle(const QWidget* context);
  [[nodiscard]] static QuillonTextStyle inputHintStyle(const QWidget* context);

  static constexpr double borderRadiusSmall = 10;
  static constexpr double borderRadiusLarge = 18;
  static constexpr double inputSurfaceBorderRadius = 18;
};

}  // namespace tellumo::app
