#include "endpoints/endpoints.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

void addHealth(Router& router) {
  // The client probes this to choose its backend; any 200 wins.
  router.get("/api/health", {.access = Access::Public}, [](const Request&, DevState&) {
    Json body = Json::object();
    body["status"] = "ok";
    body["success"] = true;
    body["service"] = "tellumo-devserver";
    return ok(std::move(body));
  });
}

}  // namespace tellumo::devserver::endpoints
