// Signs the demo driver in against the local stand-in and stores the session exactly as the
// sign-in does (token in the desktop keyring, the rest in the preferences), so that the run
// command can open the driver side straight away. Used by `scripts/run.sh --driver` only.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include <qcoro/qcorotask.h>

#include "auth/pages/sign_in_session.h"
#include "config/api_config.h"
#include "secure_storage/secure_storage_plugin.h"
#include "secure_storage/store_operations.h"
#include "shared/platform/channel_client.h"
#include "shared/services/api_service.h"
#include "shared/services/app_settings.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

namespace {

using tellumo::Json;
namespace engine = tellumo::engine;
namespace store = tellumo::plugins::secure_storage;

// Reads one text argument. Arguments that are not an object, a missing name and a value that is
// not a string all give an empty QString.
QString demoText(const Json& arguments, const char* name) {
  const auto it = arguments.is_object() ? arguments.find(name) : arguments.end();
  return arguments.is_object() && it != arguments.end() && it->is_string()
             ? QString::fromStdString(it->get<std::string>())
             : QString();
}

// The keyring behind the settings' secure store, as the runner's plug-in serves it.
QCoro::Task<void> demoServeStorage(engine::MethodCall call,
                                   std::unique_ptr<engine::MethodResult> result) {
  // The entry is addressed by service and key together, so the service must be the one the reading
  // side uses.
  const QString service = QString::fromLatin1(tellumo::plugins::kSecureStorageService);
  const QString key = demoText(call.arguments, "key");
  // Stands as the answer for a method that matches no branch below, so the caller gets an error
  // and is not left waiting for a reply.
  store::StoreAnswer answer = store::StoreAnswer::failure(QStringLiteral("not implemented"));
  if (call.method == "write") {
    answer = co_await store::writeValue(service, key, demoText(call.arguments, "value"));
  } else if (call.method == "read") {
    answer = co_await store::readValue(service, key);
  } else if (call.method == "containsKey") {
    answer = co_await store::containsValue(service, key);
  } else if (call.method == "delete") {
    answer = co_await store::deleteValue(service, key);
  }
  if (answer.ok) {
    result->success(answer.value);
  } else {
    result->error("keychain-error", answer.error.toStdString());
  }
}

QCoro::Task<int> demoSignIn(QString backend, QString user, QString password) {
  // Set before the login so that the request goes to the chosen backend.
  tellumo::app::ApiConfig::setBaseUrlForTesting(backend);
  co_await tellumo::app::AppSettings::instance().loadUserData();
  const Json result = co_await tellumo::app::ApiService::login(user, true, password);
  // A reply without a success field counts as refused.
  if (!result.is_object() || result.value("success", false) != true) {
    std::fprintf(stderr, "demo_session: the sign-in of %s was refused\n", qPrintable(user));
    co_return 1;
  }
  // An empty optional means the session was stored; otherwise it carries the text to print.
  const std::optional<QString> failure = co_await tellumo::app::signin::storeSession(
      result, {.isDriver = true, .method = QStringLiteral("password"), .withProfile = true});
  if (failure) {
    std::fprintf(stderr, "demo_session: %s\n", qPrintable(*failure));
    co_return 1;
  }
  std::printf("demo_session: %s is signed in\n", qPrintable(user));
  co_return 0;
}

QCoro::Task<void> demoRun(QCoreApplication* app, QString backend, QString user, QString password) {
  // The strings are taken by value and moved on, so they live in the coroutine frames across
  // suspensions.
  const int code = co_await demoSignIn(std::move(backend), std::move(user), std::move(password));
  app->exit(code);
}

}  // namespace

// Sets up the storage channel, queues the sign-in and runs the event loop until demoRun ends it.
// The exit code is 0 when the session was stored and 1 when the sign-in was refused or storing
// failed.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  // The same name as the runner sets, so locations that Qt derives from the application name agree
  // between the two programs.
  QCoreApplication::setApplicationName(QStringLiteral("tellumo_business"));
  const QStringList args = app.arguments();
  auto option = [&args](const QString& name, const QString& fallback) {
    // The first occurrence counts and the argument after it is taken as it stands. An option that
    // comes last, with no value, gives the fallback.
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
  };
  // Lives on main's stack until exec returns, which covers the whole sign-in.
  engine::Messenger messenger;
  engine::MethodChannel(&messenger, engine::Side::Native, tellumo::plugins::kSecureStorageChannel)
      .setMethodCallHandler(
          [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            (void)demoServeStorage(call, std::move(result));
          });
  // Has to precede the sign-in, whose storage calls reach the handler above through this
  // messenger.
  tellumo::app::PlatformChannels::setMessenger(&messenger);
  // Starts the sign-in from inside the event loop, because QCoreApplication::exit has no effect
  // before exec is running. Capturing locals by reference works since main is still in exec when
  // this runs.
  QTimer::singleShot(0, &app, [&] {
    (void)demoRun(&app, option("--backend", "http://127.0.0.1:3006"),
                  option("--user", "demo.driver"), option("--password", "DriverDemo#2025"));
  });
  return app.exec();
}
