#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "auth/pages/auto_login_page.h"
#include "auth/pages/login_page.h"
#include "config/api_config.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_service.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/engine/method_channel.h"

namespace tellumo::test {

// Every console line of the process while it lives, unmasked, so a test can prove that a
// secret never reached the sink in the first place.
class ConsoleCapture final {
 public:
  ConsoleCapture() {
    // The list is static because a Qt message handler is a plain function without an object, so
    // lines left by an earlier capture have to be dropped here.
    _lines().clear();
    _previous = qInstallMessageHandler(&ConsoleCapture::handler);
  }
  ~ConsoleCapture() { qInstallMessageHandler(_previous); }
  [[nodiscard]] static QStringList& _lines() {
    static QStringList lines;
    return lines;
  }
  // The lines that contain `secret`.
  [[nodiscard]] static QStringList linesWith(const QString& secret) {
    QStringList hits;
    for (const QString& line : _lines()) {
      // A line contains the empty string whatever it says, so an empty `secret` would match them
      // all; it gives no hits instead.
      if (!secret.isEmpty() && line.contains(secret)) hits << line;
    }
    return hits;
  }

 private:
  static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
    _lines() << message;
  }
  QtMessageHandler _previous = nullptr;
};

// The application's view for these tests: a root view (inside the window, as the application's
// is) with a navigator whose named routes build the real sign-in pages and plain markers for the
// homes.
class SignInWindow final : public QWidget {
 public:
  SignInWindow() {
    resize(1400, 900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root = new QWidget(this);
    root->setObjectName(QStringLiteral("test_root_view"));
    layout->addWidget(root);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    navigator = new app::Navigator(root);
    navigator->setTransitionDurationMs(0);
    rootLayout->addWidget(navigator);
    navigator->setRouteFactory([](const app::RouteSettings& route) -> QWidget* {
      if (route.name == QLatin1String("/login")) return new app::LoginPage();
      if (route.name == QLatin1String("/auto-login")) return new app::AutoLoginPage();
      for (const char* home : {"/main", "/movexa-main", "/register", "/driver-registration"}) {
        if (route.name == QLatin1String(home)) {
          auto* marker = new QWidget();
          marker->setObjectName(route.name);
          return marker;
        }
      }
      return nullptr;
    });
    show();
  }
  // Opens `name` as the only page.
  void start(const QString& name, Json arguments = nullptr) {
    // The predicate says no to each route already on the stack, so none is kept below the new
    // page, whatever was open before.
    navigator->showNamedAndRemoveUntil(name, [](const app::RouteSettings&) { return false; },
                                       std::move(arguments));
  }
  [[nodiscard]] QStringList routes() const {
    QStringList names;
    for (const app::RouteSettings& route : navigator->stack()) names << route.name;
    return names;
  }
  template <typename T>
  [[nodiscard]] T* page() const {
    QWidget* current = navigator->currentPage();
    if (!current) return nullptr;
    // The page may be the T itself or hold one further down; nullptr means neither, or a navigator
    // without a page.
    if (auto* direct = qobject_cast<T*>(current)) return direct;
    return current->findChild<T*>();
  }
  QWidget* root = nullptr;
  app::Navigator* navigator = nullptr;
};

// The stand-in with demo accounts, the fake plug-ins, fresh preferences and a configuration
// pointing at loopback.
struct SignInEnvironment {
  // Members are built before this body runs, so the window already exists but has no page yet.
  // Pages opened later through start() see the settings made here.
  SignInEnvironment() {
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
    app::LoginPage::setStepDelaysForTesting(5);
  }
  ~SignInEnvironment() {
    // Sheets and banners go before the window, and the window goes before the overrides are taken
    // back, so the pages do not outlive the settings they were opened with. The server and the
    // plug-ins are members and end only after this body.
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    app::TopNotification::resetForTesting();
    window.reset();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server{devserver::DevServerOptions{.demoData = true}};
  // Needs `server` declared above it, as members are initialised in the order of their
  // declaration.
  TestConfig config{server.baseUrl()};
  std::unique_ptr<SignInWindow> window = std::make_unique<SignInWindow>();
};

inline void typeInto(app::QuillonTextField* field, const QString& text) {
  QVERIFY(field && field->lineEdit());
  field->lineEdit()->setFocus();
  // Keys add to what the field already holds: "1357246" followed by "0" gives "13572460". Clear
  // the field first for a fresh entry.
  QTest::keyClicks(field->lineEdit(), text);
}

inline void press(QWidget* control) {
  QVERIFY(control);
  QVERIFY(control->isVisible());
  QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

[[nodiscard]] inline QString bannerText() {
  auto* banner = app::TopNotification::currentBanner();
  return banner ? banner->message() : QString();
}

// The content widget of the topmost side sheet that is not closing.
template <typename T = QWidget>
[[nodiscard]] T* topSheet() {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    // The first sheet from the top that is not closing decides. If it holds no T the answer is
    // nullptr, even when a sheet beneath it does.
    if ((*it)->isClosing()) continue;
    if (auto* found = (*it)->findChild<T*>()) return found;
    return nullptr;
  }
  return nullptr;
}

[[nodiscard]] inline int openSheetCount() {
  int count = 0;
  for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) {
    if (!sheet->isClosing()) ++count;
  }
  return count;
}

}  // namespace tellumo::test
