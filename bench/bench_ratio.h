// A console reporter that, after the runs, prints for each benchmark run at two sizes the ratio
// of the larger size's figure to the smaller's, in the same run, beside the aim it is held to:
// growth is seen whatever the machine's speed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_run.h"

namespace tellumo::bench {

struct RatioAim {
  std::string benchmark;  // the function name, "BM_ChatSend"
  std::string figure;     // "time" (real time per iteration) or a counter's name
  double atMost = 0;      // the aim for the ratio of the larger size to the smaller
  std::string why;        // what the aim stands for, as a line of text
};

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioAim> aims)
      : ConsoleReporter(OO_Tabular), _aims(std::move(aims)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        _failures[run.run_name.function_name] = run.error_message;
        continue;
      }
      Figures& figures = _runs[run.run_name.function_name][argOf(run)];
      figures["time"] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) figures[name] = counter.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios of the larger size to the smaller, in this run:\n");
    for (const RatioAim& aim : _aims) {
      const auto found = _runs.find(aim.benchmark);
      if (found == _runs.end() || found->second.size() < 2) {
        const auto failed = _failures.find(aim.benchmark);
        std::printf("  %-34s %-18s %s\n", aim.benchmark.c_str(), aim.figure.c_str(),
                    failed == _failures.end() ? "not run at two sizes"
                                              : ("failed: " + failed->second).c_str());
        continue;
      }
      const auto& [small, smallFigures] = *found->second.begin();
      const auto& [large, largeFigures] = *found->second.rbegin();
      const auto a = smallFigures.find(aim.figure);
      const auto b = largeFigures.find(aim.figure);
      if (a == smallFigures.end() || b == largeFigures.end() || a->second <= 0) {
        std::printf("  %-34s %-18s no figure\n", aim.benchmark.c_str(), aim.figure.c_str());
        continue;
      }
      const double ratio = b->second / a->second;
      std::printf("  %-34s %-18s %6.0f / %-6.0f %7.2fx  aim <= %.1fx  %s  (%s)\n",
                  aim.benchmark.c_str(), aim.figure.c_str(), large, small, ratio, aim.atMost,
                  ratio <= aim.atMost ? "met" : "MISSED", aim.why.c_str());
    }
    std::fflush(stdout);
  }

 private:
  using Figures = std::map<std::string, double>;

  static double argOf(const Run& run) {
    // "2000", or "count:2000" for a named argument: its first number.
    const std::string& args = run.run_name.args;
    const std::size_t digit = args.find_first_of("0123456789");
    return digit == std::string::npos ? 0 : std::atof(args.c_str() + digit);
  }

  std::vector<RatioAim> _aims;
  std::map<std::string, std::map<double, Figures>> _runs;
  std::map<std::string, std::string> _failures;
};

// The shared main of the page benchmarks (bench_run.h) with the ratios printed at the end.
inline int runBenchmarksWithRatios(int argc, char** argv, const std::function<void()>& buildScene,
                                   std::vector<RatioAim> aims) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(dropConsoleLines);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  buildScene();
  RatioReporter ratios(std::move(aims));
  benchmark::RunSpecifiedBenchmarks(&ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tellumo::bench
