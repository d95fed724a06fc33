#include "endpoints/endpoints.h"

namespace tellumo::devserver::endpoints {

void addAll(Router& router) { addHealth(router); }

}  // namespace tellumo::devserver::endpoints
