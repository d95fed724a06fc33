// Time from process start to the first shown frame: tellumo_business against the
// stand-in on loopback, next to a bare Qt Widgets window, in the same run.
//
//   build/dev/bench/bench_startup [--benchmark_repetitions=5]
//
// Starts its own Xvfb and stand-in; prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

QString gDisplay;
QString gConfig;
std::map<std::string, std::vector<double>> gSeconds;

// Seconds from start until `marker` is printed, or a negative number on failure.
double timeUntil(const QString& program, const QString& marker, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  QByteArray output;
  double seconds = -1;
  while (timer.elapsed() < 60000) {
    if (!process.waitForReadyRead(50) && process.state() == QProcess::NotRunning) break;
    output += process.readAll();
    if (output.contains(marker.toUtf8())) {
      seconds = timer.nsecsElapsed() / 1e9;
      break;
    }
  }
  process.terminate();
  if (!process.waitForFinished(10000)) process.kill();
  process.waitForFinished();
  return seconds;
}

QProcessEnvironment environment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", gDisplay);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("TELLUMO_CONFIG", gConfig);
  env.insert("TELLUMO_REPORT_FIRST_FRAME", "1");
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  return env;
}

void run(benchmark::State& state, const char* name, const QString& program, const QString& marker) {
  const QProcessEnvironment env = environment();
  for (auto _ : state) {
    const double seconds = timeUntil(program, marker, env);
    if (seconds < 0) {
      state.SkipWithError("the program did not show its first frame");
      return;
    }
    state.SetIterationTime(seconds);
    gSeconds[name].push_back(seconds);
  }
}

void BM_BareQtWindow(benchmark::State& state) {
  run(state, "bare", TELLUMO_BARE_WINDOW, "[bare] first frame shown");
}
void BM_TellumoFirstFrame(benchmark::State& state) {
  run(state, "runner", TELLUMO_RUNNER, "[runner] first frame shown");
}
void BM_TellumoRootView(benchmark::State& state) {
  run(state, "root", TELLUMO_RUNNER, "[DEBUG] Root view started");
}

BENCHMARK(BM_BareQtWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TellumoFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TellumoRootView)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;

  QProcess xvfb;
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"});
  QByteArray number;
  while (!number.contains('\n') && xvfb.waitForReadyRead(5000)) number += xvfb.readAllStandardOutput();
  gDisplay = ":" + QString::fromLatin1(number.trimmed());

  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.start(TELLUMO_DEVSERVER, {"--port", "0", "--demo"});
  QByteArray banner;
  while (!banner.contains("listening on") && server.waitForReadyRead(10000)) banner += server.readAll();
  const auto match = QRegularExpression("(http://127\\.0\\.0\\.1:\\d+)").match(QString::fromUtf8(banner));
  const QString base = match.captured(1);
  gConfig = dir.filePath("config.json");
  QFile config(gConfig);
  if (config.open(QIODevice::WriteOnly)) {
    config.write(QString("{\"default_backend_url\":\"%1\",\"second_backend_url\":\"%1\","
                         "\"development_backend_urls\":[\"\",\"\",\"\",\"\"]}")
                     .arg(base)
                     .toUtf8());
    config.close();
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double bare = median(gSeconds["bare"]);
  const double runner = median(gSeconds["runner"]);
  const double root = median(gSeconds["root"]);
  if (bare > 0) {
    std::printf("\nmedian first frame: bare %.0f ms, tellumo_business %.0f ms (ratio %.2f, aim <= 1.5)\n",
                bare * 1000, runner * 1000, runner / bare);
    std::printf("median root view started: %.0f ms (ratio %.2f to the bare window)\n", root * 1000,
                root / bare);
  }
  server.terminate();
  server.waitForFinished(5000);
  xvfb.terminate();
  xvfb.waitForFinished(5000);
  return 0;
}
