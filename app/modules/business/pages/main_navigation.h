#pragma once

#include <QWidget>

namespace tellumo::app {

// The seller's root page, the business shell; its tabs come with the seller screens.
class MainNavigationPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MainNavigationPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
