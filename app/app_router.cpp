/*
 * Shows one of two pages in a layout without margins, chosen by the stored user type; the
 * constructor's first rebuild fills it, and each settings change runs rebuild again.
 */
#include "app_router.h"

#include <QVBoxLayout>

#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "shared/services/app_settings.h"

namespace tellumo::app {

AppRouter::AppRouter(AppSettings* settings, QWidget* parent)
    : QWidget(parent), _settings(settings ? settings : &AppSettings::instance()) {
  setObjectName(QStringLiteral("app_router"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  connect(_settings, &AppSettings::changed, this, &AppRouter::rebuild);
  rebuild();
}

void AppRouter::rebuild() {
  if (!_settings) return;
  const bool driver = _settings->userType() == QLatin1String("Driver");
  // Other changes keep the page and its state; only a change of side swaps it.
  if (_page && driver == _showsDriver) return;
  _showsDriver = driver;
  // The old page is hidden and taken out of the layout at once, because deleteLater keeps it alive
  // until the event loop runs; the change may come from one of its own handlers.
  if (_page) {
    _page->hide();
    layout()->removeWidget(_page);
    _page->deleteLater();
  }
  QWidget* page = driver ? static_cast<QWidget*>(new MovexaHomePage(this))
                         : static_cast<QWidget*>(new MainNavigationPage(this));
  _page = page;
  layout()->addWidget(page);
  page->show();
}

}  // namespace tellumo::app

#include "moc_app_router.cpp"
