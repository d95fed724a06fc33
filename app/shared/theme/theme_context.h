#pragma once

#include <optional>

class QFont;
class QPalette;
class QWidget;

namespace tellumo::app {

enum class Brightness { Light, Dark };

// The theme that applies to a widget is the one its root view set on the widget's tree: a light
// or dark palette (read back here) and a text scale kept on the nearest ancestor that has one.
// Controls ask at every paint, so a change of theme or text size needs no restart.
class ThemeContext final {
 public:
  ThemeContext() = delete;

  [[nodiscard]] static Brightness brightnessOf(const QWidget* widget);
  [[nodiscard]] static bool isDark(const QWidget* widget) {
    return brightnessOf(widget) == Brightness::Dark;
  }

  // The app-wide factor for text sizes; 1.0 when no ancestor sets one.
  [[nodiscard]] static double textScaleOf(const QWidget* widget);
  // Sets the factor on `root` and re-applies the build-time fonts below it (see setScaledFont).
  static void setTextScale(QWidget* root, double factor);

  // A font given to a widget when it is built, in unscaled pixels. The widget shows it times the
  // text scale of its tree, now, when it is first shown or moves to another tree, and whenever
  // that scale changes. Size, weight and spacing are the widget's own; the family comes from
  // its surroundings.
  static void setScaledFont(QWidget* widget, double pixelSize, int weight,
                            std::optional<double> letterSpacing = std::nullopt);
  // Re-applies the build-time fonts in `tree` (content measured, and so polished, before it was
  // moved into its tree keeps its first size otherwise).
  static void refreshScaledFonts(QWidget* tree);
  // The unscaled size a widget was given with setScaledFont; none for other widgets.
  [[nodiscard]] static std::optional<double> unscaledPixelSize(const QWidget* widget);

  // The root view's theme: palette, font and text scale on `root` and on every top-level piece
  // that adopted it, so both sides of a sheet's edge look alike.
  static void applyRootTheme(QWidget* root, const QPalette& palette, const QFont& font,
                             double textScale);
  // A top-level piece the kit opens beside the root view (a side sheet, a banner) takes the
  // theme of the root `context` belongs to, now and after every later change. Outside any root
  // the piece keeps what its own parent gives it.
  static void adoptRootTheme(QWidget* piece, const QWidget* context);
  // The root view `widget` belongs to, directly or through an adopted piece; null outside one.
  [[nodiscard]] static QWidget* rootOf(const QWidget* widget);
};

}  // namespace tellumo::app
