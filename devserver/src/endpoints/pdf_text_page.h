#pragma once

#include <string>
#include <vector>

namespace tellumo::devserver::endpoints {

// A one-page Letter PDF with the lines in Helvetica, the first as a heading. Characters outside
// printable ASCII become "?", so every byte of the file is accounted for in its cross-reference.
[[nodiscard]] std::string pdfTextPage(const std::vector<std::string>& lines);

}  // namespace tellumo::devserver::endpoints
