// The Orders tab's cards: accepted orders, requests, and the error and empty views.
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/geo_distance.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The colours are written as 0xAARRGGBB with a leading FF for full opacity, so they have to go
// through QColor::fromRgba, which reads the alpha byte. A new colour written without the FF would
// come out fully transparent.
constexpr QRgb kCardsGreen = 0xFF34C759;
constexpr QRgb kCardsBlue = 0xFF007AFF;
constexpr QRgb kCardsOrange = 0xFFFF9800;

// The opacity is a fraction from 0 to 1, not a byte. The order card asks for 0.06 to tint its
// whole surface, and the request card asks for 0.12 for the tile behind its mail symbol.
QColor cardsAlpha(QRgb rgb, double alpha) {
  return driverui::withAlpha(QColor::fromRgba(rgb), alpha);
}

// Builds one half of the order card's route row. The name is elided to one line while the address
// wraps, so a long address makes the column taller. The closing stretch takes up the spare height,
// which keeps the texts of the shorter column level with the top of its neighbour.
QWidget* cardsAddressColumn(QuillonGlyph glyph, const QColor& glyphColor, const QString& label,
                            const QString& name, const QString& address, bool light) {
  const QColor fg = driverui::foreground(light);
  auto* column = driverui::column(4);
  auto* head = driverui::row(6);
  head->addWidget(new driverui::Glyph({.glyph = glyph, .color = glyphColor, .size = 16}));
  head->addWidget(new driverui::Text(label, 12, 600, driverui::tint(light, 0.6)), 1);
  column->addLayout(head);
  auto* nameText = new driverui::Text(name, 14, 700, fg);
  nameText->setElided(true);
  column->addWidget(nameText);
  auto* addressText = new driverui::Text(address, 12, 400, driverui::tint(light, 0.7));
  addressText->setWordWrap(true);
  column->addWidget(addressText);
  column->addStretch(1);
  return driverui::box(column);
}

}  // namespace

// The card is a snapshot: texts, colours and the choice of button are worked out once from the
// record, the selection and the navigation state, and nothing here listens for later changes.
// Whoever changes one of these has to have the card built again. The handle must point at a
// record, as it is dereferenced without a test. The tab position and filter have no influence on
// the result.
QWidget* MovexaOrdersPage::buildOrderCard(const OrderRecord& order, int /*position*/,
                                          const QString& /*filter*/) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  const QColor fg = driverui::foreground(light);
  const Json& record = *order;
  // The id is kept as the JSON value the backend sent, not as text, because the selection set
  // compares by type as well as value. Turning 18 into "18" here would make the lookup further
  // down miss a selected order.
  const Json id = orderboard::orderId(record);
  const QString status = orderboard::statusOf(record);
  const bool delivered = status == QStringLiteral("delivered");
  const bool pickedUp = status == QStringLiteral("picked_up");
  const bool issue = orderboard::hasIssue(record);
  // This is a substring test, unlike the exact comparisons for delivered and picked up. A status
  // such as "driver_accepted" would therefore also open the certificate section. The status is
  // already lower-cased, so the literals here must be lower case too.
  const bool certificateStage = status.contains("accepted") || status.contains("ready");
  const bool navigable = orderboard::isOpenStatus(status);

  QColor fill = light ? Qt::white : Qt::black;
  // The order of the tests is the priority: a problem outranks the delivery state. A delivered
  // order with an issue gets the red tint, though it still carries the delivered pill below.
  if (issue) {
    fill = cardsAlpha(0xFFFF3B30, 0.06);
  } else if (delivered) {
    fill = cardsAlpha(0xFF4CAF50, 0.06);
  } else if (pickedUp) {
    fill = cardsAlpha(kCardsOrange, 0.06);
  }

  auto* body = driverui::column(10);
  auto* header = driverui::row(8);
  // A null id has an empty text form, so without this test the pill would show the bare prefix
  // with nothing after it.
  const QString number = l10n.tr(QStringLiteral("orderNumber")) +
                         (id.is_null() ? l10n.tr(QStringLiteral("N/A")) : orderboard::idText(id));
  QWidget* numberPill =
      driverui::pill(number, fg, driverui::tint(light, light ? 0.08 : 0.15), 13, 700);
  numberPill->setObjectName(QStringLiteral("order_number"));
  header->addWidget(numberPill);
  header->addStretch(1);
  // The handlers hold the page through a QPointer, which turns null when the page is destroyed. A
  // press that arrives after that does nothing instead of reaching a dead page. The order handle
  // is copied into the lambda, so it doesn't depend on this call's argument.
  QPointer self(this);
  auto* details = QuillonButton::icon({.glyph = QuillonGlyph::Info},
                                      [self, order] {
                                        QuillonHaptics::lightImpact();
                                        if (self) (void)self->_openOrderDetailsModal(order);
                                      },
                                      {.isSecondary = true, .size = 34});
  details->setObjectName(QStringLiteral("order_details_button"));
  header->addWidget(details);
  // The amount is shown without its sign only when it is positive: a deduction keeps its minus.
  const double amount = orderboard::earnings(record);
  // The value is negated before formatting so that the sign comes from the prefix alone: -12.5
  // becomes "- " followed by the formatted 12.5, not a doubled minus. Zero falls into the second
  // case and reads "+ ".
  const QString earned = amount < 0 ? QStringLiteral("- ") + settings.formatCurrency(-amount)
                                    : QStringLiteral("+ ") + settings.formatCurrency(amount);
  auto* earnings = new driverui::Text(earned, 16, 700, QColor::fromRgba(kCardsGreen));
  earnings->setObjectName(QStringLiteral("order_earnings"));
  header->addWidget(earnings);
  body->addLayout(header);

  const QString business = orderboard::businessName(record, l10n);
  auto* businessLine = new driverui::Text(business, 13, 500, driverui::tint(light, 0.6));
  businessLine->setElided(true);
  body->addWidget(businessLine);

  if (delivered) {
    body->addWidget(
        driverui::pill(l10n.tr(QStringLiteral("deliveredLabel")).toUpper(), Qt::white,
                       QColor::fromRgba(kCardsGreen), 12, 700, QuillonGlyph::CheckCircleFilled),
        0, Qt::AlignLeft);
  }
  const Json* incoterm = json::first(record, {"incoterm"});
  const Json* payer = json::first(record, {"delivery_payment_by"});
  // One of the two fields is enough for the pill, and the other is filled in. A record with just
  // delivery_payment_by "seller" gives the EXW text, the dot and "Seller pays" in orange. A record
  // with just an incoterm gives that term and "Buyer pays" in blue. With neither field there is no
  // pill.
  if (incoterm || payer) {
    // The buyer is the default payer: a missing field, a value that can't be read as text and a
    // text other than exactly "seller" all end there.
    const bool sellerPays = payer && json::text(*payer) == QStringLiteral("seller");
    const QString terms =
        (incoterm ? json::text(*incoterm).value_or(QString()) : l10n.tr(QStringLiteral("EXW"))) +
        QStringLiteral(" · ") +
        (sellerPays ? QStringLiteral("Seller pays") : QStringLiteral("Buyer pays"));
    QWidget* termsPill =
        driverui::pill(terms, Qt::white, QColor::fromRgba(sellerPays ? kCardsOrange : kCardsBlue),
                       12, 600, sellerPays ? QuillonGlyph::Buildings : QuillonGlyph::Person);
    termsPill->setObjectName(QStringLiteral("order_terms"));
    body->addWidget(termsPill, 0, Qt::AlignLeft);
  }

  // Both columns have stretch 1, so they share the width left beside the rule evenly, however long
  // either address is.
  auto* route = driverui::row(12);
  route->addWidget(cardsAddressColumn(QuillonGlyph::Bag, QColor::fromRgba(kCardsOrange),
                                      l10n.tr(QStringLiteral("pickup")), business,
                                      orderboard::pickupAddress(record, l10n), light),
                   1);
  route->addWidget(driverui::verticalRule(driverui::tint(light, 0.12), 56));
  // The "@" is added only in front of a real name. An absent or empty username falls back to the
  // customer label, so a lone "@" can't appear.
  const QString username = json::firstText(record, {"username"}).value_or(QString());
  route->addWidget(
      cardsAddressColumn(
          QuillonGlyph::Pin, QColor::fromRgba(kCardsBlue), l10n.tr(QStringLiteral("delivery")),
          username.isEmpty() ? l10n.tr(QStringLiteral("customer")) : QStringLiteral("@") + username,
          orderboard::deliveryAddressText(record, l10n), light),
      1);
  body->addLayout(route);

  // The code is put on the card only while the status is exactly picked_up, so it is absent both
  // before pickup and after delivery.
  if (pickedUp) {
    auto* codeRow = driverui::row(12);
    codeRow->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Shield,
                                            .color = light ? Qt::white : Qt::black,
                                            .size = 20,
                                            .tile = fg,
                                            .tileSize = 40,
                                            .tileRadius = 20}));
    auto* codeTexts = driverui::column(2);
    codeTexts->addWidget(new driverui::Text(l10n.tr(QStringLiteral("securityCode")), 12, 500,
                                            driverui::tint(light, 0.6)));
    auto* code = new driverui::Text(_getSecurityCode(order), 24, 800, fg);
    code->setObjectName(QStringLiteral("order_security_code"));
    // This is a copy of the label's font. The spacing of 4 extra pixels between characters reaches
    // the label through setFont below, not by changing the copy.
    QFont font = code->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code->setFont(font);
    codeTexts->addWidget(code);
    codeRow->addLayout(codeTexts, 1);
    codeRow->addWidget(new driverui::Glyph(
        {.glyph = QuillonGlyph::Document, .color = driverui::tint(light, 0.5), .size = 18}));
    body->addWidget(new QuillonCard(
        driverui::box(codeRow), {.color = light ? QColor(Qt::transparent) : QColor(Qt::black)}));
  }
  body->addWidget(new QuillonDivider);

  if (!delivered) {
    // The false asks for the card form of the section, whose upload button starts the flow
    // directly because there is no sheet to close first. This test is separate from the navigation
    // test below, so a card may have either part, both or neither.
    if (certificateStage) body->addWidget(buildCleaningCertificateSection(order, false));
    if (navigable) {
      // The mode is part of the test so that ids left in the set can't mark a card as selected
      // once selection mode is off.
      const bool selected = _isMultiSelectMode && _selectedOrderIds.contains(id);
      QuillonButtonOptions button;
      button.height = 48;
      button.width = std::numeric_limits<double>::infinity();
      // Selection mode is tested before the active route. While orders are being picked, an order
      // already on the route shows the select button like the others, and a press toggles it
      // instead of being swallowed by the empty handler of the route case.
      if (_isMultiSelectMode) {
        if (selected) {
          button.label = l10n.tr(QStringLiteral("selectedLabel"));
          button.leadingIcon = {.glyph = QuillonGlyph::CheckCircleFilled, .color = Qt::white};
          button.backgroundColor = QColor(Qt::black);
          button.foregroundColor = QColor(Qt::white);
        } else {
          button.label = l10n.tr(QStringLiteral("select"));
          button.leadingIcon = {.glyph = QuillonGlyph::RectPlain, .color = Qt::white};
          button.backgroundColor = light ? QColor(0xFFF6F6F6) : QColor(Qt::black);
          button.foregroundColor = light ? QColor(Qt::black) : QColor(Qt::white);
        }
        // Selection works on ids, so this handler carries the id, whereas the navigate handler
        // below needs the whole record.
        button.onPressed = [self, id] {
          if (self) self->_toggleSelection(id);
        };
      } else if (_isOrderActiveInNavigation(record)) {
        button.label = l10n.tr(QStringLiteral("routeActive"));
        button.leadingIcon = {.glyph = QuillonGlyph::CheckCircleFilled, .color = Qt::white};
        button.backgroundColor = QColor::fromRgba(kCardsGreen);
        button.foregroundColor = QColor(Qt::white);
        // The green button is just an indicator: the order is already in the navigation, so a
        // press must not open the navigation sheet a second time.
        button.onPressed = [] {};
      } else {
        button.label = l10n.tr(QStringLiteral("navigate"));
        button.leadingIcon = {.glyph = QuillonGlyph::NavigationArrow, .color = Qt::white};
        button.backgroundColor = QColor(Qt::black);
        button.foregroundColor = QColor(Qt::white);
        button.onPressed = [self, order] {
          if (self) self->_openNavigationModal(order);
        };
      }
      auto* navigate = new QuillonButton(button);
      navigate->setObjectName(QStringLiteral("order_navigation_button"));
      body->addWidget(navigate);
    }
  }
  auto* card = new QuillonCard(driverui::box(body), {.color = fill, .borderRadius = 20});
  // The property holds the id's text form, for finding a card among the widgets. It loses the
  // type, so 18 and "18" look alike here, and a null id is stored as empty text. Code that must
  // tell them apart has to use the record's id.
  card->setProperty("orderId", orderboard::idText(id));
  return card;
}

// Builds the card of one pending request from its row and the driver's last position, both read
// once. Parts whose data is missing are left out: no pickup text means no address line, and no
// coordinates mean no distance chips. The header, goods line and two buttons are there for every
// row. As with the order card, the handle must point at a row.
QWidget* MovexaOrdersPage::buildRequestCard(const OrderRecord& rowRecord) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  const QColor fg = driverui::foreground(light);
  const Json& row = *rowRecord;
  auto* body = driverui::column(10);
  auto* header = driverui::row(12);
  header->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Mail,
                                         .color = QColor::fromRgba(kCardsBlue),
                                         .size = 20,
                                         .tile = cardsAlpha(kCardsBlue, 0.12),
                                         .tileSize = 40,
                                         .tileRadius = 12}));
  auto* titles = driverui::column(2);
  auto* title = new driverui::Text(
      QStringLiteral("#") + orderboard::idText(orderboard::orderId(row)), 16, 700, fg);
  title->setObjectName(QStringLiteral("request_title"));
  titles->addWidget(title);
  auto* seller =
      new driverui::Text(orderboard::requestSeller(row, l10n), 13, 500, driverui::tint(light, 0.6));
  seller->setObjectName(QStringLiteral("request_seller"));
  seller->setElided(true);
  titles->addWidget(seller);
  header->addLayout(titles, 1);
  const Json* amountValue = json::first(row, {"amount"});
  // A missing amount and one that isn't a number both count as 0, so the card shows a formatted
  // zero instead of an empty place. There is no sign prefix here, unlike on the order card.
  const double amount = amountValue ? json::number(*amountValue).value_or(0) : 0;
  auto* amountText =
      new driverui::Text(settings.formatCurrency(amount), 17, 700, QColor::fromRgba(kCardsGreen));
  amountText->setObjectName(QStringLiteral("request_amount"));
  header->addWidget(amountText);
  body->addLayout(header);

  // Collecting the parts first keeps the separator right when one is missing: a street of blanks
  // with the city "Bremen" gives "Bremen", not ", Bremen". Trimming serves the test only, and the
  // part itself is added as it was read.
  QStringList place;
  for (const char* key : {"pickup_street", "pickup_city"}) {
    const QString part = json::firstText(row, {key}).value_or(QString());
    if (!part.trimmed().isEmpty()) place << part;
  }
  if (!place.isEmpty()) {
    auto* line = driverui::row(6);
    line->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Pin, .color = fg, .size = 16}));
    auto* text = new driverui::Text(place.join(QStringLiteral(", ")), 13, 500, fg);
    text->setElided(true);
    line->addWidget(text, 1);
    body->addLayout(line);
  }
  auto* goods = driverui::row(6);
  goods->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Box, .color = fg, .size = 16}));
  auto* summary = new driverui::Text(orderboard::requestProductSummary(row, l10n), 13, 400,
                                     driverui::tint(light, 0.75));
  summary->setObjectName(QStringLiteral("request_goods"));
  summary->setWordWrap(true);
  // The cap stops a long list of goods from stretching the card. Text that wraps beyond 40 pixels
  // isn't visible.
  summary->setMaximumHeight(40);
  goods->addWidget(summary, 1);
  body->addLayout(goods);

  // The pair is latitude first, then longitude, the order in which it goes into the distance calls
  // below. Swapping the two would still compile and give wrong distances.
  const std::optional<std::pair<double, double>> pickup = orderboard::pickupPosition(row);
  const std::optional<double> dLat = orderboard::extractDeliveryLat(row);
  const std::optional<double> dLng = orderboard::extractDeliveryLng(row);
  QStringList distances;
  // The distance helper returns metres while formatDistance is given kilometres, so 2500 metres go
  // in as 2.5.
  const auto label = [&settings](double metres) {
    return settings.formatDistance(metres / 1000.0);
  };
  // The two distances are independent. Without a driver position the first is dropped, but the leg
  // from pickup to delivery can still be shown. Without a pickup position neither can be.
  if (pickup && _driverPosition) {
    distances << QStringLiteral("You → Pickup: ") +
                     label(geo::haversineMetres(_driverPosition->first, _driverPosition->second,
                                                pickup->first, pickup->second,
                                                geo::kPositionServiceRadiusMetres));
  }
  // Latitude and longitude of the delivery are read separately, so both have to be present. The
  // same earth radius is used as for the first leg, which keeps the two figures comparable.
  if (pickup && dLat && dLng) {
    distances << QStringLiteral("Pickup → Delivery: ") +
                     label(geo::haversineMetres(pickup->first, pickup->second, *dLat, *dLng,
                                                geo::kPositionServiceRadiusMetres));
  }
  if (!distances.isEmpty()) {
    auto* line = driverui::row(8);
    for (const QString& text : distances) {
      QWidget* chip = driverui::pill(text, fg, driverui::tint(light, 0.06), 12, 500);
      chip->setObjectName(QStringLiteral("request_distance"));
      line->addWidget(chip);
    }
    line->addStretch(1);
    body->addLayout(line);
  }
  auto* buttons = driverui::row(12);
  QPointer self(this);
  // Accept and reject both get the row handle by copy and the page through the guard, and both
  // discard what the page method returns, so the card itself gets no word of the outcome.
  auto* accept = new QuillonButton({.label = l10n.tr(QStringLiteral("accept")),
                                    .onPressed =
                                        [self, rowRecord] {
                                          if (self) (void)self->_acceptRequestOrder(rowRecord);
                                        },
                                    .height = 48});
  accept->setObjectName(QStringLiteral("request_accept"));
  auto* reject = new QuillonButton({.label = l10n.tr(QStringLiteral("Reject")),
                                    .onPressed =
                                        [self, rowRecord] {
                                          if (self) (void)self->_rejectRequestOrder(rowRecord);
                                        },
                                    .isSecondary = true,
                                    .height = 48});
  reject->setObjectName(QStringLiteral("request_reject"));
  buttons->addWidget(accept, 1);
  buttons->addWidget(reject, 1);
  body->addLayout(buttons);
  auto* card = new QuillonCard(
      driverui::box(body),
      {.color = light ? QColor(Qt::white) : QColor(0xFF111111), .borderRadius = 20});
  card->setObjectName(QStringLiteral("request_card"));
  return card;
}

// Shows the page's stored error with a way to try again. The stretches above and below centre the
// block vertically. The text is read once, so a later error needs a new view.
QWidget* MovexaOrdersPage::buildErrorState() {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = driverui::column(12);
  column->addStretch(1);
  column->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::CloseCircleFilled,
                                         .color = QColor(0xFFFF3B30),
                                         .size = 36,
                                         .tile = QColor(0xFFFFEBEE),
                                         .tileSize = 72,
                                         .tileRadius = 20}),
                    0, Qt::AlignHCenter);
  auto* title = new driverui::Text(l10n.tr(QStringLiteral("errorLoadingOrders")), 20, 700,
                                   driverui::foreground(light));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  // With no stored message the line is empty and the title stands alone. Otherwise a leading
  // "Exception: " is cut, so "Exception: timeout" reads "timeout".
  auto* message = new driverui::Text(orderboard::errorViewText(_errorMessage.value_or(QString())),
                                     14, 500, QColor(0xFFFF3B30));
  message->setObjectName(QStringLiteral("orders_error_message"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  QPointer self(this);
  auto* retry = new QuillonButton({.label = l10n.tr(QStringLiteral("retry")),
                                   .onPressed =
                                       [self] {
                                         // Retry reloads the accepted orders and changes nothing
                                         // in this view itself. The page has to replace it when
                                         // the load ends.
                                         if (self) (void)self->_loadAcceptedOrders();
                                       },
                                   .width = 200.0});
  retry->setObjectName(QStringLiteral("orders_retry"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  QWidget* box = driverui::box(column);
  box->setObjectName(QStringLiteral("orders_error_state"));
  box->setContentsMargins(24, 0, 24, 0);
  return box;
}

// The history texts are set first and overwritten for the three filters known here, so "all" or an
// unknown filter still gets a complete view. A new filter needs its own branch only if it should
// have its own words. The comparison is exact, including case.
QWidget* MovexaOrdersPage::buildEmptyState(const QString& filter) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QuillonGlyph glyph = QuillonGlyph::History;
  QString title = l10n.tr(QStringLiteral("noOrdersFound"));
  QString hint = QStringLiteral("Start accepting orders to build your history");
  if (filter == QStringLiteral("open")) {
    glyph = QuillonGlyph::CubeBox;
    title = l10n.tr(QStringLiteral("noOpenOrders"));
    hint = QStringLiteral("Accept orders from the map to see them here");
  } else if (filter == QStringLiteral("requests")) {
    glyph = QuillonGlyph::Mail;
    title = QStringLiteral("No Requests");
    hint = QStringLiteral("New order requests will appear here");
  } else if (filter == QStringLiteral("delivered")) {
    glyph = QuillonGlyph::CheckCircle;
    title = l10n.tr(QStringLiteral("noDeliveredOrders"));
    hint = QStringLiteral("Complete some deliveries to see them here");
  }
  auto* column = driverui::column(10);
  // A fixed gap on top and a stretch at the end place the block near the top of the list area,
  // where the error view is centred.
  column->addSpacing(80);
  column->addWidget(new driverui::Glyph({.glyph = glyph,
                                         .color = driverui::tint(light, 0.45),
                                         .size = 40,
                                         .tile = driverui::tint(light, 0.05),
                                         .tileSize = 80,
                                         .tileRadius = 24}),
                    0, Qt::AlignHCenter);
  auto* titleText = new driverui::Text(title, 18, 700, driverui::foreground(light));
  titleText->setObjectName(QStringLiteral("orders_empty_title"));
  titleText->setAlignment(Qt::AlignCenter);
  column->addWidget(titleText);
  auto* hintText = new driverui::Text(hint, 14, 400, QColor(0xFF8E8E93));
  hintText->setAlignment(Qt::AlignCenter);
  hintText->setWordWrap(true);
  column->addWidget(hintText);
  column->addStretch(1);
  return driverui::box(column);
}

}  // namespace tellumo::app
