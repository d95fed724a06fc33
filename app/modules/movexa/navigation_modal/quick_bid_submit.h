#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The quick bid: the order's open auction gets a bid of `displayAmount` (units of the display
// currency, sent in US dollars); an order without one is taken directly at that amount. A
// success gives a heavy haptic pulse and a banner on `screen` and runs `hideSuggestion`; any
// failure shows the "bid failed" banner and changes nothing else. True on success; never
// throws.
QCoro::Task<bool> submitAiBid(QPointer<QWidget> screen, Json suggestion, double displayAmount,
                              std::function<void()> hideSuggestion);

}  // namespace tellumo::app
