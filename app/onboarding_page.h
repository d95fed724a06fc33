#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class AppSettings;
class OnboardingStepView;
class PageIndicator;
class QuillonButton;
class QuillonScaleEffect;
class RegisterPager;

// Three pages that introduce the product; finishing them marks the onboarding as completed and
// replaces it with the login page.
class OnboardingPage final : public QWidget {
  Q_OBJECT

 public:
  // `settings`: the process-wide instance when null.
  explicit OnboardingPage(QWidget* parent = nullptr, AppSettings* settings = nullptr);

  // Multiplies every duration of the page; tests shorten them.
  static void setTimeScaleForTesting(double scale);

  [[nodiscard]] int currentIndex() const { return _currentIndex; }
  [[nodiscard]] RegisterPager* pager() const { return _pager; }
  [[nodiscard]] PageIndicator* indicator() const { return _indicator; }
  [[nodiscard]] QuillonButton* mainButton() const { return _main; }
  [[nodiscard]] QuillonButton* backButton() const { return _back; }
  [[nodiscard]] OnboardingStepView* stepView(int index) const;
  // The entrance values now: the card's slide (0 -> 1) and the scale (0.8 -> 1).
  [[nodiscard]] double slideValue() const;
  [[nodiscard]] double scaleValue() const;
  // How often a page's entrance has started.
  [[nodiscard]] int entrancesPlayed() const { return _entrances; }

  void nextPage();
  void previousPage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _startAnimations();
  void _completeOnboarding();
  void onPageChanged(int page);
  void refreshButtons();
  void applyEntrance();
  // Colours of the page and the back chevron after the settings' theme.
  void applyTheme();

  QPointer<AppSettings> _settings;
  int _currentIndex = 0;
  RegisterPager* _pager;
  PageIndicator* _indicator;
  QuillonButton* _back;
  QuillonButton* _main;
  QWidget* _backBox;
  QuillonScaleEffect* _indicatorScale;
  QuillonScaleEffect* _rowScale;
  QVariantAnimation* _slideController;
  QVariantAnimation* _scaleController;
  QTimer* _scaleDelay;
  int _entrances = 0;
  bool _dragging = false;
  double _dragStartX = 0;
  double _dragStartPosition = 0;
  qint64 _dragStartMs = 0;
};

// One onboarding page, drawn with the page's entrance values.
class OnboardingStepView final : public QWidget {
  Q_OBJECT
 public:
  explicit OnboardingStepView(int index, QWidget* parent = nullptr);

  void setEntrance(double slide, double scale);
  [[nodiscard]] int index() const { return _index; }
  // Title, subtitle and description in the language of the surroundings.
  [[nodiscard]] QStringList texts() const;
  [[nodiscard]] bool showsAccountCards() const { return _index == 1; }
  [[nodiscard]] bool showsLogo() const { return _index != 1; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _index;
  double _slide = 1;
  double _scale = 1;
};

}  // namespace tellumo::app
