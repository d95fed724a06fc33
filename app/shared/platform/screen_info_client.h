#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// One display in logical pixels (not "Display": X11 headers own that name globally); the visible
// part leaves out task bars and docks.
struct DisplayInfo {
  QString id;
  QString name;
  QSizeF size;
  QPointF visiblePosition;
  QSizeF visibleSize;
  double scaleFactor = 1.0;
};

// The displays and the pointer, through the screen information plug-in. A failed question
// answers none (or no displays); the calls keep nothing of this object across the wait.
class ScreenInfo final {
 public:
  ScreenInfo();

  [[nodiscard]] QCoro::Task<std::optional<DisplayInfo>> getPrimaryDisplay() const;
  [[nodiscard]] QCoro::Task<std::vector<DisplayInfo>> getAllDisplays() const;
  // The pointer position on the virtual desktop.
  [[nodiscard]] QCoro::Task<std::optional<QPointF>> getCursorScreenPoint() const;

  // Reads one display record of the channel; none when a member is missing or mistyped.
  [[nodiscard]] static std::optional<DisplayInfo> displayFromJson(const Json& json);

 private:
  ChannelClient _client;
};

}  // namespace tellumo::app
