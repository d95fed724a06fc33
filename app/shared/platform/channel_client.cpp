/*
 * Lets the application await calls to a plug-in channel and receive the calls the plug-in sends.
 * All clients share one messenger, which must be set first: without it invoke() answers with a
 * no-handler response and setEventHandler() registers nothing.
 */
#include "shared/platform/channel_client.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"

namespace tellumo::app {

namespace {
// The QPointer becomes null when the messenger is destroyed, so later calls take the path without
// a messenger.
QPointer<engine::Messenger>& currentMessenger() {
  static QPointer<engine::Messenger> messenger;
  return messenger;
}

// Carries one answer from the messenger's callback to the awaiting coroutine.
class PendingCall final : public QObject {
  Q_OBJECT
 public:
  MethodResponse response;
 Q_SIGNALS:
  void finished();
};
}  // namespace

void PlatformChannels::setMessenger(engine::Messenger* messenger) { currentMessenger() = messenger; }

engine::Messenger* PlatformChannels::messenger() { return currentMessenger(); }

QCoro::Task<MethodResponse> ChannelClient::invoke(std::string method, Json arguments) const {
  engine::Messenger* messenger = PlatformChannels::messenger();
  if (!messenger) co_return MethodResponse::noHandler(_channel);
  // Owned by the coroutine; the callback holds only a weak pointer, so an answer that arrives
  // after the coroutine is gone is dropped.
  auto pending = std::make_unique<PendingCall>();
  QPointer<PendingCall> target(pending.get());
  engine::MethodChannel channel(messenger, engine::Side::App, _channel);
  // The messenger answers from the event loop, never inside invokeMethod, so
  // the signal cannot fire before the await below has started.
  channel.invokeMethod(method, arguments, [target](const MethodResponse& response) {
    if (!target) return;
    // Stored before the signal, because the resumed coroutine reads it.
    target->response = response;
    Q_EMIT target->finished();
  });
  co_await qCoro(pending.get(), &PendingCall::finished);
  co_return pending->response;
}

void ChannelClient::setEventHandler(QObject* context,
                                    std::function<void(const MethodCall&)> handler) const {
  engine::Messenger* messenger = PlatformChannels::messenger();
  if (!messenger) return;
  engine::MethodChannel channel(messenger, engine::Side::App, _channel);
  // An empty handler removes the registration.
  if (!handler) {
    channel.setMethodCallHandler({});
    return;
  }
  // The context bounds the handler's life: once it is destroyed, or if it was null from the start,
  // calls are answered with the error gone.
  QPointer<QObject> guard(context);
  channel.setMethodCallHandler(
      [guard, handler = std::move(handler)](const MethodCall& call,
                                            std::unique_ptr<engine::MethodResult> result) {
        if (!guard) {
          result->error("gone", "The receiver has been destroyed");
          return;
        }
        handler(call);
        // Sent after the handler returns, so the plug-in learns that the call was delivered but
        // gets no value.
        result->success();
      });
}

}  // namespace tellumo::app

#include "channel_client.moc"
