/*
 * Keeps the table of routes and picks the one that answers a request. Patterns are split into
 * literal, ":name" and "*name" segments when added, and bad or duplicate patterns are refused with
 * an exception at that point. A request path goes through splitPath first; match then tries the
 * routes of its method and returns the most specific fit with the captured parameters. Adding
 * takes the table's mutex exclusively, while matching and listing share it.
 */
#include "tellumo/devserver/router.h"

#include <mutex>
#include <stdexcept>
#include <string_view>

namespace tellumo::devserver {

namespace {

// Lower is more specific; compared segment by segment.
int segmentRank(const std::string& segment) {
  if (!segment.empty() && segment.front() == ':') return 1;
  if (!segment.empty() && segment.front() == '*') return 2;
  return 0;
}

// May leave some parameters filled in even when it returns false, so the caller hands in a fresh
// map for each route it tries.
bool matchRoute(const Route& route, const std::vector<std::string>& segments,
                std::map<std::string, std::string>& params) {
  const auto& pattern = route.segments;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::string& p = pattern[i];
    if (segmentRank(p) == 2) {
      std::string rest;
      for (std::size_t j = i; j < segments.size(); ++j) {
        if (j > i) rest.push_back('/');
        rest += segments[j];
      }
      params[p.substr(1)] = rest;
      return true;
    }
    if (i >= segments.size()) return false;
    if (segmentRank(p) == 1) {
      params[p.substr(1)] = segments[i];
    } else if (p != segments[i]) {
      return false;
    }
  }
  // The loop only proves that the pattern fits the start of the request; extra request segments
  // must still be refused.
  return pattern.size() == segments.size();
}

// True when `a` is more specific than `b`.
bool moreSpecific(const Route& a, const Route& b) {
  // The leftmost difference decides. For "/a/b/c", the pattern "/a/b/:y" beats "/a/:x/c" because
  // its second segment is a literal, although the other has a literal further right.
  const std::size_t n = std::min(a.segments.size(), b.segments.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ra = segmentRank(a.segments[i]);
    const int rb = segmentRank(b.segments[i]);
    if (ra != rb) return ra < rb;
  }
  return a.segments.size() > b.segments.size();
}

// Whether two patterns match the same requests: equal literals, parameters in the same places
// (whatever their names), a rest segment in the same place.
bool sameShape(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int rank = segmentRank(a[i]);
    if (rank != segmentRank(b[i])) return false;
    // Only literals are compared by text, so "/a/:id" and "/a/:name" count as the same shape.
    if (rank == 0 && a[i] != b[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%'. Cut-off or non-hex escapes such as "%4" and
    // "%zz" are kept as they are, and '+' is not turned into a space.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits, so decoded output is not decoded again: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string> splitPath(const std::string& rawPath) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Splitting comes before decoding, so an escaped slash stays inside its segment: "/a%2Fb" gives
  // the single segment "a/b".
  while (start <= rawPath.size()) {
    std::size_t end = rawPath.find('/', start);
    if (end == std::string::npos) end = rawPath.size();
    // Empty segments come from the leading and a trailing "/" (and "//"); ignoring them
    // treats "/api/x/" like "/api/x", as the backend does.
    if (end > start) segments.push_back(percentDecode(rawPath.substr(start, end - start)));
    start = end + 1;
  }
  return segments;
}

void Router::add(Method method, const std::string& pattern, RouteOptions options, Handler handler) {
  if (pattern.empty() || pattern.front() != '/') {
    throw std::invalid_argument("route pattern must start with '/': " + pattern);
  }
  Route route;
  route.method = method;
  route.pattern = pattern;
  route.options = options;
  // Only a role left as Inferred is derived from the path; one set by the caller stands.
  if (route.options.role == Role::Inferred) route.options.role = inferredRole(pattern);
  route.handler = std::move(handler);
  // Patterns are split without decoding: they are written by hand.
  std::size_t start = 1;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    if (end > start) route.segments.push_back(pattern.substr(start, end - start));
    start = end + 1;
  }
  // Written as i + 1 < size because the pattern "/" has no segments, and size() - 1 would wrap
  // around to a huge number.
  for (std::size_t i = 0; i + 1 < route.segments.size(); ++i) {
    if (segmentRank(route.segments[i]) == 2) {
      throw std::invalid_argument("a '*' segment must come last: " + pattern);
    }
  }
  // The duplicate check and the insertion share one lock, so two threads cannot both register the
  // same shape. An exception leaves the table unchanged.
  std::unique_lock lock(_mutex);
  // Two areas answering the same request would leave one of them silently unreachable.
  for (const Route& known : _routes) {
    if (known.method == route.method && sameShape(known.segments, route.segments)) {
      throw std::invalid_argument("route registered twice: " + pattern + " (as " +
                                  known.pattern + ")");
    }
  }
  _routes.push_back(std::move(route));
}

Role Router::inferredRole(const std::string& pattern) {
  // Matches whole segments only: "/api/business" covers "/api/business/7" but not
  // "/api/business-groups", which is why the latter has its own entry below.
  const auto under = [&pattern](std::string_view prefix) {
    return pattern.compare(0, prefix.size(), prefix) == 0 &&
           (pattern.size() == prefix.size() || pattern[prefix.size()] == '/');
  };
  for (const char* seller :
       {"/api/business", "/api/business-groups", "/business_groups", "/business", "/api/wallet"}) {
    if (under(seller)) return Role::Business;
  }
  for (const char* driver : {"/api/movexa", "/api/driver", "/api/auctions", "/api/navigation",
                             "/api/delivery-stats", "/api/movexa-groups", "/api/reviews"}) {
    if (under(driver)) return Role::Driver;
  }
  return Role::Anyone;
}

std::vector<Route> Router::routes() const {
  std::shared_lock lock(_mutex);
  return _routes;
}

std::optional<RouteMatch> Router::match(Method method,
                                        const std::vector<std::string>& segments) const {
  std::shared_lock lock(_mutex);
  // Points into the route table, so it is usable only while the lock is held; a concurrent add
  // could move the elements.
  const Route* best = nullptr;
  std::map<std::string, std::string> bestParams;
  for (const Route& route : _routes) {
    if (route.method != method) continue;
    std::map<std::string, std::string> params;
    if (!matchRoute(route, segments, params)) continue;
    // Two matching routes cannot tie, since add refuses equal shapes, so the order of registration
    // does not affect the result.
    if (!best || moreSpecific(route, *best)) {
      best = &route;
      bestParams = std::move(params);
    }
  }
  if (!best) return std::nullopt;
  return RouteMatch{*best, std::move(bestParams)};
}

}  // namespace tellumo::devserver
