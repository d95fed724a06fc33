/*
 * Builds the contents of two bottom sheets for an AI-suggested order: the suggestion itself and
 * the number pad for a bid. AiSuggestionFacts::of first flattens the opportunity record and the
 * optional vehicle into plain values, and both constructors lay these out once. The suggestion
 * answers through the value it closes with, "bid" or null, while a tap on its bid field only runs
 * the caller's callback. The pad keeps what was typed in one integer, _cents; the keys change it
 * through ai::BidPadValue and refresh() derives the amount text and the submit button from it.
 * Submitting closes the pad first and then hands over the amount, still in the display currency.
 */
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.h"
#include "shared/widgets/route_dot.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_rules.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Fixed accents, the same in light and dark: green for the pickup and for money, red for the
// delivery, blue for the vehicle chip, and blue to purple for the header tile.
const QColor kAiGreen{0x10, 0xB9, 0x81};
const QColor kAiRed{0xEF, 0x44, 0x44};
const QColor kAiBlue{0x3B, 0x82, 0xF6};
const QColor kAiPurple{0x8B, 0x5C, 0xF6};

// Finds the enclosing sheet from the content widget, so the content needs no pointer to its sheet.
// Outside a scope the call does nothing. The default value is JSON null, which stands for closing
// without a choice.
void aiCloseSheet(QWidget* content, Json value = nullptr) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(std::move(value));
}

// One stop of the route: dot, texts and distance pill. An empty caption adds no label at all,
// which the bid pad uses for its more compact lines. The text column takes the spare width, so a
// long address is elided rather than pushing the pill out.
QWidget* aiRouteLine(const QColor& colour, const QString& caption, const QString& text,
                     const QString& distance, bool light, bool square = false) {
  auto* line = ui::row(10);
  line->addWidget(new RouteDot(colour, square), 0, Qt::AlignVCenter);
  auto* texts = ui::column(1);
  if (!caption.isEmpty()) texts->addWidget(new ui::Text(caption, 10, 800, colour));
  auto* address = new ui::Text(text, 14, 600, ui::foreground(light));
  address->setElided(true);
  texts->addWidget(address);
  line->addLayout(texts, 1);
  line->addWidget(ui::pill(distance, ui::foreground(light), ui::tint(light, 0.07), 11, 700));
  return ui::box(line);
}

// Takes metres, as the records hold them, and passes kilometres on: 2500 becomes 2.5. The unit
// shown is left to the settings.
QString aiKm(const AppSettings& settings, double metres) {
  return settings.formatDistance(metres / 1000.0);
}

}  // namespace

// Never rejects a record over a missing number or order id: the numbers fall back to 0 and the id
// to an empty string, and the sheets are built all the same.
AiSuggestionFacts AiSuggestionFacts::of(const Json& record, const std::optional<Json>& vehicle,
                                        bool light) {
  AiSuggestionFacts facts;
  facts.light = light;
  // The type is checked before get, which would throw on a value of another type. A number sent as
  // text, such as "12.5", therefore counts as 0.
  auto number = [&record](const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  // The two distances are not part of the plain order; ai::bestOpportunity adds them to its copy
  // of the record. A record that did not pass through it shows both as 0.
  facts.pickupMetres = number("distanceToPickup");
  facts.tripMetres = number("pickupToDelivery");
  facts.orderValue = number("total_price");
  // A text id is taken as it is, because dump() would put quotes around it; a number goes through
  // dump(), so 4711 becomes "4711". A missing or null id gives an empty string.
  const auto id = record.find("order_id");
  facts.orderId = id == record.end() || id->is_null() ? QString()
                  : id->is_string() ? QString::fromStdString(id->get<std::string>())
                                    : QString::fromStdString(id->dump());
  facts.pickup = ai::pickupText(record);
  facts.delivery = ai::deliveryText(record);
  // Points into the caller's optional and is used only within this call. It is null when there is
  // no vehicle, a case the text helpers take as input.
  const Json* v = vehicle ? &*vehicle : nullptr;
  facts.vehicleLabel = ai::vehicleLabel(v);
  facts.vehicleType = ai::vehicleText(v, "vehicle_type");
  facts.licensePlate = ai::vehicleText(v, "license_plate");
  return facts;
}

// Adds the currency's prefix and suffix without applying its rate, since the pad's digits are
// already display currency. An unknown currency falls back to the dollar row, in step with the
// rate of 1.0 that aiDisplayRate gives for it.
QString aiDisplayAmountText(const AppSettings& settings, double displayAmount) {
  const display_rules::Currency* row = display_rules::findCurrency(settings.effectiveCurrency());
  if (!row) row = &display_rules::dollar();
  return QString::fromUtf8(row->prefix) + settings.formatNumber(2, displayAmount) +
         QString::fromUtf8(row->suffix);
}

// With a rate of 0.5, 100 US dollars are 50 in the display currency, and a typed 50 has to be
// divided by the rate to get back. An unknown currency gives 1.0, so its amounts count as dollars.
double aiDisplayRate(const AppSettings& settings) {
  const display_rules::Currency* row = display_rules::findCurrency(settings.effectiveCurrency());
  return row ? row->rate : 1.0;
}

// The optional colour tints only the icon and the value; the label stays muted. Both texts are
// elided because the chips share one row and may become narrow.
QWidget* buildAiInfoChip(QuillonGlyph icon, bool light, const QString& value, const QString& label,
                         std::optional<QColor> color) {
  const QColor ink = color.value_or(ui::foreground(light));
  auto* chip = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.06), 14, std::nullopt, 1, QMargins(10, 10, 10, 10)});
  chip->setObjectName(QStringLiteral("ai_info_chip"));
  auto* column = chip->column();
  column->setSpacing(0);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ink, 18}), 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* valueText = new ui::Text(value, 13, 700, ink);
  valueText->setAlignment(Qt::AlignHCenter);
  valueText->setElided(true);
  column->addWidget(valueText);
  auto* labelText = new ui::Text(label, 10, 500, ui::tint(light, 0.45));
  labelText->setAlignment(Qt::AlignHCenter);
  labelText->setElided(true);
  column->addWidget(labelText);
  return chip;
}

// Reads the facts and settings only while building and keeps neither, so an open sheet does not
// follow a later change of theme, currency or unit.
AiSuggestionSheet::AiSuggestionSheet(const AiSuggestionFacts& facts, const AppSettings& settings,
                                     std::function<void()> onBidField, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ai_suggestion_sheet"));
  const bool light = facts.light;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 12);
  column->setSpacing(14);
  column->addWidget(new DragHandle());

  // 1. Header.
  const QString value = settings.formatCurrency(facts.orderValue);
  auto* header = ui::row(12);
  ui::GlyphStyle tile{QuillonGlyph::Sparkle, Qt::white, 22, std::nullopt, 46, 14};
  tile.gradient = std::make_pair(kAiBlue, kAiPurple);
  header->addWidget(new ui::Glyph(tile));
  auto* titles = ui::column(2);
  titles->addWidget(
      new ui::Text(QStringLiteral("AI Order Suggestion"), 18, 800, ui::foreground(light)));
  // The order value appears twice in the header, here and in the green pill, from the same
  // formatted string, so the two cannot differ.
  auto* subtitle =
      new ui::Text(QStringLiteral("Order #") + facts.orderId + QStringLiteral(" · ") + value, 13,
                   500, ui::tint(light, 0.5));
  subtitle->setObjectName(QStringLiteral("ai_sheet_subtitle"));
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  header->addWidget(ui::pill(value, kAiGreen, ui::withAlpha(kAiGreen, 0.15), 14, 800));
  column->addLayout(header);

  // 2. Route.
  auto* route = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.06), 16, std::nullopt, 1, QMargins(14, 12, 14, 12)});
  // The pill on this line is the way from the driver to the pickup. An empty address is replaced
  // by a placeholder so the line keeps its shape.
  route->column()->addWidget(
      aiRouteLine(kAiGreen, QStringLiteral("PICKUP"),
                  facts.pickup.isEmpty() ? QStringLiteral("Pickup Address") : facts.pickup,
                  aiKm(settings, facts.pickupMetres), light));
  auto* connector =
      new ui::Panel(ui::PanelStyle{ui::tint(light, 0.18), 1, std::nullopt, 1, QMargins()});
  // A fixed 2 by 14 bar between the two stops; the stretch after it in its row keeps it at the
  // left instead of centred.
  connector->setFixedSize(2, 14);
  auto* connectorRow = ui::row(0);
  connectorRow->addSpacing(5);
  connectorRow->addWidget(connector);
  connectorRow->addStretch(1);
  route->column()->addLayout(connectorRow);
  // The distance here is the trip from pickup to delivery, not the driver's distance to the
  // delivery.
  route->column()->addWidget(
      aiRouteLine(kAiRed, QStringLiteral("DELIVERY"),
                  facts.delivery.isEmpty() ? QStringLiteral("Delivery Address") : facts.delivery,
                  aiKm(settings, facts.tripMetres), light));
  column->addWidget(route);

  // 3. Chips.
  auto* chips = ui::row(8);
  chips->addWidget(buildAiInfoChip(QuillonGlyph::NavigationArrow, light,
                                   aiKm(settings, facts.pickupMetres), l10n.toPickup()),
                   1);
  chips->addWidget(buildAiInfoChip(QuillonGlyph::Lorry, light, aiKm(settings, facts.tripMetres),
                                   l10n.tripDistance()),
                   1);
  // Without a label there is no third chip, and the two distance chips share the whole row.
  if (!facts.vehicleLabel.isEmpty()) {
    // The plate is preferred as the second line, with the vehicle type as fallback. The icon is
    // chosen from the type in either case.
    auto* vehicleChip = buildAiInfoChip(
        ai::suggestionVehicleIcon(facts.vehicleType), light, facts.vehicleLabel,
        facts.licensePlate.isEmpty() ? facts.vehicleType : facts.licensePlate, kAiBlue);
    // Replaces the general name given by buildAiInfoChip, so this chip can be found on its own.
    vehicleChip->setObjectName(QStringLiteral("ai_vehicle_chip"));
    chips->addWidget(vehicleChip, 1);
  }
  column->addLayout(chips);

  // 4. The bid field.
  auto* field = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.03), 16, ui::tint(light, 0.12), 1,
                                             QMargins(16, 14, 16, 14)});
  // Only looks like an input: it is a panel with fixed text, and the typing happens in the pad.
  auto* fieldLine = ui::row(10);
  fieldLine->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Dollar, kAiGreen, 20}));
  fieldLine->addWidget(
      new ui::Text(QStringLiteral("Tap to enter your bid"), 15, 600, ui::tint(light, 0.55)), 1);
  field->column()->addLayout(fieldLine);
  QuillonTapOptions tapOptions;
  // The sheet is not closed here, so the pad can open on top of it.
  tapOptions.onTap = std::move(onBidField);
  auto* tap = new QuillonTap(field, std::move(tapOptions));
  tap->setObjectName(QStringLiteral("ai_bid_field"));
  tap->setCursor(Qt::PointingHandCursor);
  column->addWidget(tap);

  // 5. Buttons.
  auto* buttons = ui::row(10);
  QuillonButtonOptions skip;
  skip.label = l10n.skip();
  skip.isSecondary = true;
  skip.height = 48;
  // Closes with null, which sets skipping apart from the "bid" answer below.
  skip.onPressed = [this] { aiCloseSheet(this); };
  auto* skipButton = new QuillonButton(std::move(skip));
  skipButton->setObjectName(QStringLiteral("ai_skip_button"));
  buttons->addWidget(skipButton, 1);
  QuillonButtonOptions bid;
  bid.label = l10n.placeBid();
  bid.leadingIcon = QuillonIcon{QuillonGlyph::Gavel};
  bid.height = 48;
  // The caller recognises this exact string as the wish to bid; change both sides together.
  bid.onPressed = [this] { aiCloseSheet(this, Json("bid")); };
  auto* bidButton = new QuillonButton(std::move(bid));
  bidButton->setObjectName(QStringLiteral("ai_bid_button"));
  buttons->addWidget(bidButton, 2);
  column->addLayout(buttons);
  column->addSpacing(12);
}

// The settings are held by reference and read at each refresh, so they must outlive the pad. The
// theme flag is copied once from the facts.
AiBidPad::AiBidPad(const AiSuggestionFacts& facts, const AppSettings& settings,
                   std::function<void(double)> onSubmit, QWidget* parent)
    : QWidget(parent), _settings(settings), _light(facts.light), _onSubmit(std::move(onSubmit)) {
  setObjectName(QStringLiteral("ai_bid_pad"));
  const bool light = facts.light;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 12);
  column->setSpacing(12);
  column->addWidget(new DragHandle());
  column->addWidget(aiRouteLine(kAiGreen, {},
                                facts.pickup.isEmpty() ? QStringLiteral("Pickup") : facts.pickup,
                                aiKm(settings, facts.pickupMetres), light, true));
  column->addWidget(aiRouteLine(
      kAiRed, {}, facts.delivery.isEmpty() ? QStringLiteral("Delivery") : facts.delivery,
      aiKm(settings, facts.tripMetres), light, true));
  column->addSpacing(6);
  auto* amount = new ui::Text(QString(), 52, 800, ui::foreground(light));
  amount->setObjectName(QStringLiteral("ai_bid_amount"));
  amount->setAlignment(Qt::AlignHCenter);
  // Kept as a plain QWidget pointer and cast back to ui::Text in refresh(), so the object stored
  // here must stay of that type. The same holds for _submit and QuillonButton.
  _amount = amount;
  column->addWidget(amount);
  auto* caption = new ui::Text(
      QStringLiteral("Your Bid  ·  Order value ") + settings.formatCurrency(facts.orderValue), 13,
      500, ui::tint(light, 0.5));
  caption->setObjectName(QStringLiteral("ai_bid_caption"));
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);
  column->addSpacing(6);

  auto* keys = new QGridLayout();
  keys->setSpacing(8);
  // Read row by row, three to a row. The empty tenth label fills the bottom left corner, so "0" at
  // index 10 lands in row 3, column 1, under the "8".
  const QString labels[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                            QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                            QString(),           QStringLiteral("0"), QStringLiteral("⌫")};
  for (int i = 0; i < 12; ++i) {
    const QString label = labels[i];
    if (label.isEmpty()) {
      auto* empty = new QWidget();
      empty->setFixedHeight(56);
      keys->addWidget(empty, i / 3, i % 3);
      continue;
    }
    auto* cell =
        new ui::Panel(ui::PanelStyle{ui::tint(light, 0.05), 14, std::nullopt, 1, QMargins()});
    cell->setFixedHeight(56);
    auto* text = new ui::Text(label, 22, 600, ui::foreground(light));
    text->setAlignment(Qt::AlignCenter);
    cell->column()->addWidget(text);
    QuillonTapOptions options;
    const bool erase = label == QStringLiteral("⌫");
    // The -1 only marks the erase key; the handler branches on erase first and never passes it to
    // addDigit.
    const int digit = erase ? -1 : label.toInt();
    // The flag and digit are captured by value because both are gone after this turn of the loop.
    options.onTap = [this, erase, digit] {
      if (erase) {
        deleteDigit();
      } else {
        addDigit(digit);
      }
    };
    auto* key = new QuillonTap(cell, std::move(options));
    key->setObjectName(erase ? QStringLiteral("ai_key_delete")
                             : QStringLiteral("ai_key_%1").arg(digit));
    keys->addWidget(key, i / 3, i % 3);
  }
  column->addLayout(keys);
  column->addSpacing(6);
  auto* submit = new QuillonButton();
  submit->setObjectName(QStringLiteral("ai_submit_button"));
  _submit = submit;
  column->addWidget(submit);
  column->addSpacing(12);
  // Has to come last: it writes to the amount text and the submit button, which are both created
  // without content above.
  refresh();
}

// The digit limit lives in BidPadValue alone; the pad works on a temporary copy and takes the
// result back.
void AiBidPad::addDigit(int digit) {
  ai::BidPadValue value{_cents};
  value.addDigit(digit);
  // A digit that leaves the value as it was, such as one beyond the seven-digit limit, causes no
  // redraw.
  if (value.cents == _cents) return;
  _cents = value.cents;
  refresh();
}

void AiBidPad::deleteDigit() {
  ai::BidPadValue value{_cents};
  value.deleteDigit();
  _cents = value.cents;
  refresh();
}

// Public, so it checks for zero itself, although the button has no handler at zero.
void AiBidPad::submit() {
  if (_cents == 0) return;
  const double amount = static_cast<double>(_cents) / 100.0;
  // Closing may destroy the pad, so the amount and the callback are copied to locals first and no
  // member is touched after the close.
  const auto onSubmit = _onSubmit;
  aiCloseSheet(this);
  // Calling an empty std::function would throw, hence the test.
  if (onSubmit) onSubmit(amount);
}

// The one place that turns _cents into what is seen: 1250 is drawn as 12.5 units of the display
// currency, in green, while 0 is drawn pale.
void AiBidPad::refresh() {
  const bool light = _light;
  const double amount = static_cast<double>(_cents) / 100.0;
  auto* text = static_cast<ui::Text*>(_amount);
  text->setText(aiDisplayAmountText(_settings, amount));
  text->setColor(_cents != 0 ? kAiGreen : ui::tint(light, 0.25));
  auto* button = static_cast<QuillonButton*>(_submit);
  // The options are built from scratch each time, so going back to zero also drops the earlier
  // handler: the button then has only its hint text and no onPressed.
  QuillonButtonOptions options;
  options.height = 48;
  options.width = std::numeric_limits<double>::infinity();
  if (_cents != 0) {
    options.label = AppLocalizations::ofOrEnglish(this).submitBid() + QLatin1Char(' ') +
                    aiDisplayAmountText(_settings, amount);
    options.onPressed = [this] { submit(); };
  } else {
    options.label = AppLocalizations::ofOrEnglish(this).enterBidAmount();
  }
  button->setOptions(std::move(options));
}

}  // namespace tellumo::app

#include "moc_ai_suggestion_sheet.cpp"
