#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tellumo/devserver/identity.h"
#include "tellumo/engine/json.h"

namespace httplib {
struct Request;
}

namespace tellumo::devserver {

// What a handler sees of a request. Everything is decoded already.
struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> params;      // from ":name" segments of the route
  std::multimap<std::string, std::string> query;  // from the query string
  Json body;                                      // the JSON body; null when there was none
  std::optional<Identity> caller;                 // always set on signed routes
  const httplib::Request* raw = nullptr;          // headers, multipart files, binary bodies

  [[nodiscard]] std::string param(const std::string& name) const;
  [[nodiscard]] std::optional<std::string> queryValue(const std::string& name) const;
  [[nodiscard]] std::string header(const std::string& name) const;
  // The caller of a signed route; throws HttpError 401 on a public route without a token.
  [[nodiscard]] const Identity& identity() const;
};

struct Reply {
  int status = 200;
  Json body = Json::object();
  // For replies that are not JSON (tiles, PDF files, HTML pages): sent as they are.
  std::optional<std::string> rawBody;
  // As a Node backend sends it. httplib compresses only a bare "application/json", and its
  // brotli at the highest quality takes seconds per megabyte of a large list.
  std::string contentType = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

// 200; an object without `success` gets `"success": true` in front.
[[nodiscard]] Reply ok(Json body = Json::object());
// 201 for a creation, with the same rule.
[[nodiscard]] Reply created(Json body = Json::object());
// `{"success": false, "error": text}` with the status.
[[nodiscard]] Reply fail(int status, std::string_view error);
[[nodiscard]] Reply rawReply(int status, std::string contentType, std::string bytes);

// Thrown from a handler to answer with fail(status, what()) without a chain of returns.
class HttpError final : public std::runtime_error {
 public:
  HttpError(int status, const std::string& error) : std::runtime_error(error), _status(status) {}
  [[nodiscard]] int status() const { return _status; }

 private:
  int _status;
};

// 403 when `namedId` names another user or driver than the caller; nothing when it is the
// caller's own id or absent (null).
[[nodiscard]] std::optional<Reply> refuseOtherUser(const Request& request, const Json& namedId);

}  // namespace tellumo::devserver
