/*
 * Prepares the process, then returns the runner's result as exit code.
 */
#include "runner.h"

int main(int argc, char** argv) {
  tellumo::runner::PrepareProcess(argc, argv);
  return tellumo::runner::wWinMain(argc, argv);
}
