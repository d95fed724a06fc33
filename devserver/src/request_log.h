#pragma once

#include <string>
#include <string_view>

namespace tellumo::devserver {

struct Route;

// "[devserver] GET /api/orders/7 200 3ms": no query, no headers, no body. Path parameters
// whose name suggests a secret (token, code, password, ...) are masked.
[[nodiscard]] std::string formatRequestLine(std::string_view method, std::string_view rawPath,
                                            const Route* route, int status, long long elapsedMs,
                                            std::string_view note);

}  // namespace tellumo::devserver
