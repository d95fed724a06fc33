#pragma once

#include <QByteArray>
#include <optional>
#include <string>

#include "tellumo/engine/export.h"
#include "tellumo/engine/json.h"

namespace tellumo::engine {

struct MethodCall {
  std::string method;
  Json arguments;  // null when the caller passed none
};

// The answer to a method call as the caller sees it.
struct TELLUMO_ENGINE_EXPORT MethodResponse {
  enum class Kind { Success, Error, NotImplemented, NoHandler };
  Kind kind = Kind::NoHandler;
  Json result;           // Success
  std::string code;      // Error
  std::string message;   // Error
  Json details;          // Error

  bool ok() const { return kind == Kind::Success; }
  static MethodResponse success(Json value);
  static MethodResponse error(std::string code, std::string message, Json details = nullptr);
  static MethodResponse notImplemented();
  static MethodResponse noHandler(const std::string& channel);
};

// The JSON method codec: a call is {"method": name, "args": value}; a success
// envelope is [result], an error envelope [code, message, details]; an empty
// reply means "not implemented".
namespace codec {
TELLUMO_ENGINE_EXPORT QByteArray encodeCall(const MethodCall& call);
TELLUMO_ENGINE_EXPORT std::optional<MethodCall> decodeCall(const QByteArray& bytes);
TELLUMO_ENGINE_EXPORT QByteArray encodeSuccess(const Json& result);
TELLUMO_ENGINE_EXPORT QByteArray encodeError(const std::string& code, const std::string& message,
                                             const Json& details);
// `reply` is none when no handler took the message.
TELLUMO_ENGINE_EXPORT MethodResponse decodeResponse(const std::optional<QByteArray>& reply,
                                                    const std::string& channel);
}  // namespace codec

}  // namespace tellumo::engine
