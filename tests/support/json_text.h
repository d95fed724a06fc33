#pragma once
// JSON values as text, for comparisons that print what differed.
#include <QString>
#include <QStringList>

#include "tellumo/engine/json.h"

namespace tellumo::test {

inline QString dumped(const Json& value) { return QString::fromStdString(value.dump()); }

// An object's keys in their order.
inline QStringList keysOf(const Json& object) {
  QStringList keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

}  // namespace tellumo::test
