#pragma once

#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "config/api_config.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/theme/theme_context.h"
#include "shared/utils/clock.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"

namespace tellumo::test {

// Every console line of the process while it lives, unmasked, so a test can prove that a
// token never reached the sink in the first place.
class BusinessConsoleCapture final {
 public:
  BusinessConsoleCapture() {
    lines().clear();
    _previous = qInstallMessageHandler(&BusinessConsoleCapture::handler);
  }
  ~BusinessConsoleCapture() { qInstallMessageHandler(_previous); }
  [[nodiscard]] static QStringList& lines() {
    static QStringList all;
    return all;
  }
  [[nodiscard]] static bool contains(const QString& text) {
    for (const QString& line : lines()) {
      if (line.contains(text)) return true;
    }
    return false;
  }

 private:
  static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
    lines() << message;
  }
  QtMessageHandler _previous = nullptr;
};

// A palette of the application's kind: white on black or black on white.
inline QPalette businessPalette(bool dark) {
  QPalette palette;
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, ground);
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, ink);
  }
  return palette;
}

// Where a window's theme is set: on the window itself, or, as in the program, on a root view
// inside it while the window keeps the platform's palette and font.
enum class ThemeHolder { window, rootView };

// A top-level window of the minimum size the product allows, with the English texts.
class BusinessWindow final : public QWidget {
 public:
  explicit BusinessWindow(bool dark = false, ThemeHolder holder = ThemeHolder::window) {
    resize(1400, 900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _content = this;
    if (holder == ThemeHolder::rootView) {
      _content = new QWidget(this);
      auto* inner = new QVBoxLayout(_content);
      inner->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(_content);
      app::ThemeContext::applyRootTheme(_content, businessPalette(dark), QApplication::font(), 1.0);
    } else {
      setPalette(businessPalette(dark));
    }
    _content->setAutoFillBackground(true);
    scope = new app::LocalizationScope(_content, app::AppLocalizations(app::Locale("en", "US")));
  }
  // Shows `page` filling the window.
  template <typename T>
  T* host(T* page) {
    _content->layout()->addWidget(page);
    show();
    (void)QTest::qWaitForWindowExposed(this);
    return page;
  }
  app::LocalizationScope* scope = nullptr;

 private:
  QWidget* _content;
};

// The stand-in with its fixtures (the seller demo.seller has profile, figures, products and
// charts), the fake plug-ins, fresh preferences and a configuration pointing at loopback. The
// seller is signed in: the session token is in the secure store and the settings hold the
// session.
struct SellerEnvironment {
  // `demoData` adds the demo records (the demo seller's seven followers).
  explicit SellerEnvironment(bool signedIn = true, bool demoData = false)
      : server(devserver::DevServerOptions{.demoData = demoData}) {
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::ApiConfig::setBaseUrlForTesting(server.baseUrl());
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
    app::TopNotification::setTimeScaleForTesting(0.01);
    app::NetworkImageView::clearCache();
    token = QString::fromStdString(server.issueToken("demo.seller"));
    if (signedIn) {
      plugins.secureStorage()[QStringLiteral("auth_token")] = token;
      app::PreferenceStore& store = app::PreferenceStore::instance();
      store.setString(QStringLiteral("user_name"), QStringLiteral("demo.seller"));
      store.setString(QStringLiteral("user_id"), QStringLiteral("1001"));
      store.setBool(QStringLiteral("is_logged_in"), true);
    }
    (void)waitForTask(app::AppSettings::instance().loadUserData());
    server.server().clearRecordedRequests();
  }
  ~SellerEnvironment() {
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    app::TopNotification::resetForTesting();
    app::Clock::reset();
    app::ApiConfig::resetForTesting();
    app::PreferenceStore::setDirectoryForTesting(QString());
  }

  // The dashboard requests the stand-in saw for `path`, oldest first.
  [[nodiscard]] std::vector<devserver::RecordedRequest> requestsTo(const std::string& path) {
    std::vector<devserver::RecordedRequest> matching;
    for (auto& record : server.server().recordedRequests()) {
      if (record.path == path) matching.push_back(record);
    }
    return matching;
  }

  QTemporaryDir prefs;
  FakePluginHost plugins;
  DevServerFixture server;
  TestConfig config{server.baseUrl()};
  QString token;
};

// The newest banner since the environment was made (or the last reset): banners here last
// milliseconds, so one that has already left still counts.
[[nodiscard]] inline QString currentBannerText() {
  return app::TopNotification::latestMessageForTesting();
}

}  // namespace tellumo::test
