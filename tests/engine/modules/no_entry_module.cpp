// A module that loads but has no entry point.
#include "tellumo/engine/export.h"

TELLUMO_APP_EXPORT int tellumo_unrelated_symbol() { return 7; }
