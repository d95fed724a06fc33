/*
 * Turns the command line into a running dev server and keeps it up until SIGINT or SIGTERM
 * arrives. Arguments are parsed completely before the server object exists, so a bad one ends the
 * program without opening a port. After a successful start the calling thread only waits for a
 * stop signal, then shuts the server down in ordinary code rather than in a signal handler. The
 * exit code is 0 after help or a normal stop, 1 when the server cannot start and 2 for bad
 * arguments.
 */
#include "tellumo/devserver/program.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "tellumo/devserver/dev_server.h"

namespace tellumo::devserver {

namespace {

constexpr int kDefaultPort = 3006;

struct ProgramOptions {
  int port = kDefaultPort;
  std::string fixturesDir;
  bool demo = false;
  std::optional<std::uint64_t> mutateSeed;
  // Zero means not given: the parser refuses a typed 0, and SessionStore::setLifetimeSeconds turns
  // zero into its default.
  std::int64_t sessionLifetime = 0;
};

void printUsage(std::ostream& out) {
  out << "usage: tellumo_devserver [--port N] [--fixtures DIR] [--demo] [--mutate SEED]\n"
         "                         [--session-lifetime SECONDS]\n"
         "  --port N        port on 127.0.0.1 (default 3006, 0 for any free port)\n"
         "  --fixtures DIR  fixtures folder (default: devserver_fixtures beside the program)\n"
         "  --demo          also load the demo records of DIR/demo\n"
         "  --mutate SEED   rewrite every JSON reply into a wrong shape, from SEED (0..2^64-1)\n"
         "  --session-lifetime SECONDS\n"
         "                  how long a session token is good for (default: 30 days)\n";
}

std::optional<int> parsePort(const std::string& text) {
  // The five-digit limit keeps std::stoi from overflowing: 99999 still fits an int and is then
  // refused by the range check.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

std::optional<std::uint64_t> parseSeed(const std::string& text) {
  // 2^64-1 has 20 digits, so that is the longest text accepted. The digit check also refuses "-1",
  // which strtoull would take and wrap to a huge value.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  // strtoull leaves errno alone on success, so an old ERANGE must be cleared first. Twenty digits
  // can still overflow, as 99999999999999999999 does.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::string defaultFixturesDir() {
  std::error_code ec;
  // The link names the running binary, so the folder is found whatever the working directory is.
  // If it cannot be read, the relative name is used instead.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "devserver_fixtures";
  return (self.parent_path() / "devserver_fixtures").string();
}

// Empty when the program should exit with `exitCode`.
std::optional<ProgramOptions> parseArguments(int argc, char* argv[], int& exitCode) {
  ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printUsage(std::cout);
      exitCode = 0;
      return std::nullopt;
    }
    if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--port" && i + 1 < argc) {
      // An option that comes last without its value fails the i + 1 < argc test and ends up in the
      // unknown-argument branch.
      const auto port = parsePort(argv[++i]);
      if (!port) {
        std::cerr << "tellumo_devserver: bad port " << argv[i] << "\n";
        exitCode = 2;
        return std::nullopt;
      }
      options.port = *port;
    } else if (arg == "--mutate" && i + 1 < argc) {
      options.mutateSeed = parseSeed(argv[++i]);
      if (!options.mutateSeed) {
        std::cerr << "tellumo_devserver: bad seed " << argv[i] << "\n";
        exitCode = 2;
        return std::nullopt;
      }
    } else if (arg == "--session-lifetime" && i + 1 < argc) {
      const auto seconds = parseSeed(argv[++i]);
      // The upper bound, 1099511627776 seconds, is itself allowed and fits a signed 64-bit
      // integer, so the cast below keeps the value.
      if (!seconds || *seconds == 0 || *seconds > std::uint64_t(1) << 40) {
        std::cerr << "tellumo_devserver: bad session lifetime " << argv[i] << "\n";
        exitCode = 2;
        return std::nullopt;
      }
      options.sessionLifetime = static_cast<std::int64_t>(*seconds);
    } else if (arg == "--fixtures" && i + 1 < argc) {
      options.fixturesDir = argv[++i];
    } else {
      std::cerr << "tellumo_devserver: unknown argument " << arg << "\n";
      printUsage(std::cerr);
      exitCode = 2;
      return std::nullopt;
    }
  }
  if (options.fixturesDir.empty()) options.fixturesDir = defaultFixturesDir();
  return options;
}

}  // namespace

int runFromCommandLine(int argc, char* argv[]) {
  int exitCode = 0;
  const auto options = parseArguments(argc, argv, exitCode);
  if (!options) return exitCode;

  // Blocked before any thread starts, so every thread inherits the mask and the
  // signals wait for sigwait() below instead of killing the process mid-request.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // By default, writing to a connection the client has closed can kill the process; ignored, the
  // write just fails with an error.
  std::signal(SIGPIPE, SIG_IGN);

  DevServer server(DevServerOptions{.fixturesDir = options->fixturesDir,
                                    .demoData = options->demo,
                                    .mutateSeed = options->mutateSeed,
                                    .sessionLifetimeSeconds = options->sessionLifetime});
  if (!server.start(options->port)) {
    std::cerr << "tellumo_devserver: " << server.lastError() << std::endl;
    return 1;
  }
  std::cout << "tellumo_devserver listening on " << server.baseUrl() << std::endl;

  int signal = 0;
  // Both signals stay blocked afterwards, so a second Ctrl+C during stop() remains pending and
  // does not cut the shutdown short.
  sigwait(&stopSignals, &signal);
  server.stop();
  std::cout << "tellumo_devserver stopped" << std::endl;
  return 0;
}

}  // namespace tellumo::devserver
