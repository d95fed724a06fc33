/*
 * Expands TELLUMO_JSON_INSTANCES with TELLUMO_JSON_INSTANTIATE defined ahead of the header.
 */
#define TELLUMO_JSON_INSTANTIATE
#include "tellumo/engine/json.h"

TELLUMO_JSON_INSTANCES()
