#pragma once

#include <QWidget>

namespace tellumo::app {

// The registration page.
class RegisterPage final : public QWidget {
  Q_OBJECT

 public:
  explicit RegisterPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
