#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tellumo/devserver/dev_server.h"

namespace tellumo::devserver {

struct Route;
class Router;

// "[devserver] GET /api/orders/7 200 3ms": no query, no headers, no body. Path parameters
// whose name suggests a secret (token, code, password, ...) are masked.
[[nodiscard]] std::string formatRequestLine(std::string_view method, std::string_view rawPath,
                                            const Route* route, int status, long long elapsedMs,
                                            std::string_view note);

// The record of requests an area keeps for tests (the tile requests), one per server:
// an area calls startRequestRecord when its routes are added, which empties any record
// a former server at the same address left behind.
void startRequestRecord(const Router& router);
void recordRequest(const Router& router, RecordedRequest request);
[[nodiscard]] std::vector<RecordedRequest> recordedRequestsOf(const Router& router);
void clearRequestRecord(const Router& router);

}  // namespace tellumo::devserver
