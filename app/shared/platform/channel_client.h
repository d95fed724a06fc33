#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/method_codec.h"

namespace tellumo::engine {
class Messenger;
}

namespace tellumo::app {

using engine::MethodCall;
using engine::MethodResponse;

// The application's end of the native plug-in channels. The entry routine
// points it at the engine's messenger; tests point it at a fake host.
class PlatformChannels final {
 public:
  static void setMessenger(engine::Messenger* messenger);
  static engine::Messenger* messenger();
};

// One plug-in channel seen from the application: awaitable method calls and
// the calls the plug-in sends back (events).
class ChannelClient {
 public:
  explicit ChannelClient(std::string channel) : _channel(std::move(channel)) {}
  virtual ~ChannelClient() = default;

  const std::string& channel() const { return _channel; }
  [[nodiscard]] QCoro::Task<MethodResponse> invoke(std::string method, Json arguments = nullptr) const;
  // Calls from the plug-in on this channel; `handler` answers none of them itself.
  void setEventHandler(QObject* context, std::function<void(const MethodCall&)> handler) const;

 private:
  std::string _channel;
};

}  // namespace tellumo::app
