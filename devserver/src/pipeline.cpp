// One request from the socket to the reply: route, fault, identity, body, handler.
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iostream>
#include <string>

#include "request_log.h"
#include "server_core.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/identity.h"
#include "tellumo/devserver/router.h"
#include "tellumo/devserver/user_store.h"
#include "tellumo/engine/json_fast_text.h"

namespace tellumo::devserver {

namespace {

constexpr std::size_t kMaxPayload = 64 * 1024 * 1024;
constexpr std::size_t kMaxCountedPaths = 4096;
constexpr std::size_t kMaxCountedPathLength = 512;
// JSON bodies are records, far smaller than uploads.
constexpr JsonLimits kBodyLimits{.maxBytes = 16 * 1024 * 1024, .maxDepth = kJsonMaxDepth};
constexpr std::array<const char*, 4> kOwnIdKeys = {"userId", "user_id", "driverId", "driver_id"};

std::optional<Method> methodOf(const std::string& name) {
  if (name == "GET" || name == "HEAD") return Method::Get;
  if (name == "POST") return Method::Post;
  if (name == "PUT") return Method::Put;
  if (name == "PATCH") return Method::Patch;
  if (name == "DELETE") return Method::Delete;
  return std::nullopt;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string bearerToken(const httplib::Request& raw) {
  const std::string value = trim(raw.get_header_value("Authorization"));
  if (value.size() < 7 || lower(value.substr(0, 7)) != "bearer ") return {};
  return trim(value.substr(7));
}

bool isJsonType(const std::string& contentType) {
  const std::string type = lower(trim(contentType.substr(0, contentType.find(';'))));
  return type == "application/json" ||
         (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
}

// Fills `out` with the JSON body, or gives the 400 that answers instead.
std::optional<Reply> readBody(const httplib::Request& raw, BodyRule rule, Json& out) {
  out = nullptr;
  if (raw.method != "POST" && raw.method != "PUT" && raw.method != "PATCH" &&
      raw.method != "DELETE") {
    return std::nullopt;
  }
  if (raw.body.empty()) {
    if (rule == BodyRule::Required) return fail(400, "Request body is required");
    return std::nullopt;
  }
  const std::string contentType = raw.get_header_value("Content-Type");
  // Uploads and other bodies that are not JSON are left to the handler (Request::raw).
  if (!contentType.empty() && !isJsonType(contentType)) {
    if (rule == BodyRule::Required) return fail(400, "Expected a JSON body");
    return std::nullopt;
  }
  ParsedJson parsed = parseJson(raw.body, kBodyLimits);
  switch (parsed.failure) {
    case JsonFailure::None:
      break;
    case JsonFailure::Malformed:
      return fail(400, "Malformed JSON body");
    case JsonFailure::TooLarge:
      return fail(413, "JSON body " + parsed.error());
    case JsonFailure::TooDeep:
      return fail(400, "JSON body " + parsed.error());
  }
  if (!parsed.value.is_object()) return fail(400, "JSON body must be an object");
  out = std::move(parsed.value);
  return std::nullopt;
}

// Access::Self: any id the request names must be the caller's.
std::optional<Reply> refuseForeignIds(const Request& request) {
  for (const char* key : kOwnIdKeys) {
    if (auto it = request.params.find(key); it != request.params.end()) {
      if (auto no = refuseOtherUser(request, Json(it->second))) return no;
    }
    const auto [from, to] = request.query.equal_range(key);
    for (auto it = from; it != to; ++it) {
      if (auto no = refuseOtherUser(request, Json(it->second))) return no;
    }
    if (request.body.is_object()) {
      if (auto it = request.body.find(key); it != request.body.end()) {
        if (auto no = refuseOtherUser(request, *it)) return no;
      }
    }
  }
  return std::nullopt;
}

// Refused tries of a secret a value may have within a minute before the route answers 429.
constexpr std::size_t kGuessesPerMinute = 5;
constexpr std::int64_t kGuessWindowSeconds = 60;
// Values whose tries are remembered; beyond this the oldest-keyed go.
constexpr std::size_t kMaxGuessKeys = 4096;
constexpr const char* kTooManyGuesses = "Too many attempts. Try again later.";

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether the caller's side may use a route of `role`.
bool roleAllows(Role role, const Identity& caller) {
  switch (role) {
    case Role::Business:
      return caller.userType == "Business";
    case Role::Driver:
      return caller.isDriver();
    case Role::Inferred:
    case Role::Anyone:
      break;
  }
  return true;
}

std::string jsonKeyText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

// The value whose tries a request adds to: the account it names where one is known (by user
// name, e-mail or id, so that spelling it otherwise starts no new count), else the value itself.
std::string guessSubject(const RouteOptions& options, const Request& request,
                         const DevState& state) {
  const std::string& by = options.guessesBy;
  if (by == "caller") {
    return request.caller ? "user:" + std::to_string(request.caller->userId) : "anonymous";
  }
  std::string value;
  if (by.front() == ':') {
    value = request.param(by.substr(1));
  } else if (request.body.is_object() && request.body.contains(by)) {
    value = jsonKeyText(request.body[by]);
  } else {
    value = request.queryValue(by).value_or(std::string());
  }
  value = lower(trim(value));
  if (by.front() != ':') {
    if (const User* user = state.users.byLogin(value)) return "user:" + std::to_string(user->id);
    if (const auto id = idFromJson(Json(value))) {
      if (const User* user = state.users.byId(*id)) return "user:" + std::to_string(user->id);
    }
  }
  return value;
}

// Takes the reply's raw body: only its status is read afterwards.
void writeReply(Reply& reply, const std::optional<Fault>& fault, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  std::string type = reply.contentType;
  std::string body;
  if (reply.rawBody) {
    body = std::move(*reply.rawBody);
  } else if (!reply.body.is_null()) {
    // Replacing bad UTF-8 instead of throwing: handlers echo client texts.
    appendJsonText(body, reply.body, Json::error_handler_t::replace);
  }
  if (fault) {
    if (fault->replaceBody) {
      body = *fault->replaceBody;
      type = "text/html; charset=utf-8";
    }
    if (fault->truncateBody) body.resize(body.size() / 2);
    if (fault->dropConnection && !body.empty()) {
      auto shared = std::make_shared<std::string>(std::move(body));
      res.set_content_provider(shared->size(), type,
                               [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t half = shared->size() / 2;
                                 if (offset >= half) return false;  // hang up with the rest unsent
                                 sink.write(shared->data() + offset, half - offset);
                                 return true;
                               });
      return;
    }
  }
  // The headers as set_content sets them; the body moved in, not copied (lists run to megabytes).
  res.set_content(std::string(), type);
  res.body = std::move(body);
}

}  // namespace

void DevServer::Core::configure(httplib::Server& http) {
  // The default of 5 s would make stop() wait that long for an idle client connection.
  http.set_keep_alive_timeout(1);
  http.set_keep_alive_max_count(100);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_payload_max_length(kMaxPayload);
  // httplib's default adds SO_REUSEPORT, which lets a second server share a port that is
  // taken and split the connections with it; a taken port must be an error instead.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    // Accepted sockets inherit it: a reply's header and body go out as separate writes, and
    // without it the body waits for the client's delayed ACK, 40 ms per keep-alive request.
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  });
  const httplib::Server::Handler handler = [this](const httplib::Request& raw,
                                                  httplib::Response& res) { handle(raw, res); };
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Patch(".*", handler);
  http.Delete(".*", handler);
  http.Options(".*", handler);
  // Requests httplib refuses itself (bad request line, body too large) never reach
  // handle(); they still get a JSON reply and a log line.
  const httplib::Server::HandlerWithResponse onError = [this](const httplib::Request& raw,
                                                              httplib::Response& res) {
    if (res.has_header("Content-Type")) return httplib::Server::HandlerResponse::Unhandled;
    const Reply reply =
        fail(res.status, res.status == 413 ? "Request body too large" : "Bad request");
    res.set_content(reply.body.dump(), reply.contentType);
    const std::string rawPath = raw.target.substr(0, raw.target.find('?'));
    log(formatRequestLine(raw.method.empty() ? "-" : raw.method, rawPath.empty() ? "-" : rawPath,
                          nullptr, res.status, 0, "refused"));
    return httplib::Server::HandlerResponse::Handled;
  };
  http.set_error_handler(onError);
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(fail(500, "Internal server error").body.dump(), "application/json");
      });
}

void DevServer::Core::log(const std::string& line) {
  std::lock_guard lock(logMutex);
  if (options.log) {
    options.log(line);
  } else {
    std::cerr << line << std::endl;
  }
}

std::optional<Fault> DevServer::Core::takeFault(const std::string& path,
                                                const std::string& pattern) {
  std::lock_guard lock(controlMutex);
  // Route patterns are few; request paths are the client's choice, so only so many of them
  // get a counter of their own.
  if (auto it = counts.find(path); it != counts.end()) {
    ++it->second;
  } else if (counts.size() < kMaxCountedPaths && path.size() <= kMaxCountedPathLength) {
    counts.emplace(path, 1);
  }
  if (!pattern.empty() && pattern != path) ++counts[pattern];
  auto it = faults.find(path);
  if (it == faults.end() && !pattern.empty()) it = faults.find(pattern);
  if (it == faults.end()) it = faults.find(kEveryRoute);
  if (it == faults.end()) return std::nullopt;
  FaultEntry& entry = it->second;
  if (++entry.seen <= entry.fault.skip) return std::nullopt;
  if (entry.fault.times >= 0 && entry.applied >= entry.fault.times) return std::nullopt;
  ++entry.applied;
  return entry.fault;
}

void DevServer::Core::sleepUnlessStopping(int ms) {
  std::unique_lock lock(stopMutex);
  stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

std::optional<std::uint64_t> DevServer::Core::takeMutationSeed(const std::string& pattern) {
  std::lock_guard lock(controlMutex);
  if (!mutateSeed) return std::nullopt;
  // Counted by route pattern, a set the router bounds, so no path the client picks adds one.
  const std::uint64_t number = mutatedReplies[pattern]++;
  return replySeed(*mutateSeed, pattern, number);
}

Reply DevServer::Core::runRoute(const RouteMatch& match, const httplib::Request& raw,
                                std::string& note) {
  const RouteOptions& options = match.route.options;
  Request request;
  request.method = raw.method;
  request.path = raw.path;
  request.params = match.params;
  for (const auto& [name, value] : raw.params) request.query.emplace(name, value);
  request.raw = &raw;

  const std::string token = bearerToken(raw);
  if (!token.empty()) request.caller = state.sessions.lookup(token);
  if (options.access != Access::Public) {
    if (token.empty()) return fail(401, "Authentication required");
    if (!request.caller) return fail(401, "Invalid or expired session");
    // A token of the other side reaches nothing of this one.
    if (!roleAllows(options.role, *request.caller)) return fail(403, "Access denied");
  }
  if (auto refusal = readBody(raw, options.body, request.body)) return *refusal;
  if (options.access == Access::Self) {
    if (auto refusal = refuseForeignIds(request)) return *refusal;
  }
  std::lock_guard lock(stateMutex);
  std::string guessKey;
  if (!options.guessesBy.empty()) {
    guessKey = match.route.pattern + '|' + guessSubject(options, request, state);
    if (guessesExhausted(guessKey)) {
      note = "too many tries";
      Reply refused = fail(429, kTooManyGuesses);
      refused.body["message"] = kTooManyGuesses;
      return refused;
    }
  }
  Reply reply;
  try {
    reply = match.route.handler(request, state);
  } catch (const HttpError& error) {
    reply = fail(error.status(), error.what());
  } catch (...) {
    // What a handler throws may quote the request; it stays out of the log.
    note = "handler threw";
    return fail(500, "Internal server error");
  }
  if (!guessKey.empty()) countGuess(guessKey, reply.status);
  return reply;
}

bool DevServer::Core::guessesExhausted(const std::string& key) {
  std::lock_guard lock(controlMutex);
  const auto it = guessFailures.find(key);
  if (it == guessFailures.end()) return false;
  std::deque<std::int64_t>& times = it->second;
  const std::int64_t now = nowSeconds();
  while (!times.empty() && now - times.front() >= kGuessWindowSeconds) times.pop_front();
  if (times.empty()) {
    guessFailures.erase(it);
    return false;
  }
  return times.size() >= kGuessesPerMinute;
}

void DevServer::Core::countGuess(const std::string& key, int status) {
  std::lock_guard lock(controlMutex);
  if (status >= 200 && status < 300) {
    // The secret was right: the count starts again.
    guessFailures.erase(key);
    return;
  }
  // A wrong secret, a malformed one or one naming nothing; a refusal for another reason (an
  // unconfirmed address, a code already used up) is no guess.
  if (status != 400 && status != 401 && status != 404) return;
  if (!guessFailures.count(key) && guessFailures.size() >= kMaxGuessKeys) {
    guessFailures.erase(guessFailures.begin());
  }
  guessFailures[key].push_back(nowSeconds());
}

void DevServer::Core::handle(const httplib::Request& raw, httplib::Response& res) {
  const auto started = std::chrono::steady_clock::now();
  const std::string rawPath = raw.target.substr(0, raw.target.find('?'));
  const auto method = methodOf(raw.method);
  std::optional<RouteMatch> match;
  if (method) match = router.match(*method, splitPath(rawPath));
  const std::optional<Fault> fault = takeFault(raw.path, match ? match->route.pattern : "");
  if (fault && fault->delayMs > 0) sleepUnlessStopping(fault->delayMs);

  std::string note = fault ? "fault" : "";
  Reply reply;
  if (fault && fault->status > 0) {
    reply = fail(fault->status, "Injected fault");
  } else if (!match) {
    reply = fail(404, "Not found");
  } else {
    reply = runRoute(*match, raw, note);
  }
  if (!reply.rawBody && !reply.body.is_null()) {
    if (const auto seed = takeMutationSeed(match ? match->route.pattern : "")) {
      (void)mutateJson(reply.body, *seed, options.mutationLimits);
      note = note.empty() ? "mutated" : note + ", mutated";
    }
  }
  writeReply(reply, fault, res);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  log(formatRequestLine(raw.method, rawPath, match ? &match->route : nullptr, reply.status, elapsed,
                        note));
}

}  // namespace tellumo::devserver
