/*
 * Gives a navigation test its own backend, preferences and plugins, together with small helpers to
 * read and operate what is on screen. Constructing the environment redirects process-wide settings
 * to the fixture, and its destructor takes those overrides back. A test that needs a session calls
 * signIn afterwards. The free functions then find the current banner or the topmost sheet through
 * the same global registries that the app's widgets use.
 */
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "config/api_config.h"
#include "json_compare.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"

namespace tellumo::test {

// The demo driver signed in against the stand-in (with its demo records) on loopback: a token
// in the fake secure store, the session's preferences, sheets without animation.
struct NavigationExtrasEnvironment {
  NavigationExtrasEnvironment() {
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
    app::AppSettings::setPlatformLocaleForTesting(
        app::Locale(QStringLiteral("en"), QStringLiteral("US")));
  }
  // The body runs before the members are destroyed, so the server, the plugin host and the
  // preference directory still exist while the open sheets are deleted and the services reset.
  ~NavigationExtrasEnvironment() {
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    app::TopNotification::resetForTesting();
    app::Clock::reset();
    app::AppSettings::setPlatformLocaleForTesting(std::nullopt);
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  // Static because the server member's initialiser calls it while the environment is still being
  // built.
  static devserver::DevServerOptions demo() {
    devserver::DevServerOptions options;
    options.demoData = true;
    return options;
  }

  // The token and the preferences are written first, and loadUserData runs last and is waited for,
  // so the settings are loaded by the time this returns.
  void signIn(const QString& currency = QStringLiteral("Dollar")) {
    token = QString::fromStdString(server.issueToken("demo.driver"));
    plugins.secureStorage()["auth_token"] = token;
    app::PreferenceStore& p = app::PreferenceStore::instance();
    p.setString("user_id", "2001");
    p.setString("user_type", "Driver");
    p.setBool("is_logged_in", true);
    p.setString("username", "demo.driver");
    p.setString("movexa_currency", currency);
    p.setString("movexa_distance_unit", "Kilometers");
    p.setString("movexa_number_format", "1,234.56");
    (void)waitForTask(app::AppSettings::instance().loadUserData());
  }

  // The order of the members matters: config takes its address from server, so server must be
  // declared before it. Destruction runs the other way round.
  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server{demo()};
  TestConfig config{server.baseUrl()};
  QString token;
};

// Gives an empty text when no banner is shown, so a test can compare without a null check.
[[nodiscard]] inline QString bannerText() {
  auto* banner = app::TopNotification::currentBanner();
  return banner ? banner->message() : QString();
}

// The content of the topmost side sheet that is not closing.
template <typename T = QWidget>
[[nodiscard]] T* topSheet(const QString& name = {}) {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    if ((*it)->isClosing()) continue;
    // Only this one sheet is searched. If it has no matching child the result is null, even when a
    // sheet below has one. An empty name matches by type alone.
    return (*it)->findChild<T*>(name);
  }
  return nullptr;
}

// Dismisses the topmost sheet as the barrier or Escape would.
inline void closeTopSheet() {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  if (!sheets.isEmpty()) sheets.last()->closeWith(nullptr);
}

inline void click(QWidget* widget) {
  // On a null widget this records the failure and returns from click only; the calling test goes
  // on.
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace tellumo::test
