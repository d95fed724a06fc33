#pragma once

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
  static void setTextScale(QWidget* root, double factor);
};

}  // namespace tellumo::app
