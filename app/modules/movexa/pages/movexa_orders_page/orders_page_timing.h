#pragma once

// The Orders tab's timings, shortened by tests through MovexaOrdersPage::setTimingForTesting.
namespace tellumo::app::orderstiming {

inline constexpr int kRefreshMs = 30000;
inline constexpr int kResumeDelayMs = 500;
inline constexpr int kCompletionDelayMs = 300;
inline constexpr int kClosingDelayMs = 500;

extern int refreshMs;
extern int resumeDelayMs;
extern int completionDelayMs;
extern int closingDelayMs;
extern bool animations;

}  // namespace tellumo::app::orderstiming
