// The main of every test-area executable: runs the suite its first argument names; without
// one, every suite in turn, each in a process of its own (a Qt application object is made
// once per process).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "test_main.h"

namespace tellumo::test {
namespace {

std::map<std::string, SuiteEntry>& registry() {
  static std::map<std::string, SuiteEntry> suites;
  return suites;
}

std::string suiteName(const char* sourceFile) {
  std::string name(sourceFile);
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

int runEachInOwnProcess(const char* self) {
  int failed = 0;
  for (const auto& [name, entry] : registry()) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/proc/self/exe", self, name.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "suite %s failed\n", name.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

bool registerSuite(const char* sourceFile, SuiteEntry entry) {
  const auto [it, inserted] = registry().emplace(suiteName(sourceFile), entry);
  if (!inserted) std::fprintf(stderr, "two suites named %s\n", it->first.c_str());
  return inserted;
}

}  // namespace tellumo::test

int main(int argc, char* argv[]) {
  using tellumo::test::registry;
  if (argc < 2) return tellumo::test::runEachInOwnProcess(argv[0]);
  if (std::strcmp(argv[1], "--list") == 0) {
    for (const auto& entry : registry()) std::printf("%s\n", entry.first.c_str());
    return 0;
  }
  const auto it = registry().find(argv[1]);
  if (it == registry().end()) {
    std::fprintf(stderr, "no suite named %s (--list names them)\n", argv[1]);
    return 2;
  }
  // The suite sees the program name followed by its own arguments, as under its own main.
  argv[1] = argv[0];
  return it->second(argc - 1, argv + 1);
}
