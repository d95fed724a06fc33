/*
 * Builds the card that offers the driver one suggested order: header with price, route, three
 * figures and two buttons. All of it is read from the suggestion once, in the constructor, so
 * another suggestion or theme needs a new card. Pressing a button runs the callback handed in; the
 * card does not hide itself. The free functions at the end choose between card and empty widget,
 * place the card in the window and handle a refusal.
 */
#include "modules/movexa/navigation_modal/last_mile_card.h"
#include "shared/widgets/route_dot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kBlue{0x00, 0x7A, 0xFF};
const QColor kViolet{0xAF, 0x52, 0xDE};
constexpr double kCardRadius = 24;

// A missing key and a value of another type both give 0, so a number sent as text also shows as
// zero.
double cardNumber(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The address takes the spare width and is cut short when it does not fit, which keeps the
// distance pill whole. The name is set on the address text, not on the row.
QWidget* cardRouteRow(const QColor& colour, const QString& label, const QString& address,
                      const QString& distance, bool light, const QString& name) {
  auto* line = ui::row(10);
  line->addWidget(new RouteDot(colour), 0, Qt::AlignVCenter);
  auto* texts = ui::column(1);
  texts->addWidget(new ui::Text(label, 11, 700, colour));
  auto* text = new ui::Text(address, 14, 600, ui::foreground(light));
  text->setObjectName(name);
  text->setElided(true);
  texts->addWidget(text);
  line->addLayout(texts, 1);
  line->addWidget(ui::pill(distance, ui::foreground(light), ui::tint(light, 0.07), 11, 700));
  return ui::box(line);
}

}  // namespace

QWidget* buildInfoChip(QuillonGlyph icon, bool light, const QString& value, const QString& label,
                       std::optional<QColor> color) {
  // The colour applies to the glyph and the value; the label below stays dim in either case.
  const QColor ink = color.value_or(ui::foreground(light));
  // The last figure is the opacity out of 255: 153 is 60 percent white, 77 about 30 percent black.
  const QColor fill = light ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 77);
  auto* chip = new ui::Panel(ui::PanelStyle{fill, 14, std::nullopt, 1, QMargins(8, 10, 8, 10)});
  chip->setObjectName(QStringLiteral("last_mile_info_chip"));
  auto* column = chip->column();
  column->setSpacing(2);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ink, 20}), 0, Qt::AlignHCenter);
  auto* valueText = new ui::Text(value, 15, 700, ink);
  valueText->setObjectName(QStringLiteral("last_mile_chip_value"));
  valueText->setAlignment(Qt::AlignHCenter);
  valueText->setElided(true);
  column->addWidget(valueText);
  auto* labelText = new ui::Text(label, 11, 500, ui::tint(light, 0.5));
  labelText->setAlignment(Qt::AlignHCenter);
  labelText->setElided(true);
  column->addWidget(labelText);
  return chip;
}

LastMileOrderCard::LastMileOrderCard(const Json& suggestion, bool light,
                                     const AppSettings& settings, LastMileCardCallbacks callbacks,
                                     QWidget* parent)
    : QWidget(parent), _light(light) {
  setObjectName(QStringLiteral("last_mile_card"));
  // Keeps Qt from filling the widget's ground, so the corners outside the rounded shape and the
  // translucent fill show what lies below.
  setAttribute(Qt::WA_TranslucentBackground);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const double pickupMetres = cardNumber(suggestion, "distanceToPickup");
  const double tripMetres = cardNumber(suggestion, "pickupToDelivery");
  const auto detourIt = suggestion.find("detourPercentage");
  // A missing detour becomes NaN and not 0, because 0 is a real value: no detour at all.
  // detourText and detourColor both receive the NaN and have to cope with it.
  const double detour = detourIt != suggestion.end() && detourIt->is_number()
                            ? detourIt->get<double>()
                            : std::nan("");
  // The record holds metres and the formatter is given kilometres: 1500 is passed as 1.5. Both
  // strings are used twice, in the route rows and in the chips, so the two places agree.
  const QString toPickup = settings.formatDistance(pickupMetres / 1000.0);
  const QString trip = settings.formatDistance(tripMetres / 1000.0);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);

  // Header.
  auto* header = ui::row(12);
  ui::GlyphStyle tile{QuillonGlyph::Sparkle, Qt::white, 22, std::nullopt, 44, 14};
  tile.gradient = std::make_pair(kBlue, kViolet);
  header->addWidget(new ui::Glyph(tile));
  auto* titles = ui::column(2);
  titles->addWidget(
      new ui::Text(l10n.tr(QStringLiteral("aiSuggestion")), 17, 800, ui::foreground(light)));
  const QString orderId =
      json::textOr(json::first(suggestion, {"order_id"}), l10n.tr(QStringLiteral("naValue")));
  auto* number = new ui::Text(l10n.tr(QStringLiteral("orderNumber")) + orderId, 13, 500,
                              ui::tint(light, 0.55));
  number->setObjectName(QStringLiteral("last_mile_order_number"));
  titles->addWidget(number);
  header->addLayout(titles, 1);
  auto* price = ui::pill(settings.formatCurrency(cardNumber(suggestion, "total_price")), Qt::white,
                         lastmile::kGreen, 14, 800);
  price->setObjectName(QStringLiteral("last_mile_price"));
  header->addWidget(price, 0, Qt::AlignVCenter);
  column->addLayout(header);

  // Route.
  QString pickup = lastmile::cardPickupAddress(suggestion);
  // A suggestion without an address still gets a readable row, with a general label in its place.
  if (pickup.isEmpty()) pickup = l10n.tr(QStringLiteral("pickupAddress"));
  QString delivery = lastmile::cardDeliveryAddress(suggestion);
  if (delivery.isEmpty()) delivery = l10n.tr(QStringLiteral("deliveryAddress"));
  auto* route = new QWidget();
  auto* routeColumn = ui::column(4);
  route->setLayout(routeColumn);
  routeColumn->addWidget(cardRouteRow(lastmile::kGreen, l10n.tr(QStringLiteral("pickup")), pickup,
                                      toPickup, light, QStringLiteral("last_mile_pickup")));
  auto* connector = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.2), 1, std::nullopt, 1, {}});
  connector->setFixedSize(2, 12);
  auto* connectorRow = ui::row(0);
  // With 5 pixels before it, the line of width 2 has its middle at x = 6, under the dots at the
  // left of the rows. A change in the size of the dots needs a change here.
  connectorRow->addSpacing(5);
  connectorRow->addWidget(connector);
  connectorRow->addStretch(1);
  routeColumn->addLayout(connectorRow);
  routeColumn->addWidget(cardRouteRow(lastmile::kRed, l10n.tr(QStringLiteral("delivery")), delivery,
                                      trip, light, QStringLiteral("last_mile_delivery")));
  QuillonCardOptions cardOptions;
  cardOptions.padding = QMargins(14, 12, 14, 12);
  cardOptions.color = light ? QColor(255, 255, 255, 170) : QColor(255, 255, 255, 18);
  cardOptions.borderRadius = 16;
  column->addWidget(new QuillonCard(route, cardOptions));

  // Figures.
  auto* chips = ui::row(8);
  chips->addWidget(
      buildInfoChip(QuillonGlyph::Pin, light, toPickup, l10n.tr(QStringLiteral("toPickup"))), 1);
  chips->addWidget(
      buildInfoChip(QuillonGlyph::Box, light, trip, l10n.tr(QStringLiteral("pickupToDelivery"))),
      1);
  auto* detourChip =
      buildInfoChip(QuillonGlyph::Map, light, lastmile::detourText(detour),
                    l10n.tr(QStringLiteral("detour")), lastmile::detourColor(detour));
  // Replaces the name that buildInfoChip gave, so a search for last_mile_info_chip finds just the
  // other two chips.
  detourChip->setObjectName(QStringLiteral("last_mile_detour_chip"));
  chips->addWidget(detourChip, 1);
  column->addLayout(chips);

  // Buttons.
  auto* buttons = ui::row(10);
  QuillonButtonOptions skip;
  skip.label = l10n.tr(QStringLiteral("skip"));
  skip.isSecondary = true;
  skip.height = 48;
  // The callback is copied into the button's options, so the button does not depend on the
  // constructor's argument after this.
  skip.onPressed = callbacks.onSkip;
  auto* skipButton = new QuillonButton(std::move(skip));
  skipButton->setObjectName(QStringLiteral("last_mile_skip"));
  buttons->addWidget(skipButton, 1);
  QuillonButtonOptions bid;
  bid.label = l10n.tr(QStringLiteral("placeBid"));
  bid.leadingIcon = QuillonIcon{QuillonGlyph::Gavel};
  bid.height = 48;
  bid.onPressed = callbacks.onPlaceBid;
  auto* bidButton = new QuillonButton(std::move(bid));
  bidButton->setObjectName(QStringLiteral("last_mile_place_bid"));
  // With a stretch of 2 against 1, the bid button gets about two thirds of the width and stands
  // out as the main choice.
  buttons->addWidget(bidButton, 2);
  column->addLayout(buttons);
}

void LastMileOrderCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen of width 1 paints half a pixel outside its path; the inset keeps the border from being
  // cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(box, kCardRadius, kCardRadius);
  // A translucent fill stands in for the blurred backdrop: the map stays faintly visible.
  const QColor fill = _light ? QColor(255, 255, 255, 214) : QColor(28, 28, 30, 204);
  p.fillPath(path, fill);
  p.setPen(QPen(_light ? QColor(255, 255, 255, 140) : QColor(255, 255, 255, 28), 1));
  p.drawPath(path);
}

// Without a suggestion the result is an empty widget and not null, so the caller can place it
// without a test. Neither result has a parent yet.
QWidget* buildLastMileOrderCard(const std::optional<Json>& suggestion, bool light,
                                const AppSettings& settings, LastMileCardCallbacks callbacks) {
  if (!suggestion) return new QWidget();
  return new LastMileOrderCard(*suggestion, light, settings, std::move(callbacks));
}

// Leaves 20 pixels at each side and starts 35 percent down: a window of 400 x 800 gives x = 20, y
// = 280 and a width of 360. The height is taken as given and not fitted to the window.
QRect lastMileCardGeometry(const QSize& window, int cardHeight) {
  return {20, static_cast<int>(std::lround(window.height() * 0.35)), window.width() - 40,
          cardHeight};
}

// Hides the card before the haptic tap, and skips an empty callback, which would throw if called.
// The tap is given in both cases.
void declineLastMileOrder(const std::function<void()>& hideSuggestion) {
  if (hideSuggestion) hideSuggestion();
  QuillonHaptics::lightImpact();
}

}  // namespace tellumo::app

#include "moc_last_mile_card.cpp"
