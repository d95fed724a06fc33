/*
 * Prepares the process for one navigation test and puts it back afterwards. The constructor
 * redirects preferences, service addresses and locale, writes the driver's keys, loads the
 * settings from them and then clears the request log; routeRequests later filters that log. The
 * overrides are process-wide, so only one instance may exist at a time.
 */
#pragma once

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/services/routing_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

namespace tellumo::test {

// The demo driver signed in against the stand-in on loopback, every service host on it, metric
// units, and the route service's requests of this run recorded from empty.
struct NavigationEnvironment {
  NavigationEnvironment() {
    // The directory is switched before the store is written to, so the driver's keys land in the
    // temporary folder.
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::AppSettings::setPlatformLocaleForTesting(
        app::Locale(QStringLiteral("en"), QStringLiteral("US")));
    token = QString::fromStdString(server.issueToken("demo.driver"));
    plugins.secureStorage()["auth_token"] = token;
    app::PreferenceStore& p = app::PreferenceStore::instance();
    p.setString("user_id", "2001");
    p.setString("user_type", "Driver");
    p.setBool("is_logged_in", true);
    p.setString("username", "demo.driver");
    p.setString("movexa_distance_unit", "Kilometers");
    p.setString("movexa_number_format", "1,234.56");
    (void)waitForTask(app::AppSettings::instance().loadUserData());
    // Comes last, so that requests made by the settings load are not counted as the test's own.
    server.server().clearRecordedRequests();
  }
  ~NavigationEnvironment() {
    app::routing::setGuidanceWaitForTesting(0);
    app::routing::setServiceWaitForTesting(0);
    app::AppSettings::setPlatformLocaleForTesting(std::nullopt);
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  // Writing the preference is not enough: the settings take it up when they are loaded again.
  void setDistanceUnit(const QString& unit) {
    app::PreferenceStore::instance().setString("movexa_distance_unit", unit);
    (void)waitForTask(app::AppSettings::instance().loadUserData());
  }

  // The route service's requests so far.
  std::vector<devserver::RecordedRequest> routeRequests() {
    std::vector<devserver::RecordedRequest> out;
    for (auto& request : server.server().recordedRequests()) {
      // Matches at position 0 only: "/routing/a" is kept, "/api/routing/a" is not.
      if (request.path.rfind("/routing/", 0) == 0) out.push_back(request);
    }
    return out;
  }

  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server;
  // Built from the server's address, so it must stay declared after server.
  TestConfig config{server.baseUrl()};
  QString token;
};

}  // namespace tellumo::test
