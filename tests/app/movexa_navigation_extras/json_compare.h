#pragma once

// Complete, so that QCOMPARE's qfloat16 overload rules Json out instead of failing to build.
#include <QtCore/qfloat16.h>
#include <QtGlobal>

#include "tellumo/engine/json.h"

// Readable QCOMPARE failures for JSON values (found by argument-dependent lookup).
namespace nlohmann {
inline char* toString(const tellumo::Json& value) {
  return qstrdup(value.dump(-1, ' ', false, tellumo::Json::error_handler_t::replace).c_str());
}
}  // namespace nlohmann
