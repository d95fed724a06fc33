/*
 * Turns method calls and their responses into JSON bytes and back. A call is an object with
 * "method" and "args"; a reply is an array whose length tells success from error. Two outcomes
 * have no JSON at all: no bytes object means no handler, and an empty one means not implemented.
 */
#include "tellumo/engine/method_codec.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::engine {

MethodResponse MethodResponse::success(Json value) {
  MethodResponse r;
  r.kind = Kind::Success;
  r.result = std::move(value);
  return r;
}

MethodResponse MethodResponse::error(std::string code, std::string message, Json details) {
  MethodResponse r;
  r.kind = Kind::Error;
  r.code = std::move(code);
  r.message = std::move(message);
  r.details = std::move(details);
  return r;
}

MethodResponse MethodResponse::notImplemented() {
  MethodResponse r;
  r.kind = Kind::NotImplemented;
  r.code = "not-implemented";
  r.message = "Method not implemented";
  return r;
}

MethodResponse MethodResponse::noHandler(const std::string& channel) {
  MethodResponse r;
  r.kind = Kind::NoHandler;
  r.code = "no-handler";
  r.message = "No handler on channel " + channel;
  return r;
}

namespace codec {

namespace {
QByteArray toBytes(const Json& value) {
  // Invalid UTF-8 is replaced; with the default strict handling dump would throw.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Json parse(const QByteArray& bytes) {
  return parseJsonValue(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}
}  // namespace

QByteArray encodeCall(const MethodCall& call) {
  Json envelope = Json::object();
  envelope["method"] = call.method;
  envelope["args"] = call.arguments;
  return toBytes(envelope);
}

std::optional<MethodCall> decodeCall(const QByteArray& bytes) {
  const Json envelope = parse(bytes);
  if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
  const auto method = envelope.find("method");
  if (method == envelope.end() || !method->is_string()) return std::nullopt;
  MethodCall call;
  call.method = method->get<std::string>();
  // "args" may be missing; the call then keeps its default arguments.
  if (const auto args = envelope.find("args"); args != envelope.end()) call.arguments = *args;
  return call;
}

// The wrapping array keeps even a null result distinct from an empty reply: null is sent as
// [null].
QByteArray encodeSuccess(const Json& result) { return toBytes(Json::array({result})); }

QByteArray encodeError(const std::string& code, const std::string& message, const Json& details) {
  return toBytes(Json::array({code, message, details}));
}

// The length decides: a result [1,2,3] arrives as [[1,2,3]], one element, and is not taken for the
// three-element error form. Anything else becomes a "malformed-reply" error, so the caller gets a
// response in every case.
MethodResponse decodeResponse(const std::optional<QByteArray>& reply, const std::string& channel) {
  if (!reply) return MethodResponse::noHandler(channel);
  if (reply->isEmpty()) return MethodResponse::notImplemented();
  const Json envelope = parse(*reply);
  if (envelope.is_discarded() || !envelope.is_array()) {
    return MethodResponse::error("malformed-reply", "Reply on " + channel + " is not an envelope");
  }
  if (envelope.size() == 1) return MethodResponse::success(envelope[0]);
  if (envelope.size() == 3 && envelope[0].is_string()) {
    const std::string message = envelope[1].is_string() ? envelope[1].get<std::string>() : "";
    return MethodResponse::error(envelope[0].get<std::string>(), message, envelope[2]);
  }
  return MethodResponse::error("malformed-reply", "Reply on " + channel + " is not an envelope");
}

}  // namespace codec
}  // namespace tellumo::engine
