#pragma once

#include <QWidget>

namespace tellumo::app {

// The screen shown while the settings load: the start logo and the spinner on black or white,
// after the system's brightness (not the stored theme, which is not known yet).
class StartScreen final : public QWidget {
  Q_OBJECT

 public:
  // `logoDirectory`: the folder holding tellumo_logo_light.png and tellumo_logo_dark.png, and
  // their copies at the shown width (tellumo_logo_light_220.png, tellumo_logo_dark_220.png).
  explicit StartScreen(const QString& logoDirectory, QWidget* parent = nullptr);

  [[nodiscard]] bool systemIsDark() const;
  // True when the logo image loaded; false when the leaf stands in for it.
  [[nodiscard]] bool showsLogo() const { return _showsLogo; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _showsLogo = false;
};

}  // namespace tellumo::app
