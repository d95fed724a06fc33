#pragma once

namespace tellumo::devserver {

// tellumo_devserver [--port N] [--fixtures DIR] [--demo]: serves on 127.0.0.1 until
// SIGINT or SIGTERM, then exits 0; 1 when it cannot start, 2 on a bad command line.
int runFromCommandLine(int argc, char* argv[]);

}  // namespace tellumo::devserver
