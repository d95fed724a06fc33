#pragma once

#include <QRect>
#include <cstdint>

class QEvent;

namespace tellumo::engine {

// A top-level window message, as the runner's window receives it. The engine
// and the plug-ins that hook the window see each one before the runner does.
struct WindowMessage {
  enum class Kind {
    Create,
    Close,
    Destroy,
    DpiChanged,
    Size,
    Activate,
    ColorizationChanged,
    FontChange,
    Other,
  };
  Kind kind = Kind::Other;
  QRect suggestedRect;      // DpiChanged: the rectangle the system suggests
  QEvent* event = nullptr;  // the toolkit event behind the message, if any
};

using WindowMessageResult = std::int64_t;

}  // namespace tellumo::engine
