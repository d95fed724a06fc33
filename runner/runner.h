#pragma once

namespace tellumo::runner {

// The program: console and COM set-up, the engine project, the main window and
// the message loop. Returns the process exit code.
int wWinMain(int argc, char** argv);

// What must happen before the application object exists.
void PrepareProcess(int argc, char** argv);

}  // namespace tellumo::runner
