#pragma once

#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_sidebar.h"
#include "shared/services/app_settings.h"
#include "shared/services/driver_location_service.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

namespace tellumo::test {

inline constexpr double kDemoLatitude = 52.3731;
inline constexpr double kDemoLongitude = 4.8922;

// The demo driver signed in against the stand-in on loopback: a token in the fake secure store,
// the session's preferences, short pings, no animations, and the AI checks left to the test.
struct DriverEnvironment {
  DriverEnvironment() {
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
    app::MovexaHomePage::setEntranceDurationForTesting(0);
    app::MovexaMainPage::setAiTimingForTesting(3600000, 3600000);
    app::setDriverLocationTimingForTesting(100, 300, 2000);
    app::SidebarLogo::setAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                                   "/data/assets");
    app::AppSettings::setPlatformLocaleForTesting(
        app::Locale(QStringLiteral("en"), QStringLiteral("US")));
  }
  ~DriverEnvironment() {
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    app::TopNotification::resetForTesting();
    (void)waitForTask(app::stopDriverLocationService());
    app::setDriverLocationTimingForTesting(0, 0, 0);
    app::MovexaMainPage::setAiTimingForTesting(0, 0);
    app::MovexaMainPage::setSuggestionBlockForTesting(0);
    app::AppSettings::setPlatformLocaleForTesting(std::nullopt);
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  // Signs the demo driver in the way the sign-in stores a session.
  void signIn(const QString& username = QStringLiteral("demo.driver")) {
    token = QString::fromStdString(server.issueToken(username.toStdString()));
    plugins.secureStorage()["auth_token"] = token;
    app::PreferenceStore& p = app::PreferenceStore::instance();
    p.setString("user_id", "2001");
    p.setString("user_name", "Jonas Berger");
    p.setString("user_email", "driver@tellumo.example");
    p.setString("user_type", "Driver");
    p.setBool("is_logged_in", true);
    p.setString("username", username);
    p.setString("driver_location_base_url", server.baseUrl());
    p.setString("movexa_currency", "Dollar");
    p.setString("movexa_distance_unit", "Kilometers");
    p.setString("movexa_number_format", "1,234.56");
    (void)waitForTask(app::AppSettings::instance().loadUserData());
  }

  void queuePositions(int count = 200) {
    app::GeoPosition position;
    position.latitude = kDemoLatitude;
    position.longitude = kDemoLongitude;
    for (int i = 0; i < count; ++i) plugins.queueCurrentPosition(position);
  }

  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server;
  TestConfig config{server.baseUrl()};
  QString token;
};

[[nodiscard]] inline QString bannerText() {
  auto* banner = app::TopNotification::currentBanner();
  return banner ? banner->message() : QString();
}

// The content widget of the topmost side sheet that is not closing.
template <typename T = QWidget>
[[nodiscard]] T* topSheet(const QString& name = {}) {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    if ((*it)->isClosing()) continue;
    return (*it)->findChild<T*>(name);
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

// A plain black or white palette, so pictures of both themes do not depend on the desktop's.
[[nodiscard]] inline QPalette looksPalette(bool dark) {
  QPalette palette;
  const QColor background = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, background);
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, foreground);
  }
  return palette;
}

// The content named `name` of the topmost open sheet, once it is there (null after 20 s).
[[nodiscard]] inline QWidget* waitForTopSheet(const QString& name) {
  QWidget* sheet = nullptr;
  [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet = topSheet<QWidget>(name), 20000); }();
  return sheet;
}

// Dismisses the topmost side sheet that is not already closing.
inline void closeTopSheet() {
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    if (!(*it)->isClosing()) {
      (*it)->closeWith(nullptr);
      return;
    }
  }
}

// A member of the demo driver's record in the stand-in ("profile", "account_settings", ...).
[[nodiscard]] inline Json demoDriverMember(devserver::DevServer& server, const char* key) {
  return server.withState([key](devserver::DevState& state) {
    for (const Json& driver : state.movexaDrivers) {
      if (driver.value("user_id", Json()) == Json(2001)) return driver.value(key, Json());
    }
    return Json();
  });
}

inline void click(QWidget* widget) {
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Clicks the child of `parent` named `name`, failing the test where there is none.
inline void clickChild(QWidget* parent, const char* name) {
  QWidget* child = parent->findChild<QWidget*>(QString::fromLatin1(name));
  QVERIFY2(child, name);
  click(child);
}

}  // namespace tellumo::test
