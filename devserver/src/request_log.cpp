/*
 * Builds the one-line log text for a request and keeps a bounded list of recent requests for each
 * router. For the log line, the raw path is laid over the matched route's pattern so that values
 * of secret-sounding parameters can be hidden. The recorded requests live in one process-wide map
 * keyed by router address and guarded by one mutex. DevServer's two methods at the end are thin
 * wrappers that pass in the server's own router.
 */
#include "request_log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "tellumo/devserver/router.h"

namespace tellumo::devserver {

namespace {

// Takes a copy to lower-case it, then looks for the words anywhere in the name, so "resetToken"
// and "promoCode" both count as secret.
bool isSecretName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 5> kWords = {"token", "code", "password", "secret",
                                                             "otp"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&name](std::string_view word) { return name.find(word) != name.npos; });
}

// The views point into the path, which must outlive them. Nothing is decoded, so the log shows
// escapes as the client sent them.
std::vector<std::string_view> rawSegments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string maskedPath(std::string_view rawPath, const Route& route) {
  const auto segments = rawSegments(rawPath);
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string* pattern = i < route.segments.size() ? &route.segments[i] : nullptr;
    const bool rest = pattern && pattern->front() == '*';
    if (pattern && (pattern->front() == ':' || rest) && isSecretName(pattern->substr(1))) {
      out += "/***";
      // A rest parameter covers everything that follows, so going on would print the remaining
      // pieces of the secret.
      if (rest) break;
    } else {
      out += '/';
      out += segments[i];
    }
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace

std::string formatRequestLine(std::string_view method, std::string_view rawPath, const Route* route,
                              int status, long long elapsedMs, std::string_view note) {
  std::string path = route ? maskedPath(rawPath, *route) : std::string(rawPath);
  // The path comes from the client; keep it to one printable line.
  for (char& c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  std::string line = "[devserver] ";
  line += method;
  line += ' ';
  line += path;
  line += ' ';
  line += std::to_string(status);
  line += ' ';
  line += std::to_string(elapsedMs);
  line += "ms";
  if (!note.empty()) {
    line += " (";
    line += note;
    line += ')';
  }
  return line;
}

namespace {

std::mutex& recordMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold recordMutex() while they use the returned reference.
std::map<const Router*, std::deque<RecordedRequest>>& records() {
  static std::map<const Router*, std::deque<RecordedRequest>> map;
  return map;
}

void cutRecordedText(std::string& text) {
  if (text.size() > kMaxRecordedText) {
    text.resize(kMaxRecordedText);
    // resize() alone keeps the old capacity, so an oversized client string would go on holding its
    // memory in the record.
    text.shrink_to_fit();
  }
}

}  // namespace

void startRequestRecord(const Router& router) {
  std::lock_guard lock(recordMutex());
  records()[&router].clear();
}

void recordRequest(const Router& router, RecordedRequest request) {
  // Texts are cut before the lock is taken, which keeps the time under the shared mutex short.
  cutRecordedText(request.path);
  cutRecordedText(request.userAgent);
  cutRecordedText(request.query);
  cutRecordedText(request.accept);
  std::lock_guard lock(recordMutex());
  std::deque<RecordedRequest>& ring = records()[&router];
  ring.push_back(std::move(request));
  while (ring.size() > kMaxRecordedRequests) ring.pop_front();
}

std::vector<RecordedRequest> recordedRequestsOf(const Router& router) {
  std::lock_guard lock(recordMutex());
  // find() rather than operator[], so that asking about a router without a record does not create
  // one. The result is a copy the caller can read without the lock.
  const auto it = records().find(&router);
  if (it == records().end()) return {};
  return std::vector<RecordedRequest>(it->second.begin(), it->second.end());
}

void clearRequestRecord(const Router& router) {
  std::lock_guard lock(recordMutex());
  records()[&router].clear();
}

std::vector<RecordedRequest> DevServer::recordedRequests() { return recordedRequestsOf(router()); }

void DevServer::clearRecordedRequests() { clearRequestRecord(router()); }

}  // namespace tellumo::devserver
