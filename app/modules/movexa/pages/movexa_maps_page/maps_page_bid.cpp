// The Map tab's road to a bid: the auction sheet, the vehicle and section step with its
// capacity check, the price sheet, the bid call and its outcome.
#include <QPointer>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_maps_page/auction_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/geodesic_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/price_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/split_bid_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "modules/movexa/services/routing_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The sheets follow the page's own light or dark look, also where no theme root says it.
QuillonSheetOptions bidSheetOptions(bool light, double windowHeight, double share) {
  QuillonSheetOptions options;
  options.backgroundColor = light ? QColor(Qt::white) : QColor(0xFF080808u);
  options.maxHeight = share * windowHeight;
  return options;
}

// Holds a sheet at `share` of the window's height (within the panel's own share, clear of its
// button row), so that only the sheet's own list scrolls.
class BidSheetFrame final : public QWidget {
 public:
  // The layout takes the sheet into this frame as a child, so the frame is what gets handed to the
  // bottom sheet and the two live and die together.
  BidSheetFrame(QWidget* sheet, int height) : _height(height) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
  }
  // Without this override the widget would ask its layout, and the inner sheet's own height for a
  // given width could replace the fixed height.
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }
  [[nodiscard]] QSize sizeHint() const override { return {400, _height}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {200, _height}; }

 private:
  int _height;
};

// The share is capped at the panel's 0.85 before the fixed 72 pixels come off. In a 1000 pixel
// window a share of 1.0 gives 850 - 72 = 778, and 0.52 gives 520 - 72 = 448. Very low windows
// still get 120.
QWidget* bidSheetFrame(QWidget* sheet, double windowHeight, double share) {
  constexpr double kPanelShare = 0.85;
  constexpr int kPanelChrome = 72;
  const int height = int(std::min(share, kPanelShare) * windowHeight) - kPanelChrome;
  return new BidSheetFrame(sheet, std::max(120, height));
}

// Takes text as it stands and numbers through idText, so an id may arrive in either form. Null,
// booleans, lists and objects become an empty string.
QString bidPageText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return movexamap::idText(value);
  return {};
}

}  // namespace

// Remembers the auction before anything else, because the vehicle, capacity, price and submit
// steps all read _selectedAuction instead of being handed it. The signal goes out at once, while
// the sheet itself appears only after its data has been gathered.
void MovexaMapsPage::_showAuctionModal(const Json& auction, LatLng position) {
  _selectedAuction = auction;
  emit auctionSheetRequested(auction, position);
  (void)_prepareAuctionSheet(auction, position);
}

// Gathers everything the auction sheet shows, opens it and follows its answer. The auction is
// taken by value so that the coroutine owns its copy across the waits; a reference could dangle
// once the caller has returned.
QCoro::Task<void> MovexaMapsPage::_prepareAuctionSheet(Json auction, LatLng position) {
  // The page can be destroyed during any wait. Each resume therefore checks this pointer before it
  // touches a member, and the other coroutines of the page follow the same pattern.
  QPointer self(this);
  co_await _loadDriverVehicles();
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  AuctionSheetData data;
  data.auction = auction;
  data.pickupPosition = position;
  data.light = AppSettings::instance().isLightMode(this);
  data.orderTotal = movexamap::toDouble(auction.value("order_total", Json()), 0);
  QString error;
  data.deliveryAddress = movexamap::lenientObject(auction.value("delivery_address", Json()), &error);
  if (!error.isEmpty()) consoleLine(QStringLiteral("Error parsing delivery address: ") + error);
  // The same string serves both parses. Without clearing it, a bad address would be reported a
  // second time as a cart error. Neither error keeps the sheet from opening.
  error.clear();
  data.cart = movexamap::lenientList(auction.value("order_cart", Json()), &error);
  if (!error.isEmpty()) consoleLine(QStringLiteral("Error parsing cart: ") + error);
  const Json pickup = auction.value("pickup_address", Json());
  data.pickupAddress = pickup.is_null() ? l10n.tr(QStringLiteral("pickupAddressNotAvailable"))
                                        : bidPageText(pickup);
  // This may take an address search and a road request, one after the other, so the sheet opens
  // only after both have ended.
  data.distanceKm = co_await _auctionDistanceKm(auction, data.deliveryAddress);
  if (!self) co_return;
  data.totalQuantity = movexamap::toDouble(auction.value("total_quantity", Json()), 0);
  const Json unit = auction.value("quantity_unit", Json());
  data.quantityUnit = unit.is_string() ? bidPageText(unit) : l10n.tr(QStringLiteral("t"));
  data.cleaningRequired = movexamap::cleaningRequired(auction);
  data.vehicles = _driverVehicles;
  data.requiredWagonType = movexamap::resolvedWagonTypeForAuction(auction, _orders);
  // Copied out because data is moved into the sheet below, while the look is still needed for the
  // sheet options.
  const bool light = data.light;
  // Made under the page, the sheet reads its texts in the page's language; the sheet host
  // takes it from there.
  auto* sheet = new AuctionSheet(std::move(data), this);
  const Json result = co_await QuillonBottomSheet::show(
      bidSheetFrame(sheet, window()->height(), 1.0), this,
      bidSheetOptions(light, window()->height(), 1.0));
  // Only an object with the action "route" leads on to the route; any other way of closing the
  // sheet ends here.
  if (!self) co_return;
  if (result.is_object() && result.value("action", "") == "route") {
    (void)_showRouteForAuction(auction, position);
  }
}

// Finds the delivery point in three tries: the auction's own coordinates, those in the delivery
// address, then a search for the address text. The road distance between pickup and delivery
// follows. A result of 0 means that no distance is known, not that the two places coincide.
QCoro::Task<double> MovexaMapsPage::_auctionDistanceKm(Json auction, std::optional<Json> delivery) {
  QPointer self(this);
  const double pickupLat = movexamap::toDouble(auction.value("pickup_lat", Json()), 0);
  const double pickupLng = movexamap::toDouble(auction.value("pickup_lng", Json()), 0);
  double deliveryLat = movexamap::toDouble(auction.value("delivery_lat", Json()), 0);
  double deliveryLng = movexamap::toDouble(auction.value("delivery_lng", Json()), 0);
  // Zero stands for a missing coordinate, and one missing half is enough to replace both. An
  // auction with latitude 52.5 and longitude 0 takes the pair from the address, so halves from two
  // sources are not mixed.
  if ((deliveryLat == 0 || deliveryLng == 0) && delivery) {
    // The short key wins whenever it is present; the long one is read only in its absence.
    const Json lat = delivery->contains("lat") ? (*delivery)["lat"] : delivery->value("latitude", Json());
    const Json lng = delivery->contains("lng") ? (*delivery)["lng"] : delivery->value("longitude", Json());
    deliveryLat = movexamap::toDouble(lat, 0);
    deliveryLng = movexamap::toDouble(lng, 0);
    if (deliveryLat == 0 || deliveryLng == 0) {
      const QString query = movexamap::geocodingQuery(
          *delivery, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("Germany")));
      consoleLine(QStringLiteral("🔍 Searching the delivery address: ") + query);
      // A search that finds nothing leaves the zeros in place, and the check further down then
      // ends with 0. Only a real error is logged.
      const routing::AddressPosition found = co_await routing::searchAddress(query);
      if (!self) co_return 0.0;
      if (found.outcome == routing::Outcome::Value) {
        deliveryLat = found.position.latitude;
        deliveryLng = found.position.longitude;
      } else if (found.outcome == routing::Outcome::Error) {
        consoleLine(QStringLiteral("Address search failed: ") + found.error);
      }
    }
  }
  // All four numbers are needed. Asking for a road with a zero among them would measure to a point
  // on the equator or the prime meridian.
  if (pickupLat == 0 || pickupLng == 0 || deliveryLat == 0 || deliveryLng == 0) co_return 0.0;
  const routing::RoadDistance road =
      co_await routing::fetchRoadDistance({pickupLat, pickupLng}, {deliveryLat, deliveryLng});
  if (!self) co_return 0.0;
  if (road.outcome == routing::Outcome::Value) co_return road.km;
  // A reply without a road counts as an answer and gives 0; the straight line below is used only
  // when the request itself failed.
  if (road.outcome == routing::Outcome::None) co_return 0.0;
  // No answer at all: the straight line on the ellipsoid stands in, in whole kilometres.
  consoleLine(QStringLiteral("Road distance failed: ") + road.error);
  // The metres become whole kilometres: 12480 m gives 12.
  co_return std::round(
      movexamap::vincentyDistanceMetres(pickupLat, pickupLng, deliveryLat, deliveryLng) / 1000.0);
}

// Builds the button on the first call and hands out the same one afterwards. It starts hidden, so
// the caller has to show it and position it with placeSelectRouteButton. The page is its parent
// and deletes it.
QWidget* MovexaMapsPage::_buildSelectRouteButton(bool isLight) {
  if (_selectRouteButton) return _selectRouteButton;
  QuillonButtonOptions options;
  options.label = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("selectRoute"));
  options.leadingIcon = QuillonIcon{QuillonGlyph::CheckCircleFilled};
  options.backgroundColor = QColor(0x0A, 0x84, 0xFF);
  options.foregroundColor = QColor(Qt::white);
  options.borderRadius = 20;
  options.height = 48;
  // The look is read at the moment of the tap, so a change of theme after the button was built
  // still reaches the sheets it opens.
  options.onPressed = [this] {
    QuillonHaptics::mediumImpact();
    (void)_showVehicleSelectionModal(AppSettings::instance().isLightMode(this));
  };
  (void)isLight;
  _selectRouteButton = new QuillonButton(options, this);
  _selectRouteButton->setObjectName(QStringLiteral("selectRouteButton"));
  _selectRouteButton->hide();
  return _selectRouteButton;
}

// Centres the button at the bottom with a 16 pixel margin and a width of at most 520. A page 400
// wide gives 368 at x = 16; one 1000 wide gives 520 at x = 240. Has to run again when the page's
// size changes.
void MovexaMapsPage::placeSelectRouteButton() {
  if (!_selectRouteButton) return;
  const int margin = 16;
  const int w = std::min(width() - 2 * margin, 520);
  _selectRouteButton->setGeometry((width() - w) / 2, height() - 48 - margin, w, 48);
  // Puts the button above its sibling widgets, which could otherwise cover it and take its clicks.
  _selectRouteButton->raise();
}

// Picks a vehicle for the driver instead of asking for one: it reloads vehicles and acceptances,
// works out the wagon type the auction needs and takes the vehicle matchingVehicle returns. With
// no vehicles, or none that fits, it shows an error and the bid ends there.
QCoro::Task<void> MovexaMapsPage::_showVehicleSelectionModal(bool isLight) {
  QPointer self(this);
  co_await _loadDriverVehicles();
  if (!self) co_return;
  co_await _loadAcceptedOrders();
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (_driverVehicles.empty()) {
    TopNotification::error(this, l10n.tr(QStringLiteral("noVehiclesRegistered")));
    co_return;
  }
  // Without a selected auction there is nothing to derive a type from, and "refrigerated" is used
  // as the type to match.
  const QString wagonType = _selectedAuction
                                ? movexamap::resolvedWagonTypeForAuction(*_selectedAuction, _orders)
                                : QStringLiteral("refrigerated");
  const std::optional<Json> vehicle = movexamap::matchingVehicle(_driverVehicles, wagonType);
  if (!vehicle) {
    TopNotification::error(this, l10n.tr(QStringLiteral("noneOfYourVehiclesMatch")));
    co_return;
  }
  const Json id = vehicle->value("id", Json());
  // Only an integer id is kept. With none, the capacity step looks for a vehicle whose id is null,
  // and the section list does not open.
  _selectedVehicleId = id.is_number_integer() ? std::optional<qint64>(id.get<qint64>()) : std::nullopt;
  _loadVehicleSectionsFromData(*vehicle);
  co_await _showVehicleCapacityConfirmation(isLight);
}

// Replaces the sections together with the index into them, so an index chosen for the previous
// vehicle cannot point into the new list. The first section is preselected, and an empty list
// leaves nothing selected.
void MovexaMapsPage::_loadVehicleSectionsFromData(const Json& vehicle) {
  QString error;
  _vehicleSections = movexamap::vehicleSections(vehicle, &error);
  if (!error.isEmpty()) {
    consoleLine(QStringLiteral("❌ Error parsing vehicle_sections JSON string: ") + error);
  }
  _selectedSectionIndex = _vehicleSections.empty() ? std::nullopt : std::optional<int>(0);
}

// Shows whether the load fits and branches on the answer. "section" opens the section list, which
// returns here with the new choice, so the driver can go back and forth; "price" moves on to the
// price sheet. Any other close ends the bid without sending anything.
QCoro::Task<void> MovexaMapsPage::_showVehicleCapacityConfirmation(bool isLight) {
  QPointer self(this);
  std::optional<Json> section;
  // An index beyond the list counts as no section, which checkCapacity accepts as an empty
  // optional.
  if (_selectedSectionIndex && std::size_t(*_selectedSectionIndex) < _vehicleSections.size()) {
    section = _vehicleSections[std::size_t(*_selectedSectionIndex)];
  }
  // Stays an empty object when no vehicle matches, so the check below still receives an object.
  Json vehicle = Json::object();
  for (const Json& candidate : _driverVehicles) {
    const Json id = candidate.value("id", Json());
    const bool same = _selectedVehicleId ? (id.is_number_integer() && id.get<qint64>() == *_selectedVehicleId)
                                         : id.is_null();
    if (same) {
      vehicle = candidate;
      break;
    }
  }
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  movexamap::CapacityDefaults defaults;
  defaults.sectionText = l10n.tr(QStringLiteral("section"));
  defaults.ton = l10n.tr(QStringLiteral("t"));
  defaults.pounds = l10n.tr(QStringLiteral("lbs"));
  defaults.cubicFeet = l10n.tr(QString::fromUtf8("ft³"));
  // The check runs anew on each visit, so a section picked in the list is measured afresh against
  // the auction.
  const movexamap::CapacityCheck check =
      movexamap::checkCapacity(_selectedAuction.value_or(Json::object()), vehicle, section, defaults);
  const bool imperial = AppSettings::instance().effectiveWeightUnit() == QLatin1String("Pounds");
  auto* sheet = new CapacitySheet(check, isLight, imperial, this);
  const Json result = co_await QuillonBottomSheet::show(
      bidSheetFrame(sheet, window()->height(), 0.75), this,
      bidSheetOptions(isLight, window()->height(), 0.75));
  if (!self || !result.is_object()) co_return;
  const std::string action = result.value("action", "");
  if (action == "price") {
    co_await _showPriceInputModal(isLight);
  } else if (action == "section") {
    co_await _showSectionSelectionModal(isLight);
  }
}

// Lets the driver change the section and then reopens the capacity sheet with it. Closing the list
// without a choice does not bring the capacity sheet back.
QCoro::Task<void> MovexaMapsPage::_showSectionSelectionModal(bool isLight) {
  QPointer self(this);
  if (!_selectedVehicleId) co_return;
  auto* sheet = new SectionListSheet(_vehicleSections, _selectedSectionIndex, isLight, this);
  const Json result = co_await QuillonBottomSheet::show(
      bidSheetFrame(sheet, window()->height(), 0.6), this,
      bidSheetOptions(isLight, window()->height(), 0.6));
  if (!self || !result.is_object()) co_return;
  // An answer without an index falls back to the first section.
  _selectedSectionIndex = result.value("index", 0);
  co_await _showVehicleCapacityConfirmation(isLight);
}

// Opens the last sheet before the bid. Its input does not come back as the sheet's result: the
// sheet calls onSubmit, which starts _onPriceSubmitted on its own.
QCoro::Task<void> MovexaMapsPage::_showPriceInputModal(bool isLight) {
  QPointer self(this);
  PriceInputOptions options;
  options.light = isLight;
  // Without a computed route the way to the pickup is given as 0 kilometres.
  options.currentToPickupKm =
      _routeInfo ? movexamap::toDouble(_routeInfo->value("currentToPickupDistance", Json()), 0) : 0;
  options.pickupToDeliveryKm = _pickupToDeliveryKm;
  options.requiresCleaningCertificate =
      _selectedAuction && movexamap::cleaningRequired(*_selectedAuction);
  // The mode of the last submission is offered again; _onPriceSubmitted stores it.
  options.initialPriceMode = _priceMode;
  // The callback can be called after the page has gone, so it tests the guarded pointer before
  // using this.
  options.onSubmit = [this, self](qint64 price, qint64 cleaning, QString mode) {
    if (self) (void)_onPriceSubmitted(price, cleaning, std::move(mode));
  };
  // Read before options is moved into the sheet. With a certificate to price, the sheet gets 0.85
  // of the window instead of 0.78.
  const bool cleaning = options.requiresCleaningCertificate;
  auto* sheet = new PriceInputModal(std::move(options), this);
  co_await QuillonBottomSheet::show(
      bidSheetFrame(sheet, window()->height(), cleaning ? 0.85 : 0.78), this,
      bidSheetOptions(isLight, window()->height(), cleaning ? 0.85 : 0.78));
}

// Turns the typed cents into dollars, sends the bid and reports the outcome. A missing auction or
// an auction without a usable id ends it before the request, and bidFinished is then not emitted.
QCoro::Task<void> MovexaMapsPage::_onPriceSubmitted(qint64 priceCents, qint64 cleaningCents,
                                                    QString mode) {
  QPointer self(this);
  _priceMode = mode;
  // A copy, because the member may change during the wait for the reply or when the route is
  // cleared, while the overflow fields are still read after both.
  const std::optional<Json> auction = _selectedAuction;
  if (!auction) co_return;
  const std::optional<qint64> id = movexamap::auctionIdOf(*auction);
  if (!id) co_return;
  // Typed in the display currency; the backend keeps US dollars.
  const AppSettings& settings = AppSettings::instance();
  // The number of display currency units that make one dollar. One rate is used for both amounts,
  // so price and cleaning are converted alike.
  const double rate = settings.convertCurrency(1.0);
  // Zero cents means that no cleaning price was given, which is sent as an absent value and not as
  // a price of 0.
  const std::optional<double> cleaning =
      cleaningCents >= 1 ? std::optional<double>(movexamap::centsToUsd(cleaningCents, rate))
                         : std::nullopt;
  const double amount = movexamap::centsToUsd(priceCents, rate);
  // Left empty when no section is selected or the section has no name.
  std::optional<QString> sectionName;
  if (_selectedSectionIndex && std::size_t(*_selectedSectionIndex) < _vehicleSections.size()) {
    const Json name = _vehicleSections[std::size_t(*_selectedSectionIndex)].value("name", Json());
    if (!name.is_null()) sectionName = bidPageText(name);
  }
  const bool accepted = co_await _submitBid(*id, cleaning, mode, _selectedSectionIndex, sectionName,
                                            amount, _selectedVehicleId);
  if (!self) co_return;
  // The typed amount, as the driver entered it.
  const double shownUsd = rate > 0 ? double(priceCents) / 100.0 / rate : amount;
  if (accepted) {
    // The route is cleared only after an accepted bid; after a refusal it stays, and the driver
    // can try again.
    _onClearRoute();
    const Json overflow = auction->value("overflow_auction_id", Json());
    // Without an overflow auction a short notice is enough; otherwise a sheet tells of the
    // split-off remainder.
    if (overflow.is_null()) {
      TopNotification::success(this, QStringLiteral("Bid of ") + settings.formatCurrency(shownUsd) +
                                         QStringLiteral(" submitted!"));
    } else {
      const Json unit = auction->value("quantity_unit", Json());
      (void)_showSplitBidSuccessSheet(
          settings.isLightMode(this), overflow, auction->value("overflow_order_id", Json()),
          bidPageText(unit), shownUsd,
          movexamap::toDouble(auction->value("overflow_order_qty", Json()), 0));
    }
  } else {
    const QString key = QStringLiteral("Failed to submit bid. Please try again.");
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).tr(key));
  }
  emit bidFinished(accepted);
}

// Builds and sends the bid request and answers only whether it was accepted. A missing or unusable
// stored driver id gives false without any request, which the driver sees as the same failure
// message as a refusal.
QCoro::Task<bool> MovexaMapsPage::_submitBid(qint64 auctionId, std::optional<double> cleaningPrice,
                                             QString priceMode, std::optional<int> sectionIndex,
                                             std::optional<QString> sectionName, double amount,
                                             std::optional<qint64> vehicleId) {
  QPointer self(this);
  PreferenceStore& prefs = PreferenceStore::instance();
  const std::optional<qint64> driverId = movexamap::storedDriverId(prefs.getString(QStringLiteral("user_id")));
  if (!driverId) co_return false;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  movexamap::BidRequest bid;
  bid.driverId = *driverId;
  const std::optional<QString> username = prefs.getString(QStringLiteral("username"));
  // The translated word for driver stands in when no username is stored.
  bid.driverUsername = username ? *username : l10n.tr(QStringLiteral("driver"));
  bid.bidAmount = amount;
  bid.priceMode = priceMode;
  bid.vehicleType = l10n.tr(QStringLiteral("truck"));
  bid.cleaningCertificatePrice = cleaningPrice;
  bid.vehicleId = vehicleId;
  if (sectionIndex) bid.sectionIndex = *sectionIndex;
  bid.sectionName = sectionName;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auctions/") + ApiClient::segment(QString::number(auctionId)) +
                 QStringLiteral("/bid");
  request.body = movexamap::bidRequestBody(bid);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return false;
  // The status alone is not enough: the body must be an object with the boolean true under
  // "success". The text "true" or the number 1 does not count here, although _loadAuctions accepts
  // them.
  const bool accepted = (reply.status == 200 || reply.status == 201) && reply.isObject() &&
                        reply.member("success") == Json(true);
  if (!accepted) {
    consoleLine(QStringLiteral("⚠️ Bid not accepted: ") +
                (reply.answered() ? QString::number(reply.status) : reply.error));
    co_return false;
  }
  (void)_loadAuctions();
  // The reload started above runs on its own, so the caller gets its answer without waiting for
  // the new list.
  co_return true;
}

// Tells the driver that the part of the load beyond this bid is open to others. It only informs:
// the sheet's result is ignored.
QCoro::Task<void> MovexaMapsPage::_showSplitBidSuccessSheet(bool isLight, Json overflowAuctionId,
                                                            Json overflowOrderId, QString unit,
                                                            double amount, double overflowAmount) {
  QPointer self(this);
  const AppSettings& settings = AppSettings::instance();
  // Hands the user's number format to formatQuantity, which thereby needs no access to the
  // settings.
  const movexamap::NumberFormat number = [&settings](int d, double v) {
    return settings.formatNumber(d, v);
  };
  SplitBidInfo info;
  info.amountText = settings.formatCurrency(amount);
  // The order number leads when there is one. Auction 12 with order 34 gives "New split order #34
  // · Auction #12"; without an order the title is "New auction #12".
  info.title = overflowOrderId.is_null()
                   ? QStringLiteral("New auction #") + bidPageText(overflowAuctionId)
                   : QStringLiteral("New split order #") + bidPageText(overflowOrderId) +
                         QString::fromUtf8(" · Auction #") + bidPageText(overflowAuctionId);
  info.detail = movexamap::formatQuantity(overflowAmount, number) + u' ' + unit +
                QString::fromUtf8(" · Available for other drivers");
  info.light = isLight;
  auto* sheet = new SplitBidSheet(info, this);
  co_await QuillonBottomSheet::show(
      bidSheetFrame(sheet, window()->height(), 0.52), this,
      bidSheetOptions(isLight, window()->height(), 0.52));
  (void)self;
}

}  // namespace tellumo::app
