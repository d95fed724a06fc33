#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace tellumo::test {

// Serves an already bound cpp-httplib server on a thread of its own and returns once it accepts
// connections: the library ignores a stop() that comes before listening has begun, and the
// thread would then never end.
inline std::thread serveInBackground(httplib::Server& server) {
  std::thread serving([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return serving;
}

}  // namespace tellumo::test
