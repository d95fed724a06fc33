#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

// What the last-mile check reads of the navigation screen: the two settings, the position, the
// run's target, and when the last check went out.
struct LastMileCheckInput {
  bool lastMileEnabled = true;
  double radiusKm = 10;
  lastmile::ScoringInput run;
  std::optional<QDateTime> lastSuggestionCheck;
};

// What it changes: the time of the check (set before the request goes out) and the suggestion
// the card shows (set together with "suggestion visible").
struct LastMileCheckCallbacks {
  std::function<void(const QDateTime&)> setLastSuggestionCheck;
  std::function<void(Json suggestion)> showSuggestion;
};

// One gated check against the backend's open orders near the driver. Never fails; nothing is
// shown to the driver when it goes wrong, and nothing changes once `screen` is gone.
QCoro::Task<void> checkLastMileOpportunities(QPointer<QObject> screen, LastMileCheckInput input,
                                             LastMileCheckCallbacks callbacks);

}  // namespace tellumo::app
