/*
 * Runs the HTTP server on its own thread and gives its owner the controls around it. The
 * constructor fills the state from the fixtures and registers the routes; start() then binds a
 * port and launches the accept loop, and stop() ends the loop and joins the thread, after which
 * start() may be called again. The control mutex guards the last error, faults, counters and
 * mutation settings, while the handlers' state has a mutex of its own.
 */
#include "tellumo/devserver/dev_server.h"

#include <httplib.h>

#include <chrono>
#include <exception>

#include "endpoints/endpoints.h"
#include "server_core.h"

namespace tellumo::devserver {

namespace {
// Loopback only, on purpose: there is no option to serve other interfaces.
constexpr const char* kHost = "127.0.0.1";
}  // namespace

DevServer::DevServer(DevServerOptions options) : _core(std::make_unique<Core>()) {
  Core& core = *_core;
  core.options = std::move(options);
  core.state.demoData = core.options.demoData;
  core.state.oauthRedirectUris = core.options.oauthRedirectUris;
  core.state.sessions.setLifetimeSeconds(core.options.sessionLifetimeSeconds);
  try {
    std::string error;
    // Without a fixtures directory nothing is loaded, but seeding still runs. Each failure is kept
    // in loadError rather than thrown, and start() later refuses with it.
    if (!core.options.fixturesDir.empty() &&
        !core.state.fixtures.load(core.options.fixturesDir, core.options.demoData, &error)) {
      core.loadError = error;
    } else if (!seedState(core.state, &error)) {
      core.loadError = error;
    }
  } catch (const std::exception& e) {
    core.loadError = std::string("loading fixtures failed: ") + e.what();
  }
  core.lastError = core.loadError;
  core.mutateSeed = core.options.mutateSeed;
  endpoints::addAll(core.router);
}

DevServer::~DevServer() { stop(); }

bool DevServer::start(int port) {
  Core& core = *_core;
  // Takes controlMutex itself, so it must not be called with that mutex held.
  auto refuse = [&core](std::string error) {
    std::lock_guard lock(core.controlMutex);
    core.lastError = std::move(error);
    return false;
  };
  // The thread stays joinable until stop() joins it, even when the accept loop has ended by
  // itself.
  if (core.thread.joinable()) return refuse("already running");
  if (!core.loadError.empty()) return refuse(core.loadError);
  if (port < 0 || port > 65535) return refuse("port out of range: " + std::to_string(port));

  auto http = std::make_unique<httplib::Server>();
  core.configure(*http);
  int bound = -1;
  // Port 0 lets the system choose a free port; `bound` then holds the real one.
  if (port == 0) {
    bound = http->bind_to_any_port(kHost);
  } else if (http->bind_to_port(kHost, port)) {
    bound = port;
  }
  if (bound <= 0) {
    return refuse(std::string("cannot listen on ") + kHost + ":" + std::to_string(port));
  }

  // Stored before the thread starts, because the thread reaches the server through core.http.
  core.http = std::move(http);
  core.port = bound;
  {
    std::lock_guard stateLock(core.stateMutex);
    core.state.origin = std::string("http://") + kHost + ":" + std::to_string(bound);
  }
  // Reset before the thread exists: a value left from an earlier run would end the wait below too
  // soon.
  core.listenDone = false;
  core.thread = std::thread([&core] {
    core.http->listen_after_bind();
    core.listenDone = true;
  });
  // httplib's stop() does nothing until its accept loop runs; wait for it so that a
  // stop() right after start() cannot be lost and leave the thread serving forever.
  while (!core.http->is_running() && !core.listenDone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop ended before it was seen running. Joining and resetting here leaves the object as if
  // never started, so start() can be tried again.
  if (!core.http->is_running()) {
    core.thread.join();
    core.http.reset();
    core.port = 0;
    return refuse("the accept loop did not start");
  }
  std::lock_guard lock(core.controlMutex);
  core.lastError.clear();
  return true;
}

void DevServer::stop() {
  Core& core = *_core;
  if (!core.thread.joinable()) return;
  {
    std::lock_guard lock(core.stopMutex);
    // Set under the mutex, so a waiter that checks the flag under it cannot miss the notification
    // that follows.
    core.stopping = true;
  }
  core.stopCv.notify_all();
  core.http->stop();
  core.thread.join();
  // Only after the join, since the thread uses the server until listen_after_bind() returns.
  core.http.reset();
  core.port = 0;
  std::lock_guard lock(core.stopMutex);
  // Cleared so that a later start() does not begin in the stopping state.
  core.stopping = false;
}

bool DevServer::isRunning() const { return _core->thread.joinable() && !_core->listenDone; }

int DevServer::port() const { return _core->port; }

std::string DevServer::baseUrl() const {
  // The port is 0 unless the server was started, so ask for the address after start().
  return std::string("http://") + kHost + ":" + std::to_string(_core->port);
}

std::string DevServer::lastError() const {
  std::lock_guard lock(_core->controlMutex);
  return _core->lastError;
}

Router& DevServer::router() { return _core->router; }

SessionStore& DevServer::sessions() { return _core->state.sessions; }

CodeStore& DevServer::codes() { return _core->state.codes; }

std::mutex& DevServer::stateMutex() { return _core->stateMutex; }

// The reference comes without a lock; hold stateMutex() while using it when requests may be
// running.
DevState& DevServer::state() { return _core->state; }

void DevServer::setFault(const std::string& path, Fault fault) {
  std::lock_guard lock(_core->controlMutex);
  // Replaces the path's earlier entry as a whole, including anything counted in it.
  _core->faults[path] = Core::FaultEntry{std::move(fault)};
}

void DevServer::clearFault(const std::string& path) {
  std::lock_guard lock(_core->controlMutex);
  _core->faults.erase(path);
}

void DevServer::clearFaults() {
  std::lock_guard lock(_core->controlMutex);
  _core->faults.clear();
}

void DevServer::forgetGuesses() {
  std::lock_guard lock(_core->controlMutex);
  _core->guessFailures.clear();
}

void DevServer::setMutation(std::optional<std::uint64_t> seed) {
  std::lock_guard lock(_core->controlMutex);
  _core->mutateSeed = seed;
  // The count starts again with each new setting.
  _core->mutatedReplies.clear();
}

std::uint64_t DevServer::mutatedReplyCount() const {
  std::lock_guard lock(_core->controlMutex);
  std::uint64_t total = 0;
  for (const auto& [pattern, count] : _core->mutatedReplies) total += count;
  return total;
}

int DevServer::requestCount(const std::string& path) const {
  std::lock_guard lock(_core->controlMutex);
  const auto it = _core->counts.find(path);
  // A path with no count yet gives 0, and asking does not add it to the map.
  return it == _core->counts.end() ? 0 : it->second;
}

}  // namespace tellumo::devserver
