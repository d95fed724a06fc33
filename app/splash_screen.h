#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace tellumo::app {

class AppSettings;

// The first screen of a fresh installation: the logo grows and fades in, fades out again, and
// after 3.2 s the onboarding replaces this screen.
class SplashScreen final : public QWidget {
  Q_OBJECT

 public:
  // `settings`: the process-wide instance when null.
  explicit SplashScreen(QWidget* parent = nullptr, AppSettings* settings = nullptr);

  // Multiplies every time of the screen; tests shorten them.
  static void setTimeScaleForTesting(double scale);
  // Where the logos are looked up instead of the engine's assets folder.
  static void setAssetsDirectoryForTesting(const QString& directory);

  // The three factors the logo is drawn with (their product is its opacity).
  [[nodiscard]] double fadeIn() const;
  [[nodiscard]] double scale() const;
  [[nodiscard]] double fadeOut() const;
  [[nodiscard]] bool lightBackground() const { return _light; }
  [[nodiscard]] const QPixmap& logo() const { return _logo; }
  [[nodiscard]] static QString logoPath(bool lightBackground);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void startFadeOut();
  void leave();

  QVariantAnimation* _animationController;
  QVariantAnimation* _splitController;
  QElapsedTimer _sinceStart;
  bool _light = true;
  QPixmap _logo;
};

}  // namespace tellumo::app
