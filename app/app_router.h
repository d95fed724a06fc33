#pragma once

#include <QPointer>
#include <QWidget>

#include "shared/services/app_settings.h"

namespace tellumo::app {


// The page of the route "/main": the driver's home for the stored user type "Driver", the
// business shell for any other. It follows changes of the stored user type.
class AppRouter final : public QWidget {
  Q_OBJECT

 public:
  // `settings`: the settings the root hands down; the process-wide instance when null.
  explicit AppRouter(AppSettings* settings = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* currentPage() const { return _page; }

 private:
  void rebuild();

  QPointer<AppSettings> _settings;
  QPointer<QWidget> _page;
  bool _showsDriver = false;
};

}  // namespace tellumo::app
