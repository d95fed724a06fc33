#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_view.h"
#include "modules/movexa/services/routing_client.h"
#include "navigation_screen_metatypes.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

namespace tellumo::test {

// Where the demo driver stands, near the demo orders.
inline const app::LatLng kScreenHere{52.3731, 4.8922};

// The demo driver signed in against the stand-in with its demo records on loopback: a token in
// the fake secure store, a position the fake plug-in host answers with, sheets and banners
// without animation, and the screen opened over a 1400 by 900 window as the board opens it.
struct ScreenEnvironment {
  explicit ScreenEnvironment(bool signIn = true, bool withTiles = false) : tiles(withTiles) {
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
    app::AppSettings::setPlatformLocaleForTesting(
        app::Locale(QStringLiteral("en"), QStringLiteral("US")));
    app::routing::setGuidanceWaitForTesting(2000);
    app::routing::setServiceWaitForTesting(2000);
    // The demo's saved run holds orders the suites open on their own: a case that needs a
    // saved run makes it.
    server.server().withState(
        [](devserver::DevState& state) { state.movexaNavigationSessions.clear(); });
    app::PreferenceStore& p = app::PreferenceStore::instance();
    p.setString("movexa_distance_unit", "Kilometers");
    p.setString("movexa_number_format", "1,234.56");
    if (signIn) {
      token = QString::fromStdString(server.issueToken("demo.driver"));
      plugins.secureStorage()["auth_token"] = token;
      p.setString("user_id", "2001");
      p.setString("user_type", "Driver");
      p.setBool("is_logged_in", true);
      p.setString("username", "demo.driver");
    }
    (void)waitForTask(app::AppSettings::instance().loadUserData());
    for (int i = 0; i < 400; ++i) queuePosition(kScreenHere);
    window.resize(1400, 900);
  }
  ~ScreenEnvironment() {
    closeScreen();
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    app::TopNotification::resetForTesting();
    app::Clock::reset();
    app::routing::setGuidanceWaitForTesting(0);
    app::routing::setServiceWaitForTesting(0);
    app::AppSettings::setPlatformLocaleForTesting(std::nullopt);
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  static Json noTiles(const QString& base) {
    const std::string none = base.toStdString() + "/no-tiles/{z}/{x}/{y}.png";
    return Json{{"tile_url_template", none}, {"tile_url_template_dark", none}};
  }

  static devserver::DevServerOptions demo() {
    devserver::DevServerOptions options;
    options.demoData = true;
    return options;
  }

  void queuePosition(app::LatLng at) {
    app::GeoPosition position;
    position.latitude = at.latitude;
    position.longitude = at.longitude;
    position.accuracy = 5;
    plugins.queueCurrentPosition(position);
  }

  // The open screen guiding to its pickup with the figures shown, waiting there for
  // `elapsed` seconds; the timer's own ticks are an hour apart, so the test counts them.
  void waitAtPickup(int elapsed) {
    app::NavigationModalState& s = state();
    s._waitingTickIntervalMs = 60 * 60 * 1000;
    s.setState([&s] {
      s._navigationStarted = true;
      s._currentPhase = app::NavigationPhase::atPickup;
      s._totalDistance = QStringLiteral("2.4 km");
      s._estimatedArrival = QStringLiteral("7 min");
    });
    s._startWaitingTimer();
    s._waitingElapsedSeconds = elapsed;
    s.setState({});
    modal->refreshNow();
  }

  void setTheme(const QString& theme) {
    (void)app::AppSettings::instance().setSelectedTheme(theme);
  }

  // The stand-in's record of an order as the board holds it (the driver's own field removed).
  std::shared_ptr<Json> boardOrder(std::int64_t id) {
    return server.server().withState([id](devserver::DevState& state) {
      for (const Json& order : state.movexaBoardOrders) {
        if (order.value("order_id", Json()) == Json(id)) {
          Json copy = order;
          copy.erase("driver_id");
          return std::make_shared<Json>(copy);
        }
      }
      return std::shared_ptr<Json>();
    });
  }

  // A batch as the board makes it: the run id and copies of the records, the board's own maps
  // beside them.
  std::shared_ptr<Json> batch(const std::vector<std::int64_t>& ids, qint64 ms = 1765800000123) {
    batchRecords.clear();
    Json members = Json::array();
    for (std::int64_t id : ids) {
      batchRecords.push_back(boardOrder(id));
      members.push_back(*batchRecords.back());
    }
    return std::make_shared<Json>(
        Json{{"order_id", "multi_" + std::to_string(ms)}, {"batch_orders", members}});
  }

  // Opens the screen; the start routine then runs on the event loop.
  app::NavigationModal* open(std::shared_ptr<Json> order,
                             std::vector<std::shared_ptr<Json>> batchOrders = {}) {
    closeScreen();
    window.show();
    modal = new app::NavigationModal(&window);
    modal->order = std::move(order);
    modal->batchOrders = std::move(batchOrders);
    modal->onNavigationStarted = [this] { ++started; };
    modal->onNavigationCompleted = [this] { ++completed; };
    modal->setGeometry(window.rect());
    modal->build(true);
    app::NavigationModalState* s = modal->state();
    s->_locationTickIntervalMs = 60 * 60 * 1000;
    s->_completionCloseDelayMs = 1500;
    s->_goCameraDelayMs = 10;
    s->_scanVerifyDelayMs = 10;
    s->_checkOutDelayMs = 10;
    s->_deliveryRearmDelayMs = 10;
    s->_legCameraDelayMs = 10;
    s->_deliveryPollIntervalMs = 50;
    modal->show();
    return modal;
  }

  // Waits for the start routine: it ends by starting the position loop.
  bool waitForStart(int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (modal && modal->state() && !modal->state()->_locationTimer && !deadline.hasExpired()) {
      QTest::qWait(20);
    }
    if (!modal || !modal->state() || !modal->state()->_locationTimer) return false;
    // Let what the start left for the next frames run out.
    QTest::qWait(50);
    modal->refreshNow();
    return true;
  }

  [[nodiscard]] app::NavigationModalState& state() const { return *modal->state(); }

  void closeScreen() {
    if (!modal) return;
    delete modal.data();
    modal = nullptr;
  }

  // A button of the screen or of an open sheet, by object name.
  template <typename T = QWidget>
  T* find(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (T* found = top->findChild<T*>(name)) {
        if (found->isVisible()) return found;
      }
    }
    return nullptr;
  }
  bool click(const QString& name) {
    QWidget* target = find(name);
    if (!target) return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
  }

  int requests(const std::string& pattern) { return server.server().requestCount(pattern); }

  // The stop reports the stand-in kept of one kind, oldest first.
  std::vector<Json> reports(const std::string& kind) {
    return server.server().withState([&kind](devserver::DevState& state) {
      std::vector<Json> out;
      for (const Json& r : state.navigationStopReports) {
        if (r.value("kind", std::string()) == kind) out.push_back(r["body"]);
      }
      return out;
    });
  }

  bool tiles = false;
  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server{demo()};
  // No tiles: drawing them would keep the stand-in busy; the looks suite asks for them.
  TestConfig config{server.baseUrl(), tiles ? Json::object() : noTiles(server.baseUrl())};
  QString token;
  QWidget window;
  QPointer<app::NavigationModal> modal;
  std::vector<std::shared_ptr<Json>> batchRecords;
  int started = 0;
  int completed = 0;
};

// The buyer's phone opening the delivery code's address: a plain GET without any account.
inline int screenBuyerOpens(const QString& url) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

[[nodiscard]] inline QString screenBanner() { return app::TopNotification::latestMessageForTesting(); }

}  // namespace tellumo::test
