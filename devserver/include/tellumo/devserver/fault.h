#pragma once

#include <optional>
#include <string>

namespace tellumo::devserver {

// The path of a fault for every route that has none of its own: a backend that fails as a whole.
inline constexpr const char* kEveryRoute = "*";

// A fault for requests to one path, set from test code (never over HTTP).
struct Fault {
  int status = 0;               // answer fail(status) instead of running the handler
  int delayMs = 0;              // wait this long before answering
  bool truncateBody = false;    // send the first half of the body, with a length to match
  bool dropConnection = false;  // announce the whole body, send half of it, then hang up
  std::optional<std::string> replaceBody;  // send this as text/html instead (an error page)
  int skip = 0;                            // let this many matching requests through first
  int times = -1;                          // then apply to this many (-1: until cleared)
};

}  // namespace tellumo::devserver
