/*
 * Turns channel calls into keychain operations and runs them one at a time. A call is checked
 * first; a bad one is answered at once, while a good one joins a queue together with its reply
 * object. A single coroutine empties the queue, awaiting each store operation before it takes the
 * next, and ends when nothing is left. The queue and the draining flag are the shared state that
 * keeps two operations from overlapping.
 */
#include "secure_storage/secure_storage_plugin.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

#include <qcoro/qcorotask.h>

#include "secure_storage/store_operations.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

using engine::MethodCall;
using engine::MethodResult;
using namespace secure_storage;

enum class Operation { Write, Read, Contains, Delete, DeleteAll };

struct Request {
  Operation operation;
  QString key;
  QString value;
  // Kept with the request so that the reply can be sent when its turn has come; this makes Request
  // move-only.
  std::unique_ptr<MethodResult> result;
};

std::optional<Operation> operationFor(const std::string& method) {
  if (method == "write") return Operation::Write;
  if (method == "read") return Operation::Read;
  if (method == "containsKey") return Operation::Contains;
  if (method == "delete") return Operation::Delete;
  if (method == "deleteAll") return Operation::DeleteAll;
  return std::nullopt;
}

// The text member `name` of the arguments, if there is one.
std::optional<QString> textArgument(const Json& arguments, const char* name) {
  if (!arguments.is_object()) return std::nullopt;
  const auto it = arguments.find(name);
  if (it == arguments.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The texts are taken by value because the coroutine frame then holds its own copies across each
// suspension; references could dangle if the plug-in went away meanwhile.
QCoro::Task<StoreAnswer> perform(QString service, Operation operation, QString key, QString value) {
  switch (operation) {
    case Operation::Write:
      co_return co_await writeValue(service, key, value);
    case Operation::Read:
      co_return co_await readValue(service, key);
    case Operation::Contains:
      co_return co_await containsValue(service, key);
    case Operation::Delete:
      co_return co_await deleteValue(service, key);
    case Operation::DeleteAll:
      co_return co_await deleteAllValues(service);
  }
  // Reached only by a value outside the enumerators.
  co_return StoreAnswer::failure(QStringLiteral("Unknown operation"));
}

// Serves the channel. Keychain jobs are asynchronous and the key index is a
// read-modify-write, so requests run strictly one after another.
class SecureStoragePlugin final : public QObject {
 public:
  SecureStoragePlugin(engine::PluginRegistrar* registrar, QString service)
      : QObject(registrar),
        _service(std::move(service)),
        _channel(registrar->messenger(), engine::Side::Native, kSecureStorageChannel) {
    QPointer<SecureStoragePlugin> self(this);
    _channel.setMethodCallHandler(
        [self](const MethodCall& call, std::unique_ptr<MethodResult> result) {
          if (!self) {
            result->error("unavailable", "The secure storage has shut down");
            return;
          }
          self->handle(call, std::move(result));
        });
  }

  ~SecureStoragePlugin() override { _channel.setMethodCallHandler({}); }

 private:
  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const auto operation = operationFor(call.method);
    if (!operation) {
      result->notImplemented();
      return;
    }
    Request request{*operation, {}, {}, std::move(result)};
    // deleteAll works from the key index, so its arguments are not looked at.
    if (*operation != Operation::DeleteAll) {
      const auto key = textArgument(call.arguments, "key");
      if (!key || key->isEmpty()) {
        request.result->error("invalid-argument", "A non-empty text \"key\" is required");
        return;
      }
      // The key index is stored under this name in the same service; a write here would overwrite
      // the list that deleteAll depends on.
      if (*key == QString::fromUtf8(kKeyIndexKey)) {
        request.result->error("invalid-argument", "This key is reserved");
        return;
      }
      request.key = *key;
    }
    if (*operation == Operation::Write) {
      const auto value = textArgument(call.arguments, "value");
      // Only a missing or non-text value is refused; an empty text may be stored.
      if (!value) {
        request.result->error("invalid-argument", "A text \"value\" is required");
        return;
      }
      request.value = *value;
    }
    _queue.push_back(std::move(request));
    // While a drain is suspended the new request just waits: if a read arrives during a write, the
    // running loop picks it up after the write has been answered. The returned task can be
    // dropped, since a QCoro coroutine runs on without it.
    if (!_draining) drain();
  }

  QCoro::Task<void> drain() {
    QPointer<SecureStoragePlugin> self(this);
    _draining = true;
    while (!_queue.empty()) {
      // Moved out before the wait, so the request lives in the coroutine frame and neither new
      // arrivals nor the end of the plug-in can touch it.
      Request request = std::move(_queue.front());
      _queue.pop_front();
      const StoreAnswer answer =
          co_await perform(_service, request.operation, request.key, request.value);
      if (answer.ok) {
        request.result->success(answer.value);
      } else {
        request.result->error("keychain-error", answer.error.toStdString());
      }
      // Requests still queued answer "unanswered" as the plug-in goes away.
      if (!self) co_return;
    }
    // No suspension lies between the last empty check and this line, so on a single thread no
    // request can slip in and be left without a drain.
    _draining = false;
  }

  QString _service;
  engine::MethodChannel _channel;
  std::deque<Request> _queue;
  bool _draining = false;
};

}  // namespace

void SecureStoragePluginRegisterWithService(engine::PluginRegistrar* registrar,
                                            const QString& service) {
  new SecureStoragePlugin(registrar, service);
}

void SecureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  SecureStoragePluginRegisterWithService(registrar, QString::fromUtf8(kSecureStorageService));
}

}  // namespace tellumo::plugins
