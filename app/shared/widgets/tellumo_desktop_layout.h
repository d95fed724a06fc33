#pragma once

#include <QColor>

class QWidget;

namespace tellumo::app {

class TellumoDesktopLayout final {
 public:
  TellumoDesktopLayout() = delete;

  // The thin separator colour of the desktop layout: 12 % white on dark, 12 % black on light.
  [[nodiscard]] static QColor hairlineColor(const QWidget* context);
};

}  // namespace tellumo::app
