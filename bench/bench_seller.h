// The signed-in demo seller for the page benchmarks: the stand-in in-process on loopback with
// its fixtures, a keyring answering with the seller's session token, fresh preferences, and a
// window of the product's minimum size that hosts one page.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "config/api_config.h"
#include "shared/platform/channel_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "tellumo/devserver/dev_server.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::bench {

// Runs the event loop until `done` holds or `timeoutMs` passes; false on the time-out.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 180000) {
  QElapsedTimer wait;
  wait.start();
  while (!done()) {
    if (wait.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The value of `task` once it has run on the event loop; none on the time-out (the task is then
// left alive: destroying it while suspended would free what its awaiter still uses).
template <typename T>
std::optional<T> runTask(QCoro::Task<T>&& task, int timeoutMs = 30000) {
  auto* owned = new QCoro::Task<T>(std::move(task));
  auto value = std::make_shared<std::optional<T>>();
  auto* chained = new QCoro::Task<void>(owned->then([value](T result) { *value = std::move(result); }));
  if (!spinUntil([value] { return value->has_value(); }, timeoutMs)) return std::nullopt;
  spinUntil([chained] { return chained->isReady(); }, 1000);
  delete chained;
  delete owned;
  return *value;
}

inline bool runTask(QCoro::Task<void>&& task, int timeoutMs = 30000) {
  auto* owned = new QCoro::Task<void>(std::move(task));
  if (!spinUntil([owned] { return owned->isReady(); }, timeoutMs)) return false;
  delete owned;
  return true;
}

// Deferred deletions and pending layouts, as the next turn of the event loop would run them.
inline void settleWidgets() {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

struct SellerBench {
  SellerBench() {
    devserver::DevServerOptions options;
    options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
    options.log = [](std::string_view) {};
    server = std::make_unique<devserver::DevServer>(std::move(options));
    if (!server->start()) qFatal("the stand-in did not start");
    const auto identity = server->withState([](devserver::DevState& state) {
      const devserver::User* user = state.users.byLogin("demo.seller");
      return user ? std::optional<devserver::Identity>(user->identity()) : std::nullopt;
    });
    if (!identity) qFatal("the stand-in has no demo.seller");
    token = server->sessions().issue(*identity);
    engine::MethodChannel(&messenger, engine::Side::Native, plugins::kSecureStorageChannel)
        .setMethodCallHandler(
            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
              const bool isToken = call.arguments.value("key", "") == "auth_token";
              result->success(call.method == "read" && isToken ? Json(token) : Json());
            });
    app::PlatformChannels::setMessenger(&messenger);
    app::PreferenceStore::setDirectoryForTesting(prefs.path());
    app::PreferenceStore& store = app::PreferenceStore::instance();
    store.setString(QStringLiteral("username"), QStringLiteral("demo.seller"));
    store.setString(QStringLiteral("user_name"), QStringLiteral("demo.seller"));
    store.setString(QStringLiteral("user_id"), QString::number(identity->userId));
    store.setString(QStringLiteral("user_type"), QStringLiteral("Business"));
    store.setBool(QStringLiteral("is_logged_in"), true);
    app::ApiConfig::setBaseUrlForTesting(QString::fromStdString(server->baseUrl()));
    if (!runTask(app::AppSettings::instance().loadUserData())) qFatal("the settings did not load");
    if (!app::AppSettings::instance().authToken()) qFatal("the session token did not load");
    window.resize(1400, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
  }

  // Shows `page` filling the window, in place of the one before.
  void host(QWidget* page) {
    clear();
    window.layout()->addWidget(page);
  }
  // Removes the page shown.
  void clear() {
    while (QLayoutItem* item = window.layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    settleWidgets();
  }

  // One frame of the window as the screen would get it.
  void paint() { window.render(&canvas); }

  std::unique_ptr<devserver::DevServer> server;
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  QWidget window;
  QImage canvas{QSize(1400, 900), QImage::Format_ARGB32_Premultiplied};
};

}  // namespace tellumo::bench
