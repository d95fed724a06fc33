#pragma once

#include <string>
#include <vector>

namespace tellumo::runner {

// Opens a console for a process started under a debugger without one.
void OpenDebugConsole();

// The arguments after the program name, as UTF-8; an argument that cannot be
// converted keeps its place as an empty text.
std::vector<std::string> ReadCommandLineArguments();

// UTF-16 to UTF-8, refusing invalid input (an unpaired surrogate) with an empty text.
std::string ToUtf8(const std::u16string* text);

}  // namespace tellumo::runner
