// Start-up times of tellumo_business against the stand-in on loopback, next to a bare Qt
// Widgets window, in one run: each round starts the bare window, then the client, with the same
// session around them (an X display that stays up between them, a session bus with an unlocked
// keyring, a fresh home).
//
//   build/dev/bench/bench_startup [--rounds N]
//
// Every time runs from the process start to a line the program prints when a frame is painted
// inside its window on screen:
//   bare          the bare window's first frame
//   first frame   the client's first frame
//   first content the client's first frame showing the start screen or a page
//   first screen  the client's first page (onboarding on a fresh home) after discovery
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

struct Measure {
  const char* name;
  QByteArray marker;
  std::vector<double> ms;
};

// Starts `program` and takes the time of each marker's first appearance; false when one is
// missing after the time-out.
bool runOnce(const QString& program, const QProcessEnvironment& env,
             std::vector<Measure*> measures) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  QByteArray output;
  std::vector<double> found(measures.size(), -1);
  size_t missing = measures.size();
  while (missing > 0 && timer.elapsed() < 60000) {
    if (!process.waitForReadyRead(50) && process.state() == QProcess::NotRunning) break;
    output += process.readAll();
    const double now = timer.nsecsElapsed() / 1e6;
    for (size_t i = 0; i < measures.size(); ++i) {
      if (found[i] < 0 && output.contains(measures[i]->marker)) {
        found[i] = now;
        --missing;
      }
    }
  }
  process.terminate();
  if (!process.waitForFinished(10000)) process.kill();
  process.waitForFinished();
  if (missing > 0) {
    std::fprintf(stderr, "%s did not print every marker:\n%s\n", qPrintable(program),
                 output.constData());
    return false;
  }
  for (size_t i = 0; i < measures.size(); ++i) measures[i]->ms.push_back(found[i]);
  return true;
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}
double slowest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// First line of a process's standard output, or empty.
QByteArray firstLine(QProcess& process, int timeoutMs) {
  QByteArray text;
  QElapsedTimer timer;
  timer.start();
  while (!text.contains('\n') && timer.elapsed() < timeoutMs) {
    if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) break;
    text += process.readAllStandardOutput();
  }
  return text.left(text.indexOf('\n')).trimmed();
}

void stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) process.kill();
  process.waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = 10;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--rounds")) rounds = std::max(1, args[i + 1].toInt());
  }

  QTemporaryDir session;
  const QString runtime = session.filePath("runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  base.insert("XDG_RUNTIME_DIR", runtime);
  base.insert("HOME", session.filePath("home"));
  QDir().mkpath(session.filePath("home"));

  // A desktop's X server stays up between programs. Left to itself Xvfb starts over whenever
  // its last client goes, compiling its keymap again in a child process, and that work lands
  // on the start of the program measured next.
  QProcess xvfb;
  xvfb.start("Xvfb",
             {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"});
  const QByteArray display = firstLine(xvfb, 10000);
  if (display.isEmpty()) return std::fprintf(stderr, "Xvfb did not start\n"), 1;
  base.insert("DISPLAY", ":" + QString::fromLatin1(display));

  // The session bus a desktop session has, with the keyring the secure store talks to.
  QProcess bus;
  bus.setProcessEnvironment(base);
  bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  const QByteArray busAddress = firstLine(bus, 10000);
  if (busAddress.isEmpty()) return std::fprintf(stderr, "dbus-daemon did not start\n"), 1;
  base.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(busAddress));
  QProcess keyring;
  keyring.setProcessEnvironment(base);
  keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
  keyring.write("bench-keyring");
  keyring.closeWriteChannel();
  keyring.waitForFinished(10000);

  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.start(TELLUMO_DEVSERVER, {"--port", "0", "--demo"});
  QByteArray banner;
  while (!banner.contains("listening on") && server.waitForReadyRead(10000))
    banner += server.readAll();
  const auto match =
      QRegularExpression("(http://127\\.0\\.0\\.1:\\d+)").match(QString::fromUtf8(banner));
  if (!match.hasMatch()) return std::fprintf(stderr, "the stand-in did not start\n"), 1;
  const QString config = session.filePath("config.json");
  QFile file(config);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QString("{\"default_backend_url\":\"%1\",\"second_backend_url\":\"%1\","
                       "\"development_backend_urls\":[\"\",\"\",\"\",\"\"]}")
                   .arg(match.captured(1))
                   .toUtf8());
    file.close();
  }
  base.insert("QT_QPA_PLATFORM", "xcb");
  base.insert("TELLUMO_CONFIG", config);
  base.insert("TELLUMO_REPORT_FIRST_FRAME", "1");
  base.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");

  Measure bare{"bare window", "[bare] first frame shown", {}};
  Measure frame{"client first frame", "[runner] first frame shown", {}};
  Measure content{"client first content", "[app] first content shown", {}};
  Measure screen{"client first screen", "[app] first screen shown", {}};
  bool ok = true;
  for (int round = 0; ok && round < rounds; ++round) {
    // A fresh home each round: the client starts as on a new machine, with onboarding.
    QTemporaryDir home;
    QProcessEnvironment env = base;
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    ok = runOnce(TELLUMO_BARE_WINDOW, env, {&bare}) &&
         runOnce(TELLUMO_RUNNER, env, {&frame, &content, &screen});
  }

  if (ok) {
    std::printf("%d rounds, times from the process start (ms)\n", rounds);
    std::printf("%-22s %8s %8s %8s %10s\n", "", "mean", "median", "slowest", "mean/bare");
    const double yardstick = mean(bare.ms);
    for (const Measure* m : {&bare, &frame, &content, &screen}) {
      std::printf("%-22s %8.1f %8.1f %8.1f %10.2f\n", m->name, mean(m->ms), median(m->ms),
                  slowest(m->ms), yardstick > 0 ? mean(m->ms) / yardstick : 0);
    }
    std::printf("aim: client first content <= 1.5 x the bare window\n");
  }
  stop(server);
  stop(bus);
  stop(xvfb);
  return ok ? 0 : 1;
}
