#pragma once

#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "tellumo/devserver/http.h"

namespace tellumo::devserver {

struct DevState;

enum class Method { Get, Post, Put, Patch, Delete };

enum class Access {
  Public,  // no token needed; a valid one still sets Request::caller
  Signed,  // a valid bearer token, else 401
  Self,    // signed, and every userId/user_id/driverId/driver_id in path, query or body
           // must be the caller's, else 403
};

enum class BodyRule {
  Optional,  // no body is fine (clients send POST/PUT without one)
  Required,  // a JSON object body, else 400
};

// Which side's token a signed route serves; any other signed-in caller gets 403.
enum class Role {
  Inferred,  // from the pattern: the seller's areas a seller, the driver's a driver, else anyone
  Anyone,    // both sides call it (messages, the assistant, a driver's public profile)
  Business,
  Driver,
};

struct RouteOptions {
  Access access = Access::Signed;
  BodyRule body = BodyRule::Optional;
  Role role = Role::Inferred;
  // A route that checks a secret (password, code): what one set of tries belongs to, a body or
  // query member ("email", "userId"), a path parameter (":order") or "caller" (the token's
  // user). A few refused tries a minute per value, then 429 until the minute is over; empty:
  // no limit.
  std::string guessesBy;
};

// Handlers run one at a time with the state locked, so they need no locks of their own.
using Handler = std::function<Reply(const Request&, DevState&)>;

struct Route {
  Method method = Method::Get;
  std::string pattern;
  std::vector<std::string> segments;
  RouteOptions options;
  Handler handler;
};

struct RouteMatch {
  Route route;
  std::map<std::string, std::string> params;
};

// Patterns are paths whose segments are literal, ":name" (one segment) or, last,
// "*name" (the rest of the path). A literal beats a parameter, which beats a rest
// segment, so registration order does not matter. A pattern that matches exactly the requests
// of one already added for the same method is refused (std::invalid_argument).
class Router final {
 public:
  void add(Method method, const std::string& pattern, RouteOptions options, Handler handler);

  void get(const std::string& pattern, Handler handler) {
    add(Method::Get, pattern, {}, std::move(handler));
  }
  void get(const std::string& pattern, RouteOptions options, Handler handler) {
    add(Method::Get, pattern, options, std::move(handler));
  }
  void post(const std::string& pattern, Handler handler) {
    add(Method::Post, pattern, {}, std::move(handler));
  }
  void post(const std::string& pattern, RouteOptions options, Handler handler) {
    add(Method::Post, pattern, options, std::move(handler));
  }
  void put(const std::string& pattern, Handler handler) {
    add(Method::Put, pattern, {}, std::move(handler));
  }
  void put(const std::string& pattern, RouteOptions options, Handler handler) {
    add(Method::Put, pattern, options, std::move(handler));
  }
  void patch(const std::string& pattern, Handler handler) {
    add(Method::Patch, pattern, {}, std::move(handler));
  }
  void patch(const std::string& pattern, RouteOptions options, Handler handler) {
    add(Method::Patch, pattern, options, std::move(handler));
  }
  void del(const std::string& pattern, Handler handler) {
    add(Method::Delete, pattern, {}, std::move(handler));
  }
  void del(const std::string& pattern, RouteOptions options, Handler handler) {
    add(Method::Delete, pattern, options, std::move(handler));
  }

  // `segments` are the decoded segments of the request path.
  [[nodiscard]] std::optional<RouteMatch> match(Method method,
                                                const std::vector<std::string>& segments) const;
  // Every route, in the order added, with its role resolved (tests).
  [[nodiscard]] std::vector<Route> routes() const;

  // The side the routes of `pattern` serve unless their options say otherwise.
  [[nodiscard]] static Role inferredRole(const std::string& pattern);

 private:
  mutable std::shared_mutex _mutex;
  std::vector<Route> _routes;
};

// "/a/b%2Fc/" -> {"a", "b/c"}: split on "/" first, then percent-decode each segment.
[[nodiscard]] std::vector<std::string> splitPath(const std::string& rawPath);
[[nodiscard]] std::string percentDecode(const std::string& text);

}  // namespace tellumo::devserver
