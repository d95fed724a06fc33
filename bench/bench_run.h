// The shared main of the page benchmarks: offscreen, with the page's console lines kept out of
// the timings, and the scene built once before the first benchmark.
#pragma once

#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tellumo::bench {

inline void dropConsoleLines(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
  }
}

inline int runBenchmarks(int argc, char** argv, const std::function<void()>& buildScene) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(dropConsoleLines);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  buildScene();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tellumo::bench
