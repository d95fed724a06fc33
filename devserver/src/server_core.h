#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tellumo/devserver/dev_server.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tellumo::devserver {

struct DevServer::Core {
  DevServerOptions options;
  std::string loadError;

  Router router;
  DevState state;
  std::mutex stateMutex;  // held while a handler runs

  struct FaultEntry {
    Fault fault;
    int seen = 0;
    int applied = 0;
  };
  mutable std::mutex controlMutex;  // faults, counters and the last error
  std::map<std::string, FaultEntry> faults;
  std::map<std::string, int> counts;
  std::string lastError;
  std::optional<std::uint64_t> mutateSeed;
  std::map<std::string, std::uint64_t> mutatedReplies;  // by route pattern
  // When each guarded route's value (route pattern, "|", account or code) was last refused,
  // oldest first (seconds of the steady clock).
  std::map<std::string, std::deque<std::int64_t>> guessFailures;

  std::mutex logMutex;

  // Wakes injected delays when the server stops, so stop() does not wait them out.
  std::mutex stopMutex;
  std::condition_variable stopCv;
  bool stopping = false;

  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  std::atomic<bool> listenDone{false};
  std::atomic<int> port{0};

  // pipeline.cpp
  void handle(const httplib::Request& raw, httplib::Response& res);
  void configure(httplib::Server& http);
  void log(const std::string& line);
  [[nodiscard]] std::optional<Fault> takeFault(const std::string& path, const std::string& pattern);
  void sleepUnlessStopping(int ms);
  // The seed for rewriting this reply, none while the mutation mode is off.
  [[nodiscard]] std::optional<std::uint64_t> takeMutationSeed(const std::string& pattern);
  [[nodiscard]] Reply runRoute(const RouteMatch& match, const httplib::Request& raw,
                               std::string& note);
  // Whether the value has had its refused tries for this minute.
  [[nodiscard]] bool guessesExhausted(const std::string& key);
  // Counts a refused try (400, 401, 404), or forgets the tries after a success.
  void countGuess(const std::string& key, int status);
};

}  // namespace tellumo::devserver
