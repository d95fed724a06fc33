#include "endpoints/endpoints.h"

namespace tellumo::devserver::endpoints {

void addIban(Router& /*router*/) {}

}  // namespace tellumo::devserver::endpoints
