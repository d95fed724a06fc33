/*
 * Builds a scrollable sheet for one auction once, from data handed over at construction, and
 * afterwards changes only its header. The constructor lays out header, summary card and detail
 * rows; a bid of the driver's own takes the place of the route button. The first show creates a
 * one-second timer whose ticks recompute the header from the stored auction and the current time.
 * Header refreshes and the route button share one flag, _tickerActive, which starts true and is
 * never set back once cleared. The texts put into the summary and rows are also kept in _summary
 * and _rows, from which the accessors answer.
 */
#include "modules/movexa/pages/movexa_maps_page/auction_sheet.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_maps_page/auction_sheet_parts.h"
#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_parts.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace {

// Turns a JSON field into display text without failing on its type: null, booleans, arrays and
// objects give an empty string. Callers can therefore pass value(key, Json()) for a key that may
// be absent.
QString auctionSheetText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return movexamap::idText(value);
  return {};
}

// Compares the whole lower-cased type, so "Frozen" matches but "frozen goods" does not. Anything
// unlisted, an empty type included, gets the box.
QuillonGlyph wagonTypeGlyph(const QString& typeText) {
  const QString type = typeText.toLower();
  if (type == "grain" || type == "fresh_produce") return QuillonGlyph::LeafCycle;
  if (type == "oil") return QuillonGlyph::Speedometer;
  if (type == "refrigerated" || type == "frozen") return QuillonGlyph::Snowflake;
  if (type == "liquid_food" || type == "beverage") return QuillonGlyph::Drop;
  if (type == "temperature_controlled") return QuillonGlyph::Thermometer;
  if (type == "bakery" || type == "meat") return QuillonGlyph::House;
  if (type == "specialty") return QuillonGlyph::Star;
  return QuillonGlyph::Box;
}

}  // namespace

// Looks for keywords anywhere in "make model", lower-cased, because the choice rests on free text.
// The first group that matches wins, so the order of the tests counts: a text with both "van" and
// "truck" gets the bus, not the box. Without a match, or with both fields absent, the result is
// the car.
QuillonGlyph vehicleGlyph(const Json& vehicle) {
  const QString text = (auctionSheetText(vehicle.value("vehicle_make", Json())) + u' ' +
                        auctionSheetText(vehicle.value("vehicle_model", Json())))
                           .toLower();
  const auto any = [&text](std::initializer_list<const char*> words) {
    for (const char* word : words) {
      if (text.contains(QLatin1String(word))) return true;
    }
    return false;
  };
  if (any({"bike", "bicycle"})) return QuillonGlyph::PersonCircle;
  if (any({"moto", "scooter", "vespa"})) return QuillonGlyph::Car;
  if (any({"van", "sprinter", "transit", "transporter"})) return QuillonGlyph::Bus;
  if (any({"truck", "lkw", "lorry"})) return QuillonGlyph::Box;
  return QuillonGlyph::Car;
}

// The data is moved into _data before buildContent runs, since the whole build reads from there.
// No timer exists yet; showEvent creates it.
AuctionSheet::AuctionSheet(AuctionSheetData data, QWidget* parent)
    : QWidget(parent), _data(std::move(data)) {
  setObjectName(QStringLiteral("auctionSheet"));
  buildContent();
}

// Meant to run once per sheet: it appends to _rows and installs the layout, so a second call would
// double the texts and find a layout already in place.
void AuctionSheet::buildContent() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  const bool light = _data.light;
  const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 0, 20, 20);
  column->setSpacing(14);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);

  _header = new AuctionSheetHeader(light);
  column->addWidget(_header);
  // The header must exist before this first fill. _ticker is still null here, so for an ended
  // auction the call just clears _tickerActive, which showEvent later respects.
  refreshHeader();

  // Stores the value under the untranslated key and translates only the label, so
  // summaryValue("qty") works in any language.
  const auto field = [&](const char* key, const QString& value, QColor color) {
    _summary.insert(QString::fromLatin1(key), value);
    return SummaryField{l10n.tr(QString::fromLatin1(key)), value, color};
  };
  const movexamap::NumberFormat number = [&settings](int d, double v) {
    return settings.formatNumber(d, v);
  };
  const QColor green(0x34, 0xC7, 0x59), orange(0xFF, 0x95, 0x00);
  // The order is the layout: the card paints the first two fields in its upper row and the next
  // two below. A distance of 0 or less shows "--" rather than a formatted zero.
  auto* summary = new AuctionSummaryCard(
      light,
      {field("qty", movexamap::formatQuantity(_data.totalQuantity, number) + u' ' + _data.quantityUnit,
             ink),
       field("valueLabel", settings.formatCurrency(_data.orderTotal), green),
       field("dist", _data.distanceKm > 0 ? settings.formatDistance(_data.distanceKm)
                                          : QStringLiteral("--"),
             ink),
       field("cleaning", _data.cleaningRequired ? l10n.tr(QStringLiteral("yes")) : QStringLiteral("No"),
             _data.cleaningRequired ? orange : ink)});
  column->addWidget(summary);

  auto* listBody = new QWidget;
  auto* list = new QVBoxLayout(listBody);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(4);
  addVehicleSection(list);
  // Adds the widget and its "label: value" text together, which keeps _rows in the order shown.
  const auto addRow = [&](QuillonGlyph glyph, const QString& label, const QString& value) {
    _rows << label + QStringLiteral(": ") + value;
    list->addWidget(new SheetDetailRow(glyph, light, label, value, SheetDetailRow::auctionStyle()));
  };
  addRow(QuillonGlyph::Buildings, l10n.tr(QStringLiteral("pickup")), _data.pickupAddress);
  if (_data.deliveryAddress) {
    addRow(QuillonGlyph::Pin, l10n.tr(QStringLiteral("delivery")),
           movexamap::deliveryAddressLine(*_data.deliveryAddress));
  }
  const QString items = movexamap::cartItemsText(_data.cart, l10n.tr(QStringLiteral("unknown")));
  if (!items.isEmpty()) addRow(QuillonGlyph::Box, l10n.tr(QStringLiteral("items")), items);
  // Only an object counts as a bid; a missing or null my_bid leads to the route button. With a
  // bid, _showRoute stays null, so users of showRouteButton() must check it.
  const Json myBid = _data.auction.value("my_bid", Json());
  if (myBid.is_object()) {
    addOwnBidCard(list, myBid);
  } else {
    QuillonButtonOptions options;
    options.label = l10n.tr(QStringLiteral("showRoute"));
    options.leadingIcon = QuillonIcon{QuillonGlyph::Map};
    options.width = std::numeric_limits<double>::infinity();
    // The page's own look, whatever the panel around the sheet reports.
    options.backgroundColor = ink;
    options.foregroundColor = light ? QColor(Qt::white) : QColor(Qt::black);
    // Stops the ticker before asking the scope to close, so no further tick changes the header
    // while the sheet goes away.
    options.onPressed = [this] {
      _tickerActive = false;
      if (_ticker) _ticker->stop();
      if (auto* scope = QuillonBottomSheetScope::of(this)) {
        scope->closeSheet(Json{{"action", "route"}});
      }
    };
    _showRoute = new QuillonButton(options);
    list->addSpacing(12);
    list->addWidget(_showRoute);
  }
  // Takes up spare height, so a short list stays together at the top instead of spreading out.
  list->addStretch(1);
  // The stretch factor gives the scroll area the height left over by the handle, header and
  // summary, which stay put while the rows scroll.
  column->addWidget(mapSheetScroll(listBody), 1);

  QuillonTapOptions tap;
  auto* wrapper = new QuillonTap(body, tap);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(wrapper);
}

// Adds the required type, a match badge and then at most one card. Matching vehicles are listed;
// if there are vehicles but none fits, a warning takes their place. A driver without vehicles gets
// the no-match badge alone.
void AuctionSheet::addVehicleSection(QVBoxLayout* list) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool light = _data.light;
  const QString type = _data.requiredWagonType;
  list->addWidget(new SheetDetailRow(wagonTypeGlyph(type), light,
                                     l10n.tr(QStringLiteral("requiredVehicle")),
                                     movexamap::wagonTypeName(type), SheetDetailRow::auctionStyle()));
  _rows << l10n.tr(QStringLiteral("requiredVehicle")) + QStringLiteral(": ") +
               movexamap::wagonTypeName(type);
  Json matching = Json::array();
  for (const Json& vehicle : _data.vehicles) {
    const bool match = movexamap::vehicleMatchesWagonType(vehicle, type);
    consoleLine(QStringLiteral("🚚 %1 %2 (%3): %4")
                    .arg(auctionSheetText(vehicle.value("vehicle_make", Json())),
                         auctionSheetText(vehicle.value("vehicle_model", Json())),
                         auctionSheetText(vehicle.value("vehicle_type", Json())),
                         match ? QStringLiteral("match") : QStringLiteral("no match")));
    if (match) matching.push_back(vehicle);
  }
  const bool hasMatch = !matching.empty();
  _matchBadge = hasMatch ? QString::fromUtf8("✓ Match") : l10n.tr(QStringLiteral("noMatch"));
  const QColor green(0x34, 0xC7, 0x59), orange(0xFF, 0x95, 0x00);
  list->addWidget(new SheetBadge(_matchBadge, hasMatch ? green : orange), 0, Qt::AlignLeft);
  if (hasMatch) {
    std::vector<MatchingVehicleLine> lines;
    for (const Json& vehicle : matching) {
      // Make and model are joined with a space, so trimming is needed when one of them is absent:
      // an empty make and "X" would otherwise give " X".
      lines.push_back({vehicleGlyph(vehicle),
                       (auctionSheetText(vehicle.value("vehicle_make", Json())) + u' ' +
                        auctionSheetText(vehicle.value("vehicle_model", Json())))
                           .trimmed(),
                       auctionSheetText(vehicle.value("license_plate", Json()))});
    }
    list->addWidget(new MatchingVehiclesCard(light, l10n.tr(QStringLiteral("yourMatchingVehicles")),
                                             std::move(lines)));
    _rows << l10n.tr(QStringLiteral("yourMatchingVehicles"));
  } else if (!_data.vehicles.empty()) {
    // The number is that of all the driver's vehicles, so three vehicles without a match end in "
    // (3)". The empty list passed below is what switches the card to its warning look.
    const QString warning = l10n.tr(QStringLiteral("noneOfYourVehiclesMatch")) +
                            QStringLiteral(" (") + QString::number(_data.vehicles.size()) +
                            QStringLiteral(")");
    list->addWidget(new MatchingVehiclesCard(light, warning, {}));
    _rows << warning;
  }
}

// Collects the card's rows from the fields the bid has and leaves out the others. In _rows the
// bid's lines come before its "yourBid: STATUS" line, although the card shows the title on top.
void AuctionSheet::addOwnBidCard(QVBoxLayout* list, const Json& bid) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  QString status = auctionSheetText(bid.value("status", Json()));
  if (status.isEmpty()) status = l10n.tr(QStringLiteral("pending"));
  std::vector<OwnBidRow> rows;
  // Feeds the card and _rows from one call, so the two hold the same values.
  const auto add = [&](QuillonGlyph glyph, const char* key, const QString& value) {
    rows.push_back({glyph, l10n.tr(QString::fromLatin1(key)), value});
    _rows << l10n.tr(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
  };
  add(QuillonGlyph::DollarCircle, "bidAmount",
      settings.formatCurrency(movexamap::toDouble(bid.value("bid_amount", Json()), 0)));
  const double cleaning = movexamap::toDouble(bid.value("cleaning_certificate_price", Json()), 0);
  if (cleaning > 0) add(QuillonGlyph::Shield, "cleaningCertificate", settings.formatCurrency(cleaning));
  // The contains test comes first, so the key is read only when it is there; an explicit null
  // counts as absent too.
  if (bid.contains("section_name") && !bid["section_name"].is_null()) {
    add(QuillonGlyph::Grid, "section", auctionSheetText(bid["section_name"]));
  }
  const Json vehicleId = bid.value("vehicle_id", Json());
  for (const Json& vehicle : _data.vehicles) {
    // Without the null test, a bid that names no vehicle would equal the first vehicle that has no
    // id, as both sides would be null.
    if (!vehicleId.is_null() && vehicle.value("id", Json()) == vehicleId) {
      add(QuillonGlyph::Box, "vehicle",
          (auctionSheetText(vehicle.value("vehicle_make", Json())) + u' ' +
           auctionSheetText(vehicle.value("vehicle_model", Json())))
              .trimmed());
      break;
    }
  }
  if (bid.contains("estimated_delivery_time") && !bid["estimated_delivery_time"].is_null()) {
    add(QuillonGlyph::Clock, "estDelivery", auctionSheetText(bid["estimated_delivery_time"]));
  }
  if (bid.contains("created_at") && !bid["created_at"].is_null()) {
    add(QuillonGlyph::Clock, "submitted",
        movexamap::submissionTimeText(auctionSheetText(bid["created_at"]),
                                      [&settings](const QDateTime& d) { return settings.formatDate(d); }));
  }
  list->addSpacing(8);
  // rows is moved away here and must not be used afterwards; status is still needed for the line
  // below.
  list->addWidget(new OwnBidCard(_data.light, l10n.tr(QStringLiteral("yourBid")), status.toUpper(),
                                 std::move(rows)));
  _rows << l10n.tr(QStringLiteral("yourBid")) + QStringLiteral(": ") + status.toUpper();
}

// Works out the whole header state anew from the auction and the clock, so a late or skipped tick
// causes no drift. With 5000 ms left the auction is live and shows a countdown; at 0 ms it is
// ended and the chip says expired. Without an end_time the sheet shows an order, with no chip and
// not live.
void AuctionSheet::refreshHeader() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  AuctionHeaderState state;
  const bool hasEnd = _data.auction.contains("end_time") && !_data.auction["end_time"].is_null();
  const qint64 remaining = movexamap::auctionRemainingMs(_data.auction, Clock::now());
  // remaining counts only together with hasEnd, otherwise an order without an end time could pass
  // for an ended auction.
  const bool ended = hasEnd && remaining <= 0;
  // Ending is final for the ticker: the flag keeps later ticks out and the timer, if already made,
  // stops waking the sheet.
  if (ended && _tickerActive) {
    _tickerActive = false;
    if (_ticker) _ticker->stop();
  }
  state.live = hasEnd && !ended;
  state.liveText = l10n.tr(QStringLiteral("live"));
  state.title = ended ? l10n.tr(QStringLiteral("ended"))
                      : hasEnd ? QStringLiteral("Auction") : l10n.tr(QStringLiteral("order"));
  if (hasEnd) {
    state.chip = ended ? l10n.tr(QStringLiteral("expired")) : movexamap::formatCountdown(remaining);
    state.chipExpired = ended;
  }
  const Json bids = _data.auction.value("total_bids", Json());
  // A count of zero, or one that is not a number, leaves the text empty, and the header then draws
  // no chip for it.
  if (bids.is_number() && bids.get<double>() > 0) {
    state.bids = movexamap::idText(bids) + QStringLiteral(" bids");
  }
  _header->setState(state);
}

// The flag is tested here as well as in the timer's start, because tick() is public: a direct call
// after the stop leaves the header as it was.
void AuctionSheet::tick() {
  if (!_tickerActive) return;
  refreshHeader();
}

void AuctionSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A sheet can be shown more than once; this keeps it to one timer and one connection.
  if (_ticker) return;
  _ticker = new QTimer(this);
  _ticker->setInterval(1000);
  connect(_ticker, &QTimer::timeout, this, &AuctionSheet::tick);
  // An auction that has already ended starts and stops its ticker in the first build.
  if (_tickerActive) _ticker->start();
}

void AuctionSheet::mousePressEvent(QMouseEvent* event) {
  // A press on the sheet that no child consumed takes the focus from the child that held it.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

// These read the header's own state, so they report what it paints, with the title already bounded
// in length.
QString AuctionSheet::titleText() const { return _header->state().title; }
QString AuctionSheet::countdownText() const { return _header->state().chip; }
QString AuctionSheet::bidsText() const { return _header->state().bids; }
bool AuctionSheet::isLive() const { return _header->state().live; }
QString AuctionSheet::summaryValue(const QString& key) const { return _summary.value(key); }
QStringList AuctionSheet::rowTexts() const { return _rows; }

}  // namespace tellumo::app

#include "moc_auction_sheet.cpp"
