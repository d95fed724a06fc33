#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_codec.h"

namespace tellumo::engine {

// The handler's side of one call. Exactly one answer goes back; a result that
// is dropped unanswered replies with the error "unanswered", so no caller waits forever.
class TELLUMO_ENGINE_EXPORT MethodResult final {
 public:
  explicit MethodResult(BinaryReply reply);
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(const Json& result = nullptr);
  void error(const std::string& code, const std::string& message, const Json& details = nullptr);
  void notImplemented();
  bool answered() const { return !_reply; }

 private:
  void finish(std::optional<QByteArray> bytes);
  BinaryReply _reply;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;
using ResponseCallback = std::function<void(const MethodResponse&)>;

// A named channel with the JSON method codec, usable from either side.
class TELLUMO_ENGINE_EXPORT MethodChannel final {
 public:
  MethodChannel(Messenger* messenger, Side side, std::string name);

  const std::string& name() const { return _name; }
  Side side() const { return _side; }

  // Serves calls that the other side sends on this channel.
  void setMethodCallHandler(MethodCallHandler handler);
  // Calls a method on the other side; `done` runs once with the answer.
  void invokeMethod(const std::string& method, const Json& arguments, ResponseCallback done = {});

 private:
  QPointer<Messenger> _messenger;
  Side _side;
  std::string _name;
};

}  // namespace tellumo::engine
