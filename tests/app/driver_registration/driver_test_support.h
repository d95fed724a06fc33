#pragma once

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "auth/pages/driver_registration/driver_registration_main.h"
#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "shared/l10n/locale.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"

namespace tellumo::test::driver {

// Types `text` into a field as a user would, through its filters and change handlers.
inline void typeInto(app::QuillonTextField* field, const QString& text) {
  QLineEdit* edit = field->lineEdit();
  edit->setFocus();
  edit->setCursorPosition(edit->text().size());
  QTest::keyClicks(edit, text);
}

// The message of the banner on screen, or "" when there is none.
inline QString bannerText() {
  auto* banner = app::TopNotification::currentBanner();
  return banner ? banner->message() : QString();
}

inline bool bannerIs(app::NotificationType type) {
  auto* banner = app::TopNotification::currentBanner();
  return banner && banner->type() == type;
}

// The content of the topmost side sheet found by its name, once it is on screen.
template <typename T = QWidget>
T* openSheet(const QString& name) {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  if (sheets.isEmpty()) return nullptr;
  QWidget* panel = sheets.last()->panel();
  if (panel->objectName() == name) return qobject_cast<T*>(panel);
  return panel->findChild<T*>(name);
}

// Presses a kit button as a click would, through its own handling.
inline void press(app::QuillonButton* button) {
  QVERIFY(button);
  QVERIFY2(button->isActive(), qPrintable(button->options().label));
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// A window in the language of `locale` (English by default) for a page: what the root view
// gives every screen.
class ScopedWindow final {
 public:
  explicit ScopedWindow(QSize size = {1000, 900},
                        app::Locale locale = app::Locale(QStringLiteral("en"),
                                                         QStringLiteral("US")))
      : _window(std::make_unique<QWidget>()) {
    _scope = new app::LocalizationScope(_window.get(), app::AppLocalizations(locale));
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _window->resize(size);
  }
  [[nodiscard]] QWidget* widget() const { return _window.get(); }
  [[nodiscard]] app::LocalizationScope* scope() const { return _scope; }
  // Shows `page` filling the window.
  template <typename T>
  T* show(T* page) {
    _window->layout()->addWidget(page);
    _window->show();
    // Active, so that focus moves as it does under the driver's hands.
    _window->activateWindow();
    (void)QTest::qWaitForWindowActive(_window.get());
    return page;
  }

 private:
  std::unique_ptr<QWidget> _window;
  app::LocalizationScope* _scope;
};

// The application's view in miniature: a root navigator in English whose routes build the
// registration and plain markers for the sign-in page and the driver frame.
class DriverWindow final {
 public:
  DriverWindow() {
    _window.widget()->resize(1200, 1000);
    navigator = new app::Navigator(_window.widget());
    navigator->setTransitionDurationMs(0);
    navigator->setRouteFactory([](const app::RouteSettings& route) -> QWidget* {
      if (route.name == QLatin1String("/driver-registration")) {
        return new app::DriverRegistrationMain();
      }
      if (route.name == QLatin1String("/login") || route.name == QLatin1String("/movexa-main")) {
        auto* marker = new QWidget();
        marker->setObjectName(route.name);
        return marker;
      }
      return nullptr;
    });
    _window.show(navigator);
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const app::RouteSettings&) { return false; });
  }
  [[nodiscard]] QStringList routes() const {
    QStringList names;
    for (const app::RouteSettings& route : navigator->stack()) names << route.name;
    return names;
  }
  // The page in view: the registration's current page, or the page the navigator shows.
  template <typename T>
  [[nodiscard]] T* page() const {
    QWidget* current = navigator->currentPage();
    if (!current) return nullptr;
    if (auto* pager = qobject_cast<app::DriverRegistrationMain*>(current)) {
      return qobject_cast<T*>(pager->currentPage());
    }
    return qobject_cast<T*>(current);
  }
  [[nodiscard]] app::DriverRegistrationMain* pager() const {
    return qobject_cast<app::DriverRegistrationMain*>(navigator->currentPage());
  }
  [[nodiscard]] QWidget* widget() const { return _window.widget(); }

  app::Navigator* navigator = nullptr;

 private:
  ScopedWindow _window;
};

// The page ground of a theme.
inline QColor driverGround(bool dark) { return dark ? QColor(Qt::black) : QColor(Qt::white); }

// The window's palette in the light or dark theme, as the program's themes set it; sheets and
// banners beside the window take it too.
inline void paintTheme(QWidget* window, bool dark) {
  QPalette p = window->palette();
  p.setColor(QPalette::Window, driverGround(dark));
  p.setColor(QPalette::Base, driverGround(dark));
  p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::PlaceholderText, dark ? QColor(255, 255, 255, 110) : QColor(0, 0, 0, 110));
  // The roles scroll bars and the sheets' chrome draw with, as the program's themes set them.
  const QColor container = dark ? QColor(0x20, 0x1F, 0x1F) : QColor(0xF0, 0xF0, 0xF0);
  const QColor outline = dark ? QColor(0x44, 0x47, 0x48) : QColor(0xC4, 0xC7, 0xC7);
  p.setColor(QPalette::Button, container);
  p.setColor(QPalette::AlternateBase, container);
  p.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Mid, outline);
  p.setColor(QPalette::Light, dark ? container.lighter(130) : QColor(Qt::white));
  p.setColor(QPalette::Dark, outline.darker(120));
  // As the program does: the sheets and banners beside the window take the same theme.
  app::ThemeContext::applyRootTheme(window, p, window->font(), 1.0);
  window->setAutoFillBackground(true);
}

}  // namespace tellumo::test::driver
