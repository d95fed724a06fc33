/*
 * Hands the command line to runFromCommandLine and exits with its result.
 */
#include "tellumo/devserver/program.h"

int main(int argc, char* argv[]) { return tellumo::devserver::runFromCommandLine(argc, argv); }
