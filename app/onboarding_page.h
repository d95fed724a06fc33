#pragma once

#include <QWidget>

namespace tellumo::app {

// The onboarding pages.
class OnboardingPage final : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
