#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/tellumo_loading_indicator.h"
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

// The seeds a single page is reloaded with: the first three of screenSeeds(), since every
// page of both sides takes its turn.
[[nodiscard]] inline std::vector<std::uint64_t> reloadSeeds() {
  std::vector<std::uint64_t> seeds = screenSeeds();
  if (seeds.size() > 3) seeds.resize(3);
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

// The texts a user can read in `root` now: its labels and painted text lines on screen.
[[nodiscard]] inline QStringList shownTexts(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && !label->text().trimmed().isEmpty()) texts << label->text();
  }
  for (auto* line : root->findChildren<app::QuillonTextLine*>()) {
    if (line->isVisibleTo(root) && !line->text().trimmed().isEmpty()) texts << line->text();
  }
  texts.sort();
  return texts;
}

// A loading indicator still turning in `root`: a load that never ended shows nothing else.
[[nodiscard]] inline bool spinnerShown(QWidget* root) {
  for (auto* spinner : root->findChildren<app::TellumoLoadingIndicator*>()) {
    if (spinner->isVisibleTo(root)) return true;
  }
  return false;
}

// shownTexts() once they have not changed for `quietMs` (at most `limitMs`): the page's loads
// and what they started have been applied.
[[nodiscard]] inline QStringList settledTexts(QWidget* root, int quietMs = 1000,
                                              int limitMs = 20000) {
  QElapsedTimer total;
  total.start();
  QElapsedTimer quiet;
  quiet.start();
  QStringList seen = shownTexts(root);
  while (total.elapsed() < limitMs && quiet.elapsed() < quietMs) {
    QTest::qWait(100);
    QStringList now = shownTexts(root);
    if (now != seen) {
      seen = std::move(now);
      quiet.restart();
    }
  }
  return seen;
}

}  // namespace tellumo::test
