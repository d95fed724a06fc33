#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"
#include "tellumo/devserver/json_mutator.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver {

struct DevServerOptions {
  std::string fixturesDir;  // empty: start without fixtures
  bool demoData = false;
  // One line per request; null writes to stderr. Called one line at a time.
  std::function<void(std::string_view line)> log;
  // The redirect addresses the authorization page stand-in accepts, compared exactly;
  // empty: the stand-in's own redirect page, baseUrl() + "/auth/google-business-callback".
  std::vector<std::string> oauthRedirectUris;
  // Set: every JSON reply is rewritten from this seed (see json_mutator.h), statuses kept.
  std::optional<std::uint64_t> mutateSeed;
  MutationLimits mutationLimits;
  // How long a session token is good for; 0: SessionStore::kDefaultLifetimeSeconds (a month).
  std::int64_t sessionLifetimeSeconds = 0;
};

// A request kept for tests by the areas that record theirs (the raster tiles, the seller's
// dashboard): the path, the "User-Agent" header and, where the area keeps them, the raw query
// and whether an "Authorization" header came (never its value). Texts are cut to
// kMaxRecordedText bytes; only the latest kMaxRecordedRequests are kept.
inline constexpr std::size_t kMaxRecordedRequests = 1024;
inline constexpr std::size_t kMaxRecordedText = 512;
struct RecordedRequest {
  std::string path;
  std::string userAgent;
  std::string query;
  bool authorization = false;
  std::string accept;
};

// The stand-in backend. Fixtures are loaded on construction; start() serves on a thread
// of its own, bound to 127.0.0.1 only.
class DevServer final {
 public:
  explicit DevServer(DevServerOptions options = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Port 0 picks a free port. False when the fixtures failed to load or the port is taken
  // (see lastError()).
  [[nodiscard]] bool start(int port = 0);
  // Waits for requests in progress; an idle keep-alive connection holds it up to a second.
  void stop();
  [[nodiscard]] bool isRunning() const;
  [[nodiscard]] int port() const;
  [[nodiscard]] std::string baseUrl() const;
  [[nodiscard]] std::string lastError() const;

  // Routes may be added at any time, also while serving.
  [[nodiscard]] Router& router();
  // Thread-safe on their own.
  [[nodiscard]] SessionStore& sessions();
  [[nodiscard]] CodeStore& codes();

  // Runs `fn(DevState&)` with the state locked against the handlers.
  template <typename Fn>
  decltype(auto) withState(Fn&& fn) {
    std::lock_guard lock(stateMutex());
    return std::forward<Fn>(fn)(state());
  }

  // `path` is a request path ("/api/orders/7") or a route pattern ("/api/orders/:id").
  void setFault(const std::string& path, Fault fault);
  void clearFault(const std::string& path);
  void clearFaults();
  // Forgets the refused tries the guarded routes counted, as if their minute were over.
  void forgetGuesses();
  // Starts or ends the rewriting of JSON replies (DevServerOptions::mutateSeed) while serving;
  // the replies of each path are counted again from a new seed.
  void setMutation(std::optional<std::uint64_t> seed);
  // JSON replies rewritten since the mode was last set.
  [[nodiscard]] std::uint64_t mutatedReplyCount() const;
  // Requests seen for a path or pattern since construction, faulted ones included. Every
  // pattern is counted; of request paths only the first 4,096 distinct ones up to 512
  // characters long.
  [[nodiscard]] int requestCount(const std::string& path) const;
  // The recorded requests, oldest first, since construction or the last clear (at most
  // kMaxRecordedRequests).
  [[nodiscard]] std::vector<RecordedRequest> recordedRequests();
  void clearRecordedRequests();

  struct Core;

 private:
  [[nodiscard]] std::mutex& stateMutex();
  [[nodiscard]] DevState& state();

  std::unique_ptr<Core> _core;
};

}  // namespace tellumo::devserver
