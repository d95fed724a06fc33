#pragma once

#include <QWidget>

namespace tellumo::app {

// The first screen of a fresh installation; it leads to the onboarding.
class SplashScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit SplashScreen(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
