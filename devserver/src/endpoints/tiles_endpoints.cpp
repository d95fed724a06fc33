#include "endpoints/endpoints.h"

namespace tellumo::devserver::endpoints {

void addTiles(Router& /*router*/) {}

}  // namespace tellumo::devserver::endpoints
