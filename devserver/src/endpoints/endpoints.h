#pragma once

namespace tellumo::devserver {
class Router;
}

// One function per area of the backend; each file adds the routes of its area.
namespace tellumo::devserver::endpoints {

void addHealth(Router& router);

// Every area, in the order above. A new area adds its function here and in endpoints.cpp.
void addAll(Router& router);

}  // namespace tellumo::devserver::endpoints
