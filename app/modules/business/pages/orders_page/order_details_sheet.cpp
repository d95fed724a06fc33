/*
 * Lays out one order's details as a fixed header above a scrolling body. The constructor picks the
 * shown part, reads the items and the form's starting values from the opened order, sets up the
 * frame and then calls rebuild, which makes a new header and body from the current state. The part
 * slider in the header calls selectPart, which moves _currentIndex and rebuilds. Two records feed
 * the body: shown() follows the slider, while _opened does not depend on it. Replaced widgets go
 * through deleteLater, because the handler that asked for the build may belong to one of them.
 */
#include "modules/business/pages/orders_page/order_details_sheet.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/order_details_rules.h"
#include "modules/business/pages/orders_page/order_pickup_code.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_switch.h"

namespace tellumo::app {

namespace {

// The integer test has to come before the general number test, which accepts integers too;
// swapped, 5 would be logged as "double". Lists and objects fall through to "other".
QString detailsSheetTypeOf(const Json& value) {
  if (value.is_null()) return QStringLiteral("null");
  if (value.is_string()) return QStringLiteral("String");
  if (value.is_number_integer()) return QStringLiteral("int");
  if (value.is_number()) return QStringLiteral("double");
  if (value.is_boolean()) return QStringLiteral("bool");
  return QStringLiteral("other");
}

// A field's value and type for the console; ids and flags only, never a buyer's details.
QString detailsSheetField(const Json& record, const char* key) {
  const auto it = record.find(key);
  // A missing key is turned into a null value, so the log shows a missing field and a stored null
  // in the same way.
  const Json value = it == record.end() ? Json() : *it;
  // The three-argument arg() fills all places in one pass, so a value that itself contains "%3" is
  // printed as it is.
  return QStringLiteral("%1=%2 (%3)")
      .arg(QString::fromLatin1(key), json::text(value).value_or(QStringLiteral("null")),
           detailsSheetTypeOf(value));
}

// A wrapping row is more than these chips need: two chips fit any sheet width.
QWidget* detailsSheetChip(const QString& text, QuillonGlyph glyph, QColor color) {
  auto* chip = new QWidget();
  QHBoxLayout* row = ordersRow(chip, 6, QMargins(10, 6, 12, 6));
  row->addWidget(new OrdersGlyph(glyph, 14, 1.0, color));
  row->addWidget(ordersText(text, 13, 600, 1.0, color));
  auto* card =
      new QuillonCard(chip, QuillonCardOptions{.padding = QMargins(),
                                               .color = QuillonTheme::withAlpha(color, 0.14),
                                               .borderRadius = 12});
  return card;
}

}  // namespace

// The order of steps matters: the family must hold a record before the index is worked out, and
// the layout, _header and _scroll must exist before rebuild uses them.
OrderDetailsSheet::OrderDetailsSheet(OrdersPage* page, Json opened, std::vector<Json> family,
                                     bool isLight, QWidget* parent)
    : QWidget(parent),
      _page(page),
      _opened(std::move(opened)),
      _family(std::move(family)),
      _isLight(isLight),
      _scroll(new QScrollArea()) {
  setObjectName(QStringLiteral("order_details_sheet"));
  // shown() indexes _family without a check, so an empty family gets the opened order as its only
  // part.
  if (_family.empty()) _family.push_back(_opened);
  _currentIndex = orders::currentSplitIndex(_opened, _family);
  QString itemsError;
  // The items come from the opened order and are read once here, so the item rows and pickup
  // blocks stay the same when another part is selected.
  _items = orders::itemsOf(_opened, &itemsError);
  if (!itemsError.isEmpty())
    consoleLine(QStringLiteral("❌ Error parsing items: %1").arg(itemsError));
  // The form starts from what the order holds; a stored date keeps the date behind its text.
  const auto dateField = [this](const char* key) {
    orders::DateFieldValue value;
    const std::optional<QString> stored = json::firstText(_opened, {key});
    // A missing or empty field gives an empty text and no date.
    if (!stored || stored->isEmpty()) return value;
    value.date = orders::isoCalendarDate(*stored);
    // Text that does not parse as a date is kept as stored with no date behind it, so the seller
    // still sees what the order holds.
    value.text = value.date ? formatDate(*value.date) : *stored;
    return value;
  };
  // These four values start from the opened order, not from the shown part, and selectPart leaves
  // them alone.
  _bestBefore = dateField("best_before_date");
  _production = dateField("production_date");
  _batchNumber = json::firstText(_opened, {"batch_number"}).value_or(QString());
  _sellerNotes = json::firstText(_opened, {"seller_notes"}).value_or(QString());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  _scroll->setObjectName(QStringLiteral("details_scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // The body takes the viewport's width, which is why the horizontal bar can be switched off.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(_scroll);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  column->addSpacing(4);
  // The header sits above the scrolling body; both are replaced on each build.
  _header = new QWidget();
  // This empty widget only holds the header's place: rebuild swaps the real header in for _header,
  // so one must already be in the layout on the first call.
  column->addWidget(_header);
  column->addSpacing(16);
  // The stretch of 1 gives the body all height the handle and header leave over.
  column->addWidget(_scroll, 1);
  rebuild();
}

// The child widgets are still alive while this runs, so the two host pointers would not be null by
// themselves yet; they are cleared by hand before the tracking stops. The page may be gone before
// the sheet, hence the check on _page.
OrderDetailsSheet::~OrderDetailsSheet() {
  // Nothing of this sheet is redrawn while it goes.
  _liveCardHost.clear();
  _contactHost.clear();
  if (_page && !_trackingOrderId.isEmpty()) _page->_stopLiveLocationTracking(_trackingOrderId);
}

// Ignores an index outside the family and the part already shown, so neither causes a build. With
// three parts and part 1 shown, -1, 1 and 3 do nothing and 2 rebuilds. The lower bound matters
// because shown() casts the index to size_t.
void OrderDetailsSheet::selectPart(int index) {
  if (index < 0 || index >= int(_family.size()) || index == _currentIndex) return;
  _currentIndex = index;
  rebuild();
}

// Replaces the header and the body as a whole instead of updating single widgets. State that must
// outlive a build therefore belongs in the sheet's fields, not in the widgets.
void OrderDetailsSheet::rebuild() {
  // Counts the builds, with the one made by the constructor as the first.
  ++_buildCount;
  const Json& record = shown();
  consoleLine(QStringLiteral("📋 Order details: %1").arg(detailsSheetField(record, "id")));
  // The driver's id can sit under several keys; each is logged by itself, so the console shows
  // which of them the record carries.
  for (const char* key : {"driver_id", "order_driver_id", "driverId", "assigned_driver_id",
                          "driver_accepted", "status"}) {
    consoleLine(QStringLiteral("📋 %1").arg(detailsSheetField(record, key)));
  }
  QWidget* header = buildHeader();
  layout()->replaceWidget(_header, header);
  // Out of the tree at once, gone once the event that asked for the build has ended.
  _header->setParent(nullptr);
  _header->deleteLater();
  _header = header;
  // takeWidget hands the old body back and leaves the scroll area empty; setWidget alone would
  // delete that body on the spot, perhaps while a button inside it is still handling its click. On
  // the first build there is nothing to take.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(buildBody());
}

// Uses the page's language while the page exists and falls back to the sheet itself. The order
// number and status are those of the shown part, so they change with the slider.
QWidget* OrderDetailsSheet::buildHeader() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const Json& record = shown();
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("details_header"));
  QVBoxLayout* column = ordersColumn(header, 10, QMargins(24, 8, 24, 0));
  column->addWidget(ordersText(l10n.orderLabel(), 14, 500, 0.55));
  QuillonTextLine* number =
      ordersText(QLatin1Char('#') + orders::displayOrderNumberFor(record), 32, 800, 1.0);
  number->setObjectName(QStringLiteral("details_number"));
  column->addWidget(number);
  // A single record has nothing to choose from, so the slider needs at least two parts.
  if (_family.size() >= 2) {
    QStringList labels;
    // The labels keep the order of _family, so the index the slider reports can go to selectPart
    // unchanged.
    for (const Json& member : _family) labels << orders::displayOrderNumberFor(member);
    QPointer self(this);
    auto* slider = new QuillonSlider(QuillonSliderOptions{
        .options = labels, .selectedIndex = _currentIndex, .onChanged = [self](int index) {
          if (!self) return;
          QuillonHaptics::lightImpact();
          // This replaces the header that holds the slider while the slider's own callback is
          // running; it works because rebuild delays the deletion.
          self->selectPart(index);
        }});
    slider->setObjectName(QStringLiteral("details_parts"));
    column->addWidget(slider);
  }
  // An order without a status counts as "pending", while a status that cannot be read as text
  // becomes an empty string. buildBody applies the same rule, and the two must stay alike or the
  // badge and the progress bar could disagree.
  const Json* statusValue = json::first(record, {"status"});
  const QString status =
      statusValue ? json::text(*statusValue).value_or(QString()) : QStringLiteral("pending");
  const orders::StatusStyle style = orders::statusStyle(status);
  auto* badge = new QWidget();
  QHBoxLayout* row = ordersRow(badge, 8, QMargins(12, 8, 14, 8));
  row->addWidget(new OrdersGlyph(style.icon, 16, 1.0, QColor(Qt::white)));
  // A style without a translation key shows its fixed English text.
  QuillonTextLine* text = ordersText(style.key.isEmpty() ? style.english : l10n.tr(style.key), 14,
                                     700, 1.0, QColor(Qt::white));
  text->setObjectName(QStringLiteral("details_status"));
  row->addWidget(text);
  auto* card = new QuillonCard(
      badge, QuillonCardOptions{.padding = QMargins(), .color = style.strong, .borderRadius = 12});
  auto* badgeLine = new QHBoxLayout();
  badgeLine->addWidget(card);
  // The stretch keeps the badge at its natural width on the left instead of across the whole line.
  badgeLine->addStretch(1);
  column->addLayout(badgeLine);
  return header;
}

// Stacks the given rows in one card under a title and takes them into its layout, so a row must
// not be used elsewhere. An empty list would still give a title above an empty card, so callers
// check first.
QWidget* OrderDetailsSheet::buildDetailSection(const QString& title, const QList<QWidget*>& rows) {
  auto* section = new QWidget();
  QVBoxLayout* column = ordersColumn(section, 0);
  column->addWidget(new QuillonSectionHeader(
      QuillonSectionHeaderOptions{.title = title, .padding = QMargins(0, 0, 0, 12)}));
  column->addSpacing(8);
  auto* rowsHost = new QWidget();
  QVBoxLayout* list = ordersColumn(rowsHost, 0);
  for (int i = 0; i < rows.size(); ++i) {
    // Dividers go between rows only: three rows get two, a single row none.
    if (i > 0) list->addWidget(new QuillonDivider(QuillonDividerOptions{}));
    list->addWidget(rows[i]);
  }
  column->addWidget(new QuillonCard(
      rowsHost,
      QuillonCardOptions{
          .padding = QMargins(), .color = QuillonTheme::fillColor(this), .borderRadius = 16}));
  return section;
}

// The value becomes the tile's main line and the label the smaller line under it, the reverse of
// the argument order. The glyph comes in as an int and is cast back here; without a name the tile
// gets no object name.
QWidget* OrderDetailsSheet::buildInfoDisplayRow(const QString& label, const QString& value,
                                                int glyph, const char* name) {
  auto* tile = new QuillonListTile(QuillonListTileOptions{
      .title = value, .subtitle = label, .leadingIcon = QuillonIcon{QuillonGlyph(glyph)}});
  if (name) tile->setObjectName(QString::fromLatin1(name));
  return tile;
}

// Makes one block for each item that has a pickup place: of three items with two such places, two
// blocks with one divider between them. The shipping type and delivery time belong to the opened
// order, so the same chips repeat in each block.
QWidget* OrderDetailsSheet::buildPickupInformation() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const QString shippingType =
      json::firstText(_opened, {"shipping_type", "shippingType"}).value_or(QString());
  const QString deliveryTime = json::firstText(_opened, {"delivery_time"}).value_or(QString());
  QList<QWidget*> blocks;
  for (const Json& item : _items) {
    if (!orders::hasPickupPlace(item)) continue;
    auto* block = new QWidget();
    block->setObjectName(QStringLiteral("pickup_block"));
    QVBoxLayout* column = ordersColumn(block, 0);
    auto* tile =
        new QuillonListTile(QuillonListTileOptions{.title = orders::pickupLine(item),
                                                   .subtitle = l10n.pickupLocation(),
                                                   .leadingIcon = QuillonIcon{QuillonGlyph::Bag}});
    tile->setObjectName(QStringLiteral("pickup_line"));
    column->addWidget(tile);
    // With neither value present the divider is left out too, so no block ends in a line with
    // nothing below it.
    if (!shippingType.isEmpty() || !deliveryTime.isEmpty()) {
      column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
      auto* chips = new QWidget();
      QHBoxLayout* row = ordersRow(chips, 8, QMargins(12, 10, 12, 12));
      if (!shippingType.isEmpty())
        row->addWidget(detailsSheetChip(shippingType, QuillonGlyph::Lorry, QColor(0xFF1E88E5)));
      if (!deliveryTime.isEmpty())
        row->addWidget(detailsSheetChip(deliveryTime + QLatin1Char(' ') + l10n.daysUnit(),
                                        QuillonGlyph::Clock, QColor(0xFF43A047)));
      row->addStretch(1);
      column->addWidget(chips);
    }
    blocks << block;
  }
  return buildDetailSection(l10n.pickupInformation(), blocks);
}

// The switch is built in the on position. An empty callback is what keeps it from reacting when
// switchEnabled is false.
QWidget* OrderDetailsSheet::buildShippingMethodCard(bool switchEnabled) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* host = new QWidget();
  QHBoxLayout* row = ordersRow(host, 8, QMargins(0, 0, 12, 0));
  row->addWidget(new QuillonListTile(
                     QuillonListTileOptions{.title = l10n.shippingMethod(),
                                            .subtitle = l10n.usingMovexaDeliveryService(),
                                            .leadingIcon = QuillonIcon{QuillonGlyph::CubeBox}}),
                 1);
  // With a driver assigned the switch only shows the choice.
  QPointer self(this);
  // The callback holds a guarded pointer and does nothing once the sheet is gone. It does not wait
  // for the task that onShippingSwitchChanged returns.
  auto* toggle =
      new QuillonSwitch(true, switchEnabled ? std::function<void(bool)>([self](bool value) {
                          if (self) self->onShippingSwitchChanged(value);
                        })
                                            : std::function<void(bool)>());
  toggle->setObjectName(QStringLiteral("shipping_switch"));
  row->addWidget(toggle);
  auto* card = new QuillonCard(
      host, QuillonCardOptions{
                .padding = QMargins(), .color = QuillonTheme::fillColor(this), .borderRadius = 16});
  card->setObjectName(QStringLiteral("shipping_method_card"));
  return card;
}

// Shows the amount of the shown part, not the sum of the family, so it changes with the slider
// while the item rows above it do not.
QWidget* OrderDetailsSheet::buildTotalAmountCard() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* host = new QWidget();
  QHBoxLayout* row = ordersRow(host, 8, QMargins(20, 18, 20, 18));
  row->addWidget(ordersText(l10n.totalAmount(), 18, 700, 1.0, QColor(Qt::white)));
  row->addStretch(1);
  QuillonTextLine* amount =
      ordersText(AppSettings::instance().formatCurrency(orders::orderAmount(shown())), 24, 800, 1.0,
                 QColor(Qt::white));
  amount->setObjectName(QStringLiteral("details_amount"));
  row->addWidget(amount);
  return new QuillonCard(
      host,
      QuillonCardOptions{.padding = QMargins(), .color = QColor(0xFF43A047), .borderRadius = 18});
}

// The order of the addWidget calls is the order on screen. Status, customer, address, total and
// waiting charges come from the shown part; pickup code, order date, items and pickup places come
// from the opened order. Take care to keep the right record when moving a section.
QWidget* OrderDetailsSheet::buildBody() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const Json& record = shown();
  // Both records are passed because some sections depend on the opened order as well as on the
  // part being shown.
  const orders::DetailSections sections = orders::detailSections(record, _opened);
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("details_body"));
  QVBoxLayout* column = ordersColumn(body, 20, QMargins(24, 0, 24, 50));

  const Json* statusValue = json::first(record, {"status"});
  const QString status =
      statusValue ? json::text(*statusValue).value_or(QString()) : QStringLiteral("pending");
  const QString orderId = orders::orderIdText(record);
  if (sections.selfShippedWaitingCard) column->addWidget(buildSelfShippedWaitingCard());
  if (sections.driverAcceptance) column->addWidget(buildDriverSection(orderId));
  if (sections.sellerInfoForShown) column->addWidget(buildSellerInfoSection(record));
  if (sections.sellerInfoForOpened) column->addWidget(buildSellerInfoSection(_opened));
  if (sections.progressAndCode) {
    column->addWidget(buildOrderProgressBar(status, _isLight, l10n));
    // The callback captures the page and a copy of the flag rather than the sheet, so enlarging
    // the code depends only on the page still being there.
    QPointer<OrdersPage> page = _page;
    const bool light = _isLight;
    column->addWidget(
        buildSecurityCodeSection(_opened, _isLight, l10n, [page, light](const QString& code) {
          if (page) showQRCodeFullScreen(page, code, light);
        }));
  }

  // The driver's card joins the contact section once the acceptance has loaded.
  auto* contactHost = new QWidget();
  auto* contactColumn = new QVBoxLayout(contactHost);
  contactColumn->setContentsMargins(0, 0, 0, 0);
  // Each build points this at its new host. The guarded pointer turns null when that host is
  // deleted, so a late driver result can tell that its place is gone.
  _contactHost = contactHost;
  contactColumn->addWidget(buildContactSection(std::nullopt));
  column->addWidget(contactHost);

  const orders::CustomerAddress address = orders::customerAddress(record);
  QList<QWidget*> customer;
  // The name row is always there, with the word for customer as its fallback; email and phone get
  // a row only when they have text.
  customer << buildInfoDisplayRow(l10n.name(), orders::customerText(record, l10n.customer()),
                                  int(QuillonGlyph::Person), "customer_name_row");
  if (!address.email.isEmpty())
    customer << buildInfoDisplayRow(l10n.email(), address.email, int(QuillonGlyph::Mail),
                                    "customer_email_row");
  if (!address.phone.isEmpty())
    customer << buildInfoDisplayRow(l10n.phone(), address.phone, int(QuillonGlyph::Phone),
                                    "customer_phone_row");
  column->addWidget(buildDetailSection(l10n.customerInformation(), customer));

  QList<QWidget*> delivery;
  // The address row stays even without an address and then shows the "not available" text, so this
  // section is never empty.
  delivery << buildInfoDisplayRow(l10n.address(),
                                  address.line.isEmpty() ? l10n.naValue() : address.line,
                                  int(QuillonGlyph::Pin), "address_row");
  // Without an order date the row is left out. The formatter passed in applies the date format
  // from the app settings.
  if (const std::optional<QString> date = orders::orderDateText(_opened)) {
    delivery << buildInfoDisplayRow(
        l10n.orderDate(),
        orders::formatOrderDate(
            date, [](const QDate& d) { return AppSettings::instance().formatDate(d); }),
        int(QuillonGlyph::Calendar), "order_date_row");
  }
  column->addWidget(buildDetailSection(l10n.deliveryInformation(), delivery));

  if (sections.liveLocation) {
    // The button keeps its own copies of the order id and flag, because record is a reference into
    // _family and must not be relied on after this call.
    QPointer<OrdersPage> page = _page;
    const bool light = _isLight;
    auto* live = new QuillonButton(
        QuillonButtonOptions{.label = l10n.liveLocation(),
                             .onPressed =
                                 [page, orderId, light] {
                                   if (page) page->_showLiveLocationModal(page, orderId, light);
                                 },
                             .leadingIcon = QuillonIcon{QuillonGlyph::Pin},
                             .height = 48});
    live->setObjectName(QStringLiteral("live_location_button"));
    column->addWidget(live);
  }
  // Checked here because buildPickupInformation would otherwise return a heading over an empty
  // card.
  if (std::any_of(_items.begin(), _items.end(), &orders::hasPickupPlace)) {
    column->addWidget(buildPickupInformation());
  }
  if (!_items.empty()) {
    QList<QWidget*> rows;
    for (const Json& item : _items) {
      // The item name is passed as the label and so lands on the smaller line; the main line reads
      // quantity, then price, such as "2x - " followed by the formatted price.
      rows << buildInfoDisplayRow(
          orders::itemName(item),
          orders::itemQuantity(item) + QStringLiteral("x - ") +
              AppSettings::instance().formatCurrency(orders::itemPrice(item)),
          int(QuillonGlyph::Bag), "item_row");
    }
    column->addWidget(buildDetailSection(l10n.orderItems(), rows));
  }
  if (sections.shippingMethodCard) {
    column->addWidget(buildShippingMethodCard(sections.shippingSwitchEnabled));
  }
  column->addWidget(buildTotalAmountCard());
  // A null result means there is no waiting section to show for this part, and nothing is added.
  if (QWidget* waiting = buildWaitingChargesSection(record)) column->addWidget(waiting);
  // Takes up spare height when the body is shorter than the viewport, so the sections stay
  // together at the top.
  column->addStretch(1);
  return body;
}

}  // namespace tellumo::app

#include "moc_order_details_sheet.cpp"
