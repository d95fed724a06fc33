#pragma once

#include <QWidget>

namespace tellumo::app {

// The sign-in page.
class LoginPage final : public QWidget {
  Q_OBJECT

 public:
  explicit LoginPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
