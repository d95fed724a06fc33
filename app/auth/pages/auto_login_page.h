#pragma once

#include <QWidget>

namespace tellumo::app {

// The re-authentication page shown when a session token is stored.
class AutoLoginPage final : public QWidget {
  Q_OBJECT

 public:
  explicit AutoLoginPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
