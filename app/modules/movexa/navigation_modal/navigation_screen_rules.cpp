/*
 * Turns plain values of the navigation screen into what it shows and decides: titles, colours,
 * buttons, progress, map markers, pending stops, and whether a saved run belongs to the order on
 * screen. The functions take their input as arguments and change no screen state, so they can be
 * called in any order. Markers are built by rounding positions to keys, grouping stops by key and
 * then colouring each group. Pending stops are counted on a filtered order list, so their indices
 * refer to that list and not to the raw one.
 */
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::navscreen {

QString phaseTitle(const TitleInput& input) {
  switch (input.phase) {
    case NavigationPhase::toPickup:
      return QStringLiteral("🧭 Navigate to Pickup");
    case NavigationPhase::atPickup:
      return QStringLiteral("📦 At Pickup Location");
    case NavigationPhase::toDelivery:
      return QStringLiteral("🚛 Navigate to Delivery");
    case NavigationPhase::completed:
      return QStringLiteral("✅ Delivery Completed");
    case NavigationPhase::multiOrderPickups:
      // Indices count from 0 and the title from 1, so index 1 of 3 pickups reads "Pickup 2 of 3".
      // Without multi-order mode or without stops the plain title is used, which avoids "1 of 0".
      if (input.multiOrderMode && input.pickupCount > 0) {
        return QStringLiteral("📦 Pickup %1 of %2").arg(input.pickupIndex + 1).arg(input.pickupCount);
      }
      return QStringLiteral("📦 Navigate to Pickup");
    case NavigationPhase::multiOrderDeliveries:
      if (input.multiOrderMode && input.deliveryCount > 0) {
        return QStringLiteral("🚛 Delivery %1 of %2")
            .arg(input.deliveryIndex + 1)
            .arg(input.deliveryCount);
      }
      return QStringLiteral("🚛 Navigate to Delivery");
  }
  // The switch has no default; this is reached only by a value outside the listed phases.
  return {};
}

QColor phaseColor(NavigationPhase phase) {
  switch (phase) {
    case NavigationPhase::toPickup:
    case NavigationPhase::multiOrderPickups:
      return kPickupBlue;
    case NavigationPhase::atPickup:
      return kAtPickupAmber;
    case NavigationPhase::toDelivery:
    case NavigationPhase::completed:
    case NavigationPhase::multiOrderDeliveries:
      return kDeliveryGreen;
  }
  return kPickupBlue;
}

// The multi-order delivery phase counts only while the mode flag is set as well.
bool isDeliveryStop(NavigationPhase phase, bool multiOrderMode) {
  return phase == NavigationPhase::toDelivery ||
         (multiOrderMode && phase == NavigationPhase::multiOrderDeliveries);
}

// The order of the tests is the priority: an open scanner wins over everything, and the scan phase
// matters only while navigating.
Headline instructionHeadline(bool scannerOpen, bool navigating, const QString& scanPhase) {
  if (scannerOpen) {
    return {QStringLiteral("Scan business QR now"),
            QStringLiteral("Confirm current stop in one scan")};
  }
  if (!navigating) return {QStringLiteral("Start navigation"), QStringLiteral("Drive to the next stop")};
  if (scanPhase == u"waiting") {
    return {QStringLiteral("Scan check-in at stop"), QStringLiteral("Then loading timer starts")};
  }
  if (scanPhase == u"loading") {
    return {QStringLiteral("Scan check-out at stop"),
            QStringLiteral("Then continue to the next stop")};
  }
  return {QStringLiteral("Follow next instruction"), QStringLiteral("Stay on route")};
}

// Works out each button from the same snapshot, so the flags are not one exclusive choice. While
// loading at a delivery with nothing open and no arrival button, both resumeScan and
// openDeliverySheet are true.
PanelButtons panelButtons(const PanelInput& in) {
  PanelButtons out;
  const bool completed = in.phase == NavigationPhase::completed;
  const bool delivery = isDeliveryStop(in.phase, in.multiOrderMode);
  const bool loading = in.scanPhase == u"loading";
  out.arrival = in.showArrivedButton;
  out.arrivalResumes = in.waitingStarted;
  out.arrivalAtDelivery = delivery;
  out.resumeScan = loading && !in.showScanner && !in.showSecurityCode && !in.pickupSheetOpen &&
                   !in.deliverySheetOpen;
  out.openDeliverySheet = delivery && (in.waitingStarted || loading) && !in.showArrivedButton &&
                          !in.showScanner && !in.showSecurityCode && !in.deliverySheetOpen;
  // Go and navigating share this condition and differ only in navigationStarted, so they never
  // show together.
  const bool idle = !in.showArrivedButton && !in.showSecurityCode && !in.showScanner && !completed;
  out.go = idle && !in.navigationStarted;
  out.navigating = idle && in.navigationStarted;
  out.locationButton = !in.showScanner;
  out.mapAppButton = in.navigationStarted && !completed;
  return out;
}

// "Loading..." is the marker the restore stores for an unknown figure, so the text must stay
// identical in both places.
bool showsMetric(const QString& text) { return !text.isEmpty() && text != u"Loading..."; }

// Each order counts as two steps, a pickup and a delivery. With 3 orders the total is 6: pickup
// index 2 gives 2/6, and delivery index 1 after 3 pickups gives 4/6. Phases of a single order give
// 0 until completed gives 1. The clamp holds back indices below 0 or past the end.
double progressValue(NavigationPhase phase, int pickupCount, int pickupIndex, int deliveryIndex,
                     int orderCount) {
  if (orderCount <= 0) return 0;
  const double total = 2.0 * orderCount;
  double step = 0;
  switch (phase) {
    case NavigationPhase::multiOrderPickups:
      step = pickupIndex;
      break;
    case NavigationPhase::multiOrderDeliveries:
      step = pickupCount + deliveryIndex;
      break;
    case NavigationPhase::completed:
      step = total;
      break;
    default:
      step = 0;
  }
  return std::clamp(step / total, 0.0, 1.0);
}

// Five decimals are roughly one metre of latitude, so stops that round to the same text share a
// marker. The key also becomes part of the marker's id.
QString stopKey(LatLng position) {
  return QString::number(position.latitude, 'f', 5) + QLatin1Char(',') +
         QString::number(position.longitude, 'f', 5);
}

// Keeps the order of first appearance and the position and index of the first stop in each group.
// Stops A, B, A give A with index 0 and count 2, then B with index 1 and count 1.
std::vector<StopGroup> groupStops(const std::vector<LatLng>& stops) {
  std::vector<StopGroup> groups;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const QString key = stopKey(stops[i]);
    const auto it = std::find_if(groups.begin(), groups.end(),
                                 [&key](const StopGroup& group) { return group.key == key; });
    if (it != groups.end()) {
      ++it->count;
      continue;
    }
    groups.push_back({key, stops[i], int(i), 1});
  }
  return groups;
}

std::vector<StopMarkerSpec> stopMarkerSpecs(const StopMarkerInput& input) {
  // A position counts as unknown only when both parts are 0.
  const auto known = [](LatLng p) { return p.latitude != 0 || p.longitude != 0; };
  std::vector<StopMarkerSpec> out;
  if (!input.multiOrderMode) {
    if (known(input.pickup)) {
      out.push_back({QStringLiteral("pickup"), input.pickup, true, 26, kStopAmber, 1});
    }
    if (known(input.delivery)) {
      out.push_back({QStringLiteral("delivery"), input.delivery, false, 22, kStopGreen, 1});
    }
    return out;
  }
  // Unknown positions are skipped after grouping, not before, so firstIndex still counts in the
  // same list as pickupIndex. With pickupIndex 1, the groups first seen at 0 and 1 are green and
  // the one at 2 is amber.
  for (const StopGroup& group : groupStops(input.pickups)) {
    if (!known(group.position)) continue;
    // Still ahead: amber; reached: green.
    const QColor color = group.firstIndex > input.pickupIndex ? kStopAmber : kStopGreen;
    out.push_back({QStringLiteral("pickup:") + group.key, group.position, true,
                   group.count > 1 ? 32.0 : 26.0, color, group.count});
  }
  for (const StopGroup& group : groupStops(input.deliveries)) {
    if (!known(group.position)) continue;
    // Deliveries use their own pair: green while still ahead, light green once reached.
    const QColor color = group.firstIndex > input.deliveryIndex ? kStopGreen : kStopLightGreen;
    out.push_back({QStringLiteral("delivery:") + group.key, group.position, false,
                   group.count > 1 ? 32.0 : 22.0, color, group.count});
  }
  return out;
}

// With 30 free minutes the limit is 1800 seconds: the warning is due from 1500 to 1799 and the
// expiry from 1800, so never both at once. The shown flags keep a notice from repeating on later
// ticks.
FreeTimeNotices freeTimeNotices(int elapsed, int freeMinutes, bool warningShown,
                                bool expiredShown) {
  const int free = freeMinutes * 60;
  FreeTimeNotices notices;
  notices.warning = !warningShown && elapsed >= free - 300 && elapsed < free;
  notices.expired = !expiredShown && elapsed >= free;
  return notices;
}

Json listEntryId(const Json& entry) {
  if (const Json* id = json::first(entry, {"id", "order_id"})) return *id;
  return nullptr;
}

// A null id matches nothing, not even another null, so two records without ids are not taken for
// the same order.
bool sameIdByText(const Json& a, const Json& b) {
  if (a.is_null() || b.is_null()) return false;
  return navstops::idText(a) == navstops::idText(b);
}

std::optional<QDateTime> parseRecordTime(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  // Qt reads milliseconds; the record may carry microseconds behind them.
  static const QRegularExpression fraction(QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d)\\.(\\d+)(.*)$"));
  const QRegularExpressionMatch match = fraction.match(text);
  if (match.hasMatch()) {
    // The fraction is cut or padded to three digits, not rounded: ".123456Z" becomes ".123Z" and
    // ".5" becomes ".500". What follows it, such as a zone, is kept.
    text = match.captured(1) + u'.' + match.captured(2).left(3).leftJustified(3, u'0') +
           match.captured(3);
  }
  const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

// Picks one of three tests. A session with its own orders belongs if its id or one of those orders
// matches the screen's. Otherwise a multi-order screen looks for the session's id among its own
// orders, and a single-order screen compares the two ids as text.
SessionOwnership backendSessionOwnership(const Json& navigation, const Json& screenOrderId,
                                         bool screenMultiOrderMode,
                                         const OrderList& screenOrders) {
  SessionOwnership out;
  if (!navigation.is_object()) return out;
  const Json sessionId = navigation.value("order_id", Json());
  const bool multiData = navigation.contains("is_multi_order_mode") ||
                         navigation.contains("all_orders") ||
                         navigation.contains("current_pickup_index");
  const auto all = navigation.find("all_orders");
  if (multiData && all != navigation.end() && !all->is_null()) {
    out.belongs = sameIdByText(sessionId, screenOrderId);
    if (!out.belongs && all->is_array()) {
      out.belongs = std::any_of(all->begin(), all->end(), [&](const Json& entry) {
        return navstops::sameIdValue(navstops::recordId(entry), screenOrderId);
      });
    }
    // Tells the caller that it may take mode and orders from the session, which holds only on this
    // path.
    out.sessionOrders = out.belongs;
    return out;
  }
  if (screenMultiOrderMode && !screenOrders.empty()) {
    out.belongs = std::any_of(screenOrders.begin(), screenOrders.end(),
                              [&](const std::shared_ptr<Json>& entry) {
                                return entry && navstops::sameIdValue(navstops::recordId(*entry), sessionId);
                              });
    return out;
  }
  out.belongs = sameIdByText(sessionId, screenOrderId);
  return out;
}

// The mode must be the JSON value true; the text "true" falls through to the single id. With a
// list present only the list decides, and a list that is no array rejects the copy.
bool localCopyBelongs(const Json& copy, const Json& screenOrderId) {
  if (!copy.is_object()) return false;
  const auto all = copy.find("all_orders");
  if (copy.value("is_multi_order_mode", Json()) == Json(true) && all != copy.end() &&
      !all->is_null()) {
    if (!all->is_array()) return false;
    return std::any_of(all->begin(), all->end(), [&](const Json& entry) {
      return navstops::sameIdValue(navstops::recordId(entry), screenOrderId);
    });
  }
  return navstops::sameIdValue(copy.value("current_order_id", Json()), screenOrderId);
}

// Returns the orders that count as stops: ids starting with "multi_" and repeats are dropped, so
// ids 7, multi_1, 7, 9 leave 7 and 9. The pointers borrow from the entries of orders and are valid
// only while those live.
std::vector<const Json*> stopOrders(const OrderList& orders) {
  std::vector<const Json*> out;
  std::vector<Json> seen;
  for (const std::shared_ptr<Json>& entry : orders) {
    if (!entry || !entry->is_object()) continue;
    const Json id = navstops::recordId(*entry);
    if (navstops::idText(id).startsWith(QStringLiteral("multi_"))) continue;
    if (std::any_of(seen.begin(), seen.end(),
                    [&id](const Json& s) { return navstops::sameIdValue(s, id); })) {
      continue;
    }
    seen.push_back(id);
    out.push_back(entry.get());
  }
  return out;
}

// The result is an index into stopOrders, and its size means nothing is pending. For the statuses
// delivered, picked_up and pending, the next pickup is 2 and the next delivery is 1. A missing
// status counts as pending, and a negative start is raised to 0.
int nextPendingStop(const OrderList& orders, int from, bool pickup) {
  const std::vector<const Json*> stops = stopOrders(orders);
  for (std::size_t i = std::size_t(std::max(0, from)); i < stops.size(); ++i) {
    const QString status =
        json::text(stops[i]->value("status", Json())).value_or(QString()).toLower();
    if (status == u"delivered") continue;
    if (pickup && status == u"picked_up") continue;
    return int(i);
  }
  return int(stops.size());
}

PendingStops firstPendingStops(const OrderList& orders) {
  return {nextPendingStop(orders, 0, true), nextPendingStop(orders, 0, false)};
}

}  // namespace tellumo::app::navscreen
