#include "endpoints/endpoints.h"

namespace tellumo::devserver::endpoints {

void addAuth(Router& /*router*/) {}

}  // namespace tellumo::devserver::endpoints
