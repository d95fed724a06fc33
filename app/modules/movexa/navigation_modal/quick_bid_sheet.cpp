/*
 * Builds the bid sheet and its keypad, and runs the flow from opening to submission. A tap goes
 * through BidNumpad::press to the key rules, and the callback carries the new amount to
 * QuickBidSheet::setCents, which refreshes the amount text and the submit button. The numpad and
 * the sheet each hold the cents, kept in step only by that callback. Submitting merely closes the
 * sheet with the amount; showBidBottomSheet, waiting for the close, then starts the actual
 * submission.
 */
#include "modules/movexa/navigation_modal/quick_bid_sheet.h"
#include "shared/widgets/route_dot.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "modules/movexa/navigation_modal/quick_bid_submit.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

constexpr int kKeyHeight = 52;
constexpr double kKeyRadius = 16;
constexpr int kKeyGap = 4;

// The delete-left mark: a key-top outline pointing left with a cross inside.
class DeleteLeftMark final : public QWidget {
 public:
  explicit DeleteLeftMark(QColor colour) : _colour(std::move(colour)) { setFixedSize(28, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The tip at (2, 11) lies halfway down the 22 pixel height, and the outline keeps clear of the
    // edges so that the 2 pixel pen is not clipped.
    const QPointF shape[] = {{9, 3}, {25, 3}, {25, 19}, {9, 19}, {2, 11}};
    p.drawPolygon(shape, 5);
    p.drawLine(QPointF(13, 7.5), QPointF(20, 14.5));
    p.drawLine(QPointF(20, 7.5), QPointF(13, 14.5));
  }

 private:
  QColor _colour;
};

QWidget* sheetAddressRow(const QColor& colour, const QString& address, const QString& distance,
                         bool light, const QString& name) {
  auto* line = ui::row(10);
  line->addWidget(new RouteDot(colour), 0, Qt::AlignVCenter);
  auto* text = new ui::Text(address, 14, 600, ui::foreground(light));
  text->setObjectName(name);
  // The address takes all the spare width and is elided, so a long one shortens instead of pushing
  // the distance out of the row.
  text->setElided(true);
  line->addWidget(text, 1);
  line->addWidget(new ui::Text(distance, 13, 600, ui::tint(light, 0.55)));
  return ui::box(line);
}

// A missing or non-numeric field reads as 0, so the sheet still opens and shows a zero price or
// distance.
double sheetNumber(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

QWidget* buildKey(const QString& label, bool light, std::function<void()> onTap, bool isWide) {
  // The label alone selects the drawn mark and the fainter tile, so this literal must stay equal
  // to what keyLabel returns for Backspace.
  const bool erase = label == QStringLiteral("⌫");
  auto* tile = new ui::Panel(
      ui::PanelStyle{ui::tint(light, erase ? 0.04 : 0.08), kKeyRadius, std::nullopt, 1, {}});
  tile->setFixedHeight(kKeyHeight);
  if (erase) {
    tile->column()->addWidget(new DeleteLeftMark(ui::foreground(light)), 0, Qt::AlignCenter);
  } else {
    auto* text = new ui::Text(label, 22, 600, ui::foreground(light));
    text->setAlignment(Qt::AlignCenter);
    tile->column()->addWidget(text);
  }
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* key = new QuillonTap(tile, std::move(options));
  // Kept as a property because the caller gets a plain QWidget; BidNumpad reads it back to choose
  // the column span.
  key->setProperty("isWide", isWide);
  key->setCursor(Qt::PointingHandCursor);
  return key;
}

// The starting amount is stored without calling `onChanged`, so the owner has to display it
// itself.
BidNumpad::BidNumpad(qint64 cents, bool light, std::function<void(qint64)> onChanged,
                     QWidget* parent)
    : QWidget(parent), _cents(cents), _onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("quick_bid_numpad"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  // kKeyGap counts for one side of a key, so neighbouring keys stand 8 pixels apart.
  grid->setSpacing(kKeyGap * 2);
  for (int i = 0; i < 12; ++i) {
    const quickbid::Key key = quickbid::kKeypad[i];
    QWidget* tile = buildKey(quickbid::keyLabel(key), light, [this, key] { press(key); });
    tile->setObjectName(QStringLiteral("quick_bid_key_") + quickbid::keyLabel(key));
    const int span = tile->property("isWide").toBool() ? 2 : 1;
    // The index gives the cell: 9 ("00") lands in row 3, column 0, and 11 (delete) in row 3,
    // column 2. Reordering kKeypad therefore moves the keys on screen.
    grid->addWidget(tile, i / 3, i % 3, 1, span);
  }
  // Equal stretch keeps the three columns the same width whatever their labels need.
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

// The amount is stored before the callback runs, so cents() is already current inside it. The
// callback also runs when the key changed nothing, such as delete at 0.
void BidNumpad::press(quickbid::Key key) {
  _cents = quickbid::applyKey(_cents, key);
  if (_onChanged) _onChanged(_cents);
}

QuickBidSnapshot QuickBidSnapshot::of(const Json& suggestion, bool light) {
  QuickBidSnapshot snapshot;
  snapshot.suggestion = suggestion;
  snapshot.orderValue = sheetNumber(suggestion, "total_price");
  snapshot.pickupMetres = sheetNumber(suggestion, "distanceToPickup");
  snapshot.tripMetres = sheetNumber(suggestion, "pickupToDelivery");
  // Left empty when nothing can be shown; the sheet then puts a localized label in its place.
  snapshot.pickupAddress = quickbid::sheetPickupAddress(suggestion);
  snapshot.deliveryAddress = quickbid::sheetDeliveryAddress(suggestion);
  snapshot.light = light;
  return snapshot;
}

// `settings` is kept by reference and used again at each amount change, so it must outlive the
// sheet; showBidBottomSheet passes the shared instance. The light flag is fixed here for the
// sheet's lifetime.
QuickBidSheet::QuickBidSheet(QuickBidSnapshot snapshot, const AppSettings& settings,
                             QWidget* parent)
    : QWidget(parent), _settings(settings), _light(snapshot.light) {
  setObjectName(QStringLiteral("quick_bid_sheet"));
  const bool light = _light;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 0, 20, 16);
  column->setSpacing(14);
  column->addWidget(new DragHandle());

  auto* title = ui::row(10);
  title->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::DollarCircle, lastmile::kGreen, 26}));
  title->addWidget(new ui::Text(l10n.tr(QStringLiteral("placeBid")) + QLatin1Char('?'), 22, 700,
                                ui::foreground(light)),
                   1);
  column->addLayout(title);

  auto* route = new QWidget();
  auto* routeColumn = ui::column(4);
  route->setLayout(routeColumn);
  // formatDistance is given kilometres, so the snapshot's metres are divided first: 1500 becomes
  // 1.5. This row shows the way to the pickup, the one below the connector the trip from pickup to
  // delivery.
  routeColumn->addWidget(sheetAddressRow(lastmile::kGreen,
                                         snapshot.pickupAddress.isEmpty()
                                             ? l10n.tr(QStringLiteral("pickupAddress"))
                                             : snapshot.pickupAddress,
                                         settings.formatDistance(snapshot.pickupMetres / 1000.0),
                                         light, QStringLiteral("quick_bid_pickup")));
  auto* connector = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.2), 1, std::nullopt, 1, {}});
  connector->setFixedSize(2, 12);
  auto* connectorRow = ui::row(0);
  connectorRow->addSpacing(5);
  connectorRow->addWidget(connector);
  connectorRow->addStretch(1);
  routeColumn->addLayout(connectorRow);
  routeColumn->addWidget(sheetAddressRow(lastmile::kRed,
                                         snapshot.deliveryAddress.isEmpty()
                                             ? l10n.tr(QStringLiteral("deliveryAddress"))
                                             : snapshot.deliveryAddress,
                                         settings.formatDistance(snapshot.tripMetres / 1000.0),
                                         light, QStringLiteral("quick_bid_delivery")));
  QuillonCardOptions routeCard;
  routeCard.padding = QMargins(14, 12, 14, 12);
  routeCard.color = ui::tint(light, 0.05);
  column->addWidget(new QuillonCard(route, routeCard));

  auto* value = ui::row(8);
  value->addWidget(
      new ui::Text(l10n.tr(QStringLiteral("orderValue")), 15, 500, ui::tint(light, 0.6)), 1);
  auto* valueText =
      new ui::Text(settings.formatCurrency(snapshot.orderValue), 17, 700, ui::foreground(light));
  valueText->setObjectName(QStringLiteral("quick_bid_order_value"));
  value->addWidget(valueText);
  QuillonCardOptions valueCard;
  valueCard.padding = QMargins(14, 12, 14, 12);
  valueCard.color = ui::tint(light, 0.05);
  column->addWidget(new QuillonCard(ui::box(value), valueCard));

  _amount = new ui::Text(QString(), 56, 700, ui::foreground(light));
  _amount->setObjectName(QStringLiteral("quick_bid_amount"));
  _amount->setAlignment(Qt::AlignHCenter);
  column->addWidget(_amount);
  auto* caption = new ui::Text(l10n.tr(QStringLiteral("yourBid")), 14, 500, ui::tint(light, 0.5));
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);

  // Starts at 0 like `_cents`, so both copies agree before the first tap. The numpad becomes a
  // child of this sheet through the layout, so the captured `this` stays valid for as long as keys
  // can be tapped.
  _numpad = new BidNumpad(0, light, [this](qint64 cents) { setCents(cents); });
  column->addWidget(_numpad);

  _submit = new QuillonButton();
  _submit->setObjectName(QStringLiteral("quick_bid_submit"));
  column->addWidget(_submit);
  // Fills in the amount and the button for the first time. It has to come after `_amount` and
  // `_submit` are created, since setCents uses both unchecked.
  setCents(0);
}

void QuickBidSheet::setCents(qint64 cents) {
  _cents = cents;
  const QString symbol = _settings.currencySymbol();
  _amount->setText(quickbid::amountText(cents) + symbol);
  // Zero is drawn faint like a placeholder; an entered amount turns green.
  _amount->setColor(cents != 0 ? lastmile::kGreen : ui::tint(_light, 0.3));
  // The full set of options is built anew on each change, so an option set on the button elsewhere
  // would be replaced at the next key.
  QuillonButtonOptions options;
  options.label = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("submitBid"));
  options.leadingIcon = QuillonIcon{QuillonGlyph::Gavel};
  options.height = 48;
  options.width = std::numeric_limits<double>::infinity();
  // Below one cent the handler stays empty, so the button has nothing to run until an amount is
  // entered, and again after it is deleted back to 0.
  if (cents >= 1) options.onPressed = [this] { submit(); };
  _submit->setOptions(std::move(options));
}

void QuickBidSheet::submit() {
  // Repeats the button's condition because submit() is public and can be called without the
  // button.
  if (_cents < 1) return;
  if (auto* scope = QuillonBottomSheetScope::of(this)) {
    // The key and the integer type must match what showBidBottomSheet looks for; otherwise it
    // would end without submitting.
    scope->closeSheet(Json{{"cents", _cents}});
  }
}

// The parameters are taken by value so that they live in the coroutine frame while it is
// suspended. `screen` is a QPointer because the widget may be destroyed while the sheet is open.
QCoro::Task<void> showBidBottomSheet(QPointer<QWidget> screen, std::optional<Json> suggestion,
                                     std::function<void()> hideSuggestion) {
  if (!screen || !suggestion) co_return;
  const AppSettings& settings = AppSettings::instance();
  // Passes the suggestion without moving it, since it is needed again for the submission after the
  // sheet has closed.
  QuickBidSnapshot snapshot = QuickBidSnapshot::of(*suggestion, settings.isLightMode(screen));
  QuillonHaptics::mediumImpact();
  auto* sheet = new QuickBidSheet(std::move(snapshot), settings);
  QCoro::Task<Json> closing = QuillonBottomSheet::show(sheet, screen);
  const Json closed = co_await std::move(closing);
  // Checked again after the wait: `screen` may have become null meanwhile. A close value that is
  // not an object with whole "cents" counts as closing without a bid.
  if (!screen || !closed.is_object()) co_return;
  const auto cents = closed.find("cents");
  if (cents == closed.end() || !cents->is_number_integer()) co_return;
  // From cents to units, still in the display currency: 1250 becomes 12.5.
  const double amount = static_cast<double>(cents->get<qint64>()) / 100.0;
  // Awaited so that this task ends only after the submission has; its bool result is not used
  // here.
  QCoro::Task<bool> submitting =
      submitAiBid(screen, std::move(*suggestion), amount, std::move(hideSuggestion));
  (void)co_await std::move(submitting);
}

}  // namespace tellumo::app

#include "moc_quick_bid_sheet.cpp"
