#pragma once

#include <string>
#include <vector>

namespace tellumo::devserver::endpoints {

// A one-page PDF with the lines in Helvetica, top to bottom: enough for receipts and invoices
// that a viewer opens and a test reads back. Characters outside printable ASCII become "?".
[[nodiscard]] std::string walletPdf(const std::vector<std::string>& lines);

}  // namespace tellumo::devserver::endpoints
