#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "tellumo/devserver/dev_server.h"

namespace tellumo::test {

// The seeds the screens are loaded with: a fixed few, or TELLUMO_MUTATION_SCREEN_SEEDS of them
// from TELLUMO_MUTATION_FIRST_SEED on (the soak script's batches).
[[nodiscard]] inline std::vector<std::uint64_t> screenSeeds() {
  bool ok = false;
  int count = qEnvironmentVariableIntValue("TELLUMO_MUTATION_SCREEN_SEEDS", &ok);
  if (!ok || count <= 0) count = 8;
  const qint64 first = qEnvironmentVariable("TELLUMO_MUTATION_FIRST_SEED").toLongLong();
  std::vector<std::uint64_t> seeds;
  for (int i = 0; i < count; ++i) seeds.push_back(std::uint64_t(101 + first + i));
  return seeds;
}

// A stall this long is a hang to the user, even allowing for the sanitizers on a machine that
// runs other suites at the same time (which can double what a step takes alone).
inline constexpr qint64 kLongestStallMs = 12000;

// The longest time the event loop went without turning while it lives: a screen that chews on
// a reply on the UI thread (a hang to the user) shows up here, not as a slow test.
class EventLoopWatch final {
 public:
  EventLoopWatch() {
    _since.start();
    _timer.setInterval(20);
    QObject::connect(&_timer, &QTimer::timeout,
                     [this] { _longestMs = std::max(_longestMs, _since.restart()); });
    _timer.start();
  }
  [[nodiscard]] qint64 longestStallMs() const { return _longestMs; }

 private:
  QTimer _timer;
  QElapsedTimer _since;
  qint64 _longestMs = 0;
};

// Turns the event loop until the stand-in has answered nothing new for `quietMs` (at most
// `limitMs`): the screen's loads and the follow-up requests they start are over.
inline void settle(devserver::DevServer& server, int quietMs = 400, int limitMs = 15000) {
  QElapsedTimer total;
  total.start();
  std::uint64_t seen = server.mutatedReplyCount();
  QElapsedTimer quiet;
  quiet.start();
  while (total.elapsed() < limitMs && quiet.elapsed() < quietMs) {
    QTest::qWait(50);
    const std::uint64_t now = server.mutatedReplyCount();
    if (now != seen) {
      seen = now;
      quiet.restart();
    }
  }
}

}  // namespace tellumo::test
