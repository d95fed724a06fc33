/*
 * Carries method calls and their answers as bytes over a Messenger channel. invokeMethod encodes a
 * call and sends it from this side; the handler set for the receiving side gets it decoded, with a
 * MethodResult that turns its answer into reply bytes.
 */
#include "tellumo/engine/method_channel.h"

namespace tellumo::engine {

MethodResult::MethodResult(BinaryReply reply) : _reply(std::move(reply)) {}

// A handler that drops its result unanswered still causes an error reply, so the caller is not
// left waiting.
MethodResult::~MethodResult() {
  if (_reply) finish(codec::encodeError("unanswered", "The handler did not answer", nullptr));
}

void MethodResult::finish(std::optional<QByteArray> bytes) {
  if (!_reply) return;
  BinaryReply reply = std::move(_reply);
  // A moved-from function has no specified state; clearing it makes a second answer do nothing.
  _reply = nullptr;
  reply(std::move(bytes));
}

void MethodResult::success(const Json& result) { finish(codec::encodeSuccess(result)); }

void MethodResult::error(const std::string& code, const std::string& message, const Json& details) {
  finish(codec::encodeError(code, message, details));
}

// Empty bytes mean "not implemented" to decodeResponse, while nullopt means "no handler".
void MethodResult::notImplemented() { finish(QByteArray()); }

MethodChannel::MethodChannel(Messenger* messenger, Side side, std::string name)
    : _messenger(messenger), _side(side), _name(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!_messenger) return;
  if (!handler) {
    _messenger->setHandler(_side, _name, {});
    return;
  }
  _messenger->setHandler(
      _side, _name,
      [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
        auto result = std::make_unique<MethodResult>(std::move(reply));
        const auto call = codec::decodeCall(message);
        if (!call) {
          result->error("malformed-call", "The message is not a method call");
          return;
        }
        handler(*call, std::move(result));
      });
}

void MethodChannel::invokeMethod(const std::string& method, const Json& arguments,
                                 ResponseCallback done) {
  if (!_messenger) {
    if (done) done(MethodResponse::noHandler(_name));
    return;
  }
  BinaryReply reply;
  if (done) {
    reply = [done = std::move(done), name = _name](std::optional<QByteArray> bytes) {
      done(codec::decodeResponse(bytes, name));
    };
  }
  _messenger->send(_side, _name, codec::encodeCall({method, arguments}), std::move(reply));
}

}  // namespace tellumo::engine
