// Sheets of the Orders tab: order details with its codes and items, the join by security code
// and the request pricing settings.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "config/api_config.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The values are 0xAARRGGBB with a leading FF for full opacity, because QColor::fromRgba() reads
// the alpha byte. Without the FF the colour would come out fully transparent.
constexpr QRgb kSheetsGreen = 0xFF34C759;
constexpr QRgb kSheetsBlue = 0xFF007AFF;
constexpr QRgb kSheetsOrange = 0xFFFF9800;

// Content that is not hosted in a sheet has no scope, and then the call does nothing. The widget
// itself must still exist, so code that runs after a suspension tests its QPointer before calling
// this.
void sheetsClose(QWidget* content) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet();
}

// The value wraps and the text column takes all spare width, so a long address grows the row
// downwards instead of pushing the sheet wider. The returned widget has no owner until the caller
// puts it into a layout.
QWidget* sheetsDetailRow(const QString& label, const QString& value, QuillonGlyph glyph,
                         bool light) {
  auto* row = driverui::row(12);
  row->addWidget(new driverui::Glyph({.glyph = glyph,
                                      .color = driverui::foreground(light),
                                      .size = 18,
                                      .tile = driverui::tint(light, 0.06),
                                      .tileSize = 36,
                                      .tileRadius = 10}));
  auto* texts = driverui::column(2);
  texts->addWidget(new driverui::Text(label, 12, 500, driverui::tint(light, 0.55)));
  auto* valueText = new driverui::Text(value, 14, 700, driverui::foreground(light));
  valueText->setWordWrap(true);
  texts->addWidget(valueText);
  row->addLayout(texts, 1);
  return driverui::box(row);
}

// A section heading of these sheets: capitals well below the sheet's own 20-px title, so that
// it also fits a narrow sheet.
QuillonSectionHeader* sheetsSectionHeader(const QString& title, bool light,
                                          QWidget* leading = nullptr) {
  return new QuillonSectionHeader(
      {.title = title,
       .leading = leading,
       .titleStyle = QuillonTextStyle{.pixelSize = 14,
                                      .weight = 800,
                                      .letterSpacing = 0.2,
                                      .color = driverui::foreground(light)}});
}

// driverui::box() turns the layout into a widget for the card, so the layout handed in must not
// already belong to another widget. The dark theme gets the stronger tint, 0.1 against 0.04.
QWidget* sheetsCard(QVBoxLayout* content, bool light) {
  return new QuillonCard(driverui::box(content),
                         {.color = driverui::tint(light, light ? 0.04 : 0.1), .borderRadius = 18});
}

// The raw status picks the icon and colour, while the text beside them is the ready display string
// from the caller. The raw value has to be passed as it is, since a translated one would match
// none of the tests and stay grey.
QWidget* sheetsStatusCard(const QString& status, const QString& text, bool light,
                          const AppLocalizations& l10n) {
  // These defaults stay for a status that matches none of the branches below, so an unknown or
  // empty one gives a grey tile with a plain icon.
  QuillonGlyph glyph = QuillonGlyph::RectPlain;
  QColor color(0xFF8E8E93);
  // Delivery needs an exact match, while the later tests look for a part of the text. For example,
  // "picked_up" contains "picked" and turns orange, whereas "ready_for_pickup" does not contain
  // it, reaches the "ready" test and turns blue. The first match wins, so the order matters for a
  // status that holds two of these words.
  if (status == QStringLiteral("delivered")) {
    glyph = QuillonGlyph::CheckCircle;
    color = QColor::fromRgba(kSheetsGreen);
  } else if (status.contains("picked")) {
    glyph = QuillonGlyph::Bag;
    color = QColor::fromRgba(kSheetsOrange);
  } else if (status.contains("accepted") || status.contains("ready")) {
    glyph = QuillonGlyph::Clock;
    color = QColor::fromRgba(kSheetsBlue);
  }
  auto* row = driverui::row(12);
  row->addWidget(new driverui::Glyph({.glyph = glyph,
                                      .color = Qt::white,
                                      .size = 24,
                                      .tile = color,
                                      .tileSize = 48,
                                      .tileRadius = 24}));
  auto* texts = driverui::column(2);
  texts->addWidget(new driverui::Text(l10n.tr(QStringLiteral("orderStatus")), 12, 500,
                                      driverui::tint(light, 0.55)));
  auto* statusText = new driverui::Text(text, 16, 700, driverui::foreground(light));
  statusText->setObjectName(QStringLiteral("details_status"));
  // A long status (German, French) wraps instead of widening the sheet's content past its edge.
  statusText->setWordWrap(true);
  texts->addWidget(statusText);
  row->addLayout(texts, 1);
  // sheetsCard() takes a vertical layout, so the single row is wrapped in a column.
  auto* column = driverui::column(0);
  column->addLayout(row);
  return sheetsCard(column, light);
}

// Builds one cart line from three parts: picture, texts and prices. The names and amounts come
// ready from orderboard::itemLine(), whereas the shipping line is read from the order record,
// which is why both the item and its order are passed in.
QWidget* sheetsItemLine(const Json& item, bool pounds, bool light, const AppLocalizations& l10n,
                        const Json& record) {
  const orderboard::ItemLine line = orderboard::itemLine(item, pounds, l10n);
  const AppSettings& settings = AppSettings::instance();
  const QColor fg = driverui::foreground(light);
  auto* row = driverui::row(12);
  // The view gets a fixed 60 by 60 size, so the texts start at the same place whether or not the
  // item has an image.
  auto* picture = new NetworkImageView({.cornerRadius = 12});
  picture->setFixedSize(60, 60);
  auto* fallbackColumn = driverui::column(0);
  fallbackColumn->addStretch(1);
  fallbackColumn->addWidget(
      new driverui::Glyph(
          {.glyph = QuillonGlyph::Box, .color = driverui::tint(light, 0.5), .size = 22}),
      0, Qt::AlignHCenter);
  // The count under the box icon appears only when the item names no image. With quantity 3 the
  // tile reads "3x", and with quantity 1 the icon stands alone.
  if (line.image.isEmpty() && line.quantity > 1) {
    fallbackColumn->addWidget(new driverui::Text(orderboard::numberText(line.quantity) + "x", 11,
                                                 700, driverui::tint(light, 0.6)),
                              0, Qt::AlignHCenter);
  }
  fallbackColumn->addStretch(1);
  auto* fallback = new driverui::Panel(
      {.fill = driverui::tint(light, 0.06), .radius = 12, .padding = QMargins(0, 0, 0, 0)});
  fallback->column()->addLayout(fallbackColumn);
  picture->setFallback(fallback);
  // An item without an image gets no candidates at all, which leaves the fallback tile set above
  // as its picture.
  if (!line.image.isEmpty()) picture->setCandidates(ApiConfig::getImageUrlCandidates(line.image));
  // Top alignment keeps the picture level with the name when the texts beside it run over several
  // lines.
  row->addWidget(picture, 0, Qt::AlignTop);

  auto* middle = driverui::column(4);
  auto* name = new driverui::Text(line.name, 15, 700, fg);
  name->setObjectName(QStringLiteral("item_name"));
  name->setWordWrap(true);
  middle->addWidget(name);
  auto* chips = driverui::row(6);
  QWidget* quantity = driverui::pill(line.quantityLabel, QColor::fromRgba(kSheetsBlue),
                                     driverui::withAlpha(QColor::fromRgba(kSheetsBlue), 0.12), 12);
  quantity->setObjectName(QStringLiteral("item_quantity"));
  chips->addWidget(quantity);
  if (!line.category.isEmpty()) {
    chips->addWidget(driverui::pill(line.category, fg, driverui::tint(light, 0.06), 12, 500));
  }
  // The stretch takes the spare width, so the pills keep their natural size at the left edge.
  chips->addStretch(1);
  middle->addLayout(chips);
  if (!line.description.isEmpty()) {
    auto* description = new driverui::Text(line.description, 12, 400, driverui::tint(light, 0.6));
    description->setWordWrap(true);
    middle->addWidget(description);
  }
  // Missing and empty texts are skipped before joining, so the bullet appears only between two
  // real values: "3 days" alone is shown without one. When both are absent, the whole shipping row
  // is left out.
  QStringList shipping;
  for (const char* key : {"product_delivery_time", "product_shipping_provider"}) {
    if (const std::optional<QString> text = json::firstText(record, {key});
        text && !text->isEmpty()) {
      shipping << *text;
    }
  }
  if (!shipping.isEmpty()) {
    auto* ship = driverui::row(4);
    ship->addWidget(new driverui::Glyph(
        {.glyph = QuillonGlyph::Box, .color = driverui::tint(light, 0.5), .size = 12}));
    ship->addWidget(new driverui::Text(shipping.join(QStringLiteral(" • ")), 11, 500,
                                       driverui::tint(light, 0.55)),
                    1);
    middle->addLayout(ship);
  }
  // The middle column has the only stretch factor in the row, so wrapping happens there while the
  // picture and prices keep the width they need.
  row->addLayout(middle, 1);

  auto* prices = driverui::column(2);
  auto* total = new driverui::Text(settings.formatCurrency(line.lineTotalUsd), 16, 700, fg);
  total->setObjectName(QStringLiteral("item_total"));
  total->setAlignment(Qt::AlignRight);
  prices->addWidget(total);
  if (!line.amountText.isEmpty()) {
    auto* amount = new driverui::Text(line.amountText, 12, 500, driverui::tint(light, 0.6));
    amount->setObjectName(QStringLiteral("item_amount"));
    amount->setAlignment(Qt::AlignRight);
    prices->addWidget(amount);
  }
  // The suffix is appended without a space and must bring its own separator, so a price text of
  // 2.50 with the suffix "/kg" reads "2.50/kg". An empty suffix means the unit price is not shown.
  if (!line.unitSuffix.isEmpty()) {
    auto* unit = new driverui::Text(settings.formatCurrency(line.unitPriceUsd) + line.unitSuffix,
                                    12, 500, driverui::tint(light, 0.6));
    unit->setObjectName(QStringLiteral("item_unit_price"));
    unit->setAlignment(Qt::AlignRight);
    prices->addWidget(unit);
  }
  // Pushes the prices to the top so that the total stays level with the item name.
  prices->addStretch(1);
  row->addLayout(prices);
  return driverui::box(row);
}

}  // namespace

// Fetches the newest state of the order first, then builds the whole sheet in one pass and shows
// it. A failed fetch does not stop it: the sheet then shows the record as it was passed in. The
// order is a by-value parameter because it has to stay alive across the suspension.
QCoro::Task<void> MovexaOrdersPage::_openOrderDetailsModal(OrderRecord order) {
  // The page can be destroyed while the request is under way, so it is tracked here and tested
  // before any member is touched again. The callbacks below use the same guard, since they run
  // long after this function has ended.
  QPointer self(this);
  QString status = orderboard::statusOf(*order);
  const Json id = orderboard::orderId(*order);
  // An order without an id cannot be requested, so the fetch is skipped and nothing suspends. That
  // is why the test of self sits inside this branch.
  if (!id.is_null()) {
    ApiRequest request;
    request.path =
        QStringLiteral("/api/movexa/orders/") + ApiClient::segment(orderboard::idText(id));
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return;
    const Json fresh = reply.member("order");
    // All three conditions must hold before the record is touched. An answered request that was
    // refused falls through silently, and one that got no answer is logged below.
    if (reply.status == 200 && reply.success() && fresh.is_object()) {
      // Only these five keys are taken over, so the cart, addresses and prices stay as they were
      // in the passed record. A key that the reply lacks is overwritten with null, not kept, so a
      // withdrawn code does not linger from earlier.
      for (const char* key : {"status", "securityCode", "qrCode", "requires_cleaning_certificate",
                              "cleaning_certificate_url"}) {
        (*order)[key] = fresh.value(key, Json());
      }
      // The status was read before the request, so it has to be read again here. The status card
      // and the QR condition below both use this local value and not the record.
      status = orderboard::statusOf(fresh);
    } else if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Order details: ") + reply.error);
    }
  }
  // The page may still exist and yet have left the screen during the request. In that case no
  // sheet is built and loadFinished is not emitted.
  if (!attached()) co_return;

  // Theme, language and settings are read after the suspension, so the sheet matches what is in
  // force when it opens and not when the order was tapped.
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  const QColor fg = driverui::foreground(light);
  // This is a reference into the order and is good only while this function runs. The callbacks
  // that need the order later capture order itself instead.
  const Json& record = *order;

  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("order_details_sheet"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 8, 0, 0);
  outer->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  auto* head = driverui::row(10);
  head->setContentsMargins(20, 8, 20, 8);
  head->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Bag, .color = fg, .size = 24}));
  head->addWidget(new driverui::Text(l10n.tr(QStringLiteral("orderDetails")), 20, 700, fg), 1);
  // The resume button appears only when this very order is the one being navigated. The handler
  // reads _activeNavigationOrder at the moment of the tap, so it follows whatever is active by
  // then.
  if (_isOrderActiveInNavigation(record)) {
    // The sheet is captured as a plain pointer because the button sits inside it and cannot be
    // tapped once the sheet is gone. The page has no such tie to the button, hence the guarded
    // pointer. The sheet is asked to close before the next one opens.
    auto* resume = QuillonButton::icon(
        {.glyph = QuillonGlyph::Pin},
        [self, sheet] {
          QuillonHaptics::mediumImpact();
          sheetsClose(sheet);
          if (self) self->_openNavigationModal(self->_activeNavigationOrder);
        },
        {.backgroundColor = QColor::fromRgba(kSheetsGreen), .foregroundColor = QColor(Qt::white)});
    resume->setObjectName(QStringLiteral("details_resume"));
    head->addWidget(resume);
  }
  // An id of 42 reads "#42", and an order without an id shows the translated placeholder after the
  // sign.
  QWidget* chip =
      driverui::pill(QStringLiteral("#") + (id.is_null() ? l10n.tr(QStringLiteral("naValue"))
                                                         : orderboard::idText(id)),
                     fg, driverui::tint(light, 0.08), 13, 700);
  chip->setObjectName(QStringLiteral("details_id"));
  head->addWidget(chip);
  // The header is added outside the scroll area, so the title, resume button and id stay in view
  // while the body scrolls.
  outer->addLayout(head);

  auto* scroll = new QScrollArea;
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the body follow the width of the viewport. Without this the body would keep its own
  // preferred width, and with the horizontal bar switched off the part beyond the edge could not
  // be reached.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* bodyWidget = new QWidget;
  auto* body = new QVBoxLayout(bodyWidget);
  body->setContentsMargins(20, 4, 20, 24);
  body->setSpacing(14);

  body->addWidget(
      sheetsStatusCard(status, orderboard::statusDisplayText(status, l10n), light, l10n));
  // This has to come after the fetch, because two of the five refreshed keys concern the cleaning
  // certificate.
  body->addWidget(buildCleaningCertificateSection(order, true));

  const Json* driverName = json::first(record, {"driverName"});
  const Json* securityCode = json::first(record, {"securityCode"});
  const Json* qrCode = json::first(record, {"qrCode"});
  // The card is left out altogether when the record has none of the three values. Inside it, each
  // part is added on its own, so one that is missing leaves no gap.
  if (driverName || securityCode || qrCode) {
    auto* codes = driverui::column(10);
    if (driverName) {
      auto* line = driverui::row(8);
      line->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Box, .color = fg, .size = 18}));
      line->addWidget(new driverui::Text(l10n.tr(QStringLiteral("driverLabel")), 12, 500,
                                         driverui::tint(light, 0.55)),
                      1);
      codes->addLayout(line);
      auto* name = new driverui::Text(json::text(*driverName).value_or(QString()), 22, 700, fg);
      name->setAlignment(Qt::AlignCenter);
      codes->addWidget(name);
      codes->addWidget(new QuillonDivider);
    }
    if (securityCode) {
      codes->addWidget(new driverui::Text(l10n.tr(QStringLiteral("securityCode")), 12, 500,
                                          driverui::tint(light, 0.55)));
      auto* code = new driverui::Text(json::text(*securityCode).value_or(QString()), 36, 800, fg);
      code->setObjectName(QStringLiteral("details_security_code"));
      // The system's fixed-width font comes with its own size and weight, so both are set on it
      // before it replaces the label's font. AbsoluteSpacing adds 8 pixels between characters
      // rather than a percentage, which makes the code easier to read out.
      QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      mono.setPixelSize(36);
      mono.setWeight(QFont::Bold);
      mono.setLetterSpacing(QFont::AbsoluteSpacing, 8);
      code->setFont(mono);
      code->setAlignment(Qt::AlignCenter);
      auto* frame = new driverui::Panel({.fill = light ? QColor(Qt::white) : QColor(Qt::black),
                                         .radius = 14,
                                         .border = driverui::tint(light, 0.2)});
      frame->column()->addWidget(code);
      codes->addWidget(frame);
      auto* hint = new driverui::Text(l10n.tr(QStringLiteral("showThisCodeToCustomer")), 12, 500,
                                      driverui::tint(light, 0.55));
      hint->setAlignment(Qt::AlignCenter);
      codes->addWidget(hint);
    }
    // The QR code needs the exact status "picked_up", a narrower test than the one that colours
    // the status card. At other stages the value is not shown even if the record carries it.
    if (qrCode && status == QStringLiteral("picked_up")) {
      codes->addWidget(new QuillonDivider);
      codes->addWidget(new driverui::Text(l10n.tr(QStringLiteral("qrCode")), 12, 500,
                                          driverui::tint(light, 0.55)));
      // A string is used as it is, because dump() would wrap it in quotation marks and the scanner
      // would read those too. Any other JSON value, such as an object, is encoded as its JSON
      // text.
      const QString payload = qrCode->is_string()
                                  ? QString::fromStdString(qrCode->get<std::string>())
                                  : QString::fromStdString(qrCode->dump());
      // The view is created without a parent so that it can be tested first. It joins the layout,
      // which then takes care of it, only if the payload could be encoded.
      auto* qr = new QuillonQrCodeView(payload, 200, nullptr, 16);
      qr->setObjectName(QStringLiteral("details_qr"));
      if (qr->isValid()) {
        codes->addWidget(qr, 0, Qt::AlignHCenter);
      } else {
        // A text that cannot be encoded shows the placeholder in the code's place.
        delete qr;
        auto* placeholderColumn = driverui::column(6);
        placeholderColumn->addStretch(1);
        placeholderColumn->addWidget(
            new driverui::Glyph(
                {.glyph = QuillonGlyph::Grid, .color = QColor(0xFF8E8E93), .size = 40}),
            0, Qt::AlignHCenter);
        auto* missing = new driverui::Text(l10n.tr(QStringLiteral("qrCodeNotAvailable")), 13, 600,
                                           QColor(0xFF8E8E93));
        missing->setAlignment(Qt::AlignCenter);
        placeholderColumn->addWidget(missing);
        placeholderColumn->addStretch(1);
        QWidget* placeholder = driverui::box(placeholderColumn);
        // The same 200 as the QR view was given, so the card keeps a similar height with or
        // without a usable code.
        placeholder->setFixedSize(200, 200);
        codes->addWidget(placeholder, 0, Qt::AlignHCenter);
      }
      auto* hint = new driverui::Text(l10n.tr(QStringLiteral("customerCanScanForVerification")), 12,
                                      500, driverui::tint(light, 0.55));
      hint->setAlignment(Qt::AlignCenter);
      codes->addWidget(hint);
    }
    QWidget* card = sheetsCard(codes, light);
    card->setObjectName(QStringLiteral("details_code_card"));
    body->addWidget(card);
  }

  const QString username = json::firstText(record, {"username"}).value_or(QString());
  // A missing field and an empty one are treated alike and give the translated "not provided"
  // text. The lambda holds references to locals, so it must not be stored or used in a callback.
  const auto textOr = [&record, &l10n](const char* key) {
    const std::optional<QString> text = json::firstText(record, {key});
    return text && !text->isEmpty() ? *text : l10n.tr(QStringLiteral("notProvided"));
  };
  auto* customer = driverui::column(10);
  customer->addWidget(sheetsSectionHeader(l10n.tr(QStringLiteral("customerInformation")), light));
  customer->addWidget(sheetsDetailRow(
      l10n.tr(QStringLiteral("name")),
      username.isEmpty() ? l10n.tr(QStringLiteral("unknownUser")) : QStringLiteral("@") + username,
      QuillonGlyph::Person, light));
  customer->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("phone")), textOr("customer_phone"),
                                      QuillonGlyph::Phone, light));
  customer->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("email")), textOr("customer_email"),
                                      QuillonGlyph::Mail, light));
  customer->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("deliveryAddress")),
                                      orderboard::deliveryAddressText(record, l10n),
                                      QuillonGlyph::Pin, light));
  body->addWidget(sheetsCard(customer, light));

  // The name is worked out once and captured by the seller tile further down, so the pickup card
  // and the message sheet show the same one.
  const QString business = orderboard::businessName(record, l10n);
  auto* pickup = driverui::column(10);
  pickup->addWidget(sheetsSectionHeader(l10n.tr(QStringLiteral("pickupInformation")), light));
  pickup->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("business")), business,
                                    QuillonGlyph::Buildings, light));
  pickup->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("pickupAddress")),
                                    orderboard::pickupAddress(record, l10n), QuillonGlyph::Pin,
                                    light));
  pickup->addWidget(sheetsDetailRow(l10n.tr(QStringLiteral("contactPhone")),
                                    orderboard::sellerPhone(record, l10n), QuillonGlyph::Phone,
                                    light));
  body->addWidget(sheetsCard(pickup, light));

  auto* items = driverui::column(10);
  items->addWidget(sheetsSectionHeader(l10n.tr(QStringLiteral("orderItems")), light));
  const Json* cart = json::first(record, {"cart"});
  const bool pounds = settings.effectiveWeightUnit() == QStringLiteral("Pounds");
  // The null test must come first, since the later ones dereference the pointer. A missing cart, a
  // value that is not an array and an empty array all end in the same "no items" line.
  if (!cart || !cart->is_array() || cart->empty()) {
    auto* none = new driverui::Text(l10n.tr(QStringLiteral("noItemsFound")), 13, 400,
                                    driverui::tint(light, 0.55));
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    items->addWidget(none);
  } else {
    for (size_t i = 0; i < cart->size(); ++i) {
      // The divider goes before each item except the first, so three items get two dividers. Its
      // left margin of 72 is the 60-pixel picture plus the row's gap of 12, which lines it up with
      // the item texts.
      if (i > 0) items->addWidget(new QuillonDivider({.margin = QMargins(72, 4, 0, 4)}));
      // The whole record goes along with the item because the delivery time and provider belong to
      // the order, so the same shipping line appears under each of its items.
      items->addWidget(sheetsItemLine((*cart)[i], pounds, light, l10n, record));
    }
  }
  // The earnings row follows in both cases, so it is shown even for an order with no items.
  items->addWidget(new QuillonDivider);
  auto* earningsRow = driverui::row(10);
  earningsRow->addWidget(new driverui::Glyph(
      {.glyph = QuillonGlyph::CreditCard, .color = QColor::fromRgba(kSheetsGreen), .size = 20}));
  earningsRow->addWidget(new driverui::Text(l10n.tr(QStringLiteral("yourEarnings")), 14, 600, fg),
                         1);
  auto* earnings = new driverui::Text(settings.formatCurrency(orderboard::earnings(record)), 18,
                                      800, QColor::fromRgba(kSheetsGreen));
  earnings->setObjectName(QStringLiteral("details_earnings"));
  earningsRow->addWidget(earnings);
  items->addLayout(earningsRow);
  body->addWidget(sheetsCard(items, light));

  auto* contact = driverui::column(6);
  contact->addWidget(sheetsSectionHeader(l10n.tr(QStringLiteral("contact")), light));
  // Without a username the message sheet is addressed to the translated word for customer. With
  // one it gets the name with a leading @, as in the customer card.
  const QString customerName =
      username.isEmpty() ? l10n.tr(QStringLiteral("customer")) : QStringLiteral("@") + username;
  // Both contact tiles work alike: close this sheet, then open the message sheet if the page still
  // exists. They differ in the name shown and in the role string, "customer" or "seller", which
  // tells _showMessageBottomSheet() which side to write to.
  auto* messageCustomer = QuillonListTile::navigation(
      {.glyph = QuillonGlyph::ChatBubble, .size = 18}, l10n.tr(QStringLiteral("messageCustomer")),
      [self, sheet, order, customerName] {
        QuillonHaptics::lightImpact();
        sheetsClose(sheet);
        if (self) self->_showMessageBottomSheet(order, customerName, QStringLiteral("customer"));
      },
      QStringLiteral("Send a message to ") +
          (username.isEmpty() ? QStringLiteral("customer") : QStringLiteral("@") + username));
  messageCustomer->setObjectName(QStringLiteral("details_message_customer"));
  contact->addWidget(messageCustomer);
  auto* messageSeller = QuillonListTile::navigation(
      {.glyph = QuillonGlyph::Buildings, .size = 18}, l10n.tr(QStringLiteral("messageSeller")),
      [self, sheet, order, business] {
        QuillonHaptics::lightImpact();
        sheetsClose(sheet);
        if (self) self->_showMessageBottomSheet(order, business, QStringLiteral("seller"));
      },
      QStringLiteral("Send a message to ") + business);
  messageSeller->setObjectName(QStringLiteral("details_message_seller"));
  contact->addWidget(messageSeller);
  body->addWidget(sheetsCard(contact, light));

  // The infinite width asks the button to fill the sheet. Like the tiles above, it closes this
  // sheet before the report sheet opens.
  auto* report = new QuillonButton({.label = l10n.tr(QStringLiteral("reportIssue")),
                                    .onPressed =
                                        [self, sheet, order] {
                                          QuillonHaptics::mediumImpact();
                                          sheetsClose(sheet);
                                          if (self) self->_showReportIssueBottomSheet(order);
                                        },
                                    .leadingIcon = {.glyph = QuillonGlyph::Warning},
                                    .isSecondary = true,
                                    .width = std::numeric_limits<double>::infinity(),
                                    .height = 56});
  report->setObjectName(QStringLiteral("details_report_issue"));
  body->addWidget(report);
  // Collects spare height at the bottom, so a short order keeps its cards together at the top
  // instead of spreading them out.
  body->addStretch(1);
  // The body is handed over once its layout is filled, and the scroll area owns it from then on.
  scroll->setWidget(bodyWidget);
  outer->addWidget(scroll, 1);
  // Emitted when the widgets are complete but before the sheet is shown, so a directly connected
  // slot runs before the sheet is on screen.
  emit loadFinished(QStringLiteral("details"));
  (void)QuillonBottomSheet::show(sheet, this);
}

// --- Join --------------------------------------------------------------------------------------

namespace {

// Asks for a security code and hands it to joinOrderBySecurityCode(). A press checks the text and
// locks the buttons, then the coroutine does the rest: it unlocks them after a failure or closes
// the sheet after a success. The sheet and the page may each disappear during the request, so both
// sides hold guarded pointers.
class JoinOrderSheet final : public QWidget {
 public:
  JoinOrderSheet(MovexaOrdersPage* page, bool light) : _page(page), _light(light) {
    setObjectName(QStringLiteral("join_order_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    const QColor fg = driverui::foreground(light);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
    auto* head = driverui::row(12);
    head->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Loop,
                                         .color = fg,
                                         .size = 22,
                                         .tile = driverui::tint(light, 0.06),
                                         .tileSize = 44,
                                         .tileRadius = 14}));
    auto* titles = driverui::column(2);
    titles->addWidget(new driverui::Text(l10n.tr(QStringLiteral("joinOrder")), 20, 700, fg));
    titles->addWidget(new driverui::Text(l10n.tr(QStringLiteral("enterSecurityCodeToJoin")), 13,
                                         400, driverui::tint(light, 0.6)));
    head->addLayout(titles, 1);
    column->addLayout(head);
    QuillonTextStyle style;
    style.pixelSize = 24;
    style.weight = 700;
    style.letterSpacing = 4;
    // The capitals setting only helps while typing. What is sent does not depend on it, because
    // code() converts the text to upper case itself.
    _field = new QuillonTextField({.hint = l10n.tr(QStringLiteral("ABC123")),
                                   .keyboardType = QuillonKeyboardType::Text,
                                   .autofocus = true,
                                   .textAlign = Qt::AlignCenter,
                                   .textCapitalization = QuillonCapitalization::Characters,
                                   .style = style});
    _field->setObjectName(QStringLiteral("join_code"));
    auto* fieldColumn = driverui::column(0);
    fieldColumn->addWidget(_field);
    column->addWidget(
        new QuillonCard(driverui::box(fieldColumn), {.color = driverui::tint(light, 0.04)}));
    auto* info = driverui::row(8);
    info->addWidget(new driverui::Glyph(
        {.glyph = QuillonGlyph::Info, .color = driverui::tint(light, 0.5), .size = 16}));
    auto* infoText = new driverui::Text(l10n.tr(QStringLiteral("getSecurityCode")), 12, 400,
                                        driverui::tint(light, 0.6));
    infoText->setWordWrap(true);
    info->addWidget(infoText, 1);
    column->addLayout(info);
    // Both buttons start with empty options. Their labels and handlers are set in updateButtons(),
    // so there is one place that describes them for the idle and the busy state.
    _join = new QuillonButton(QuillonButtonOptions{});
    _join->setObjectName(QStringLiteral("join_confirm"));
    _cancel = new QuillonButton(QuillonButtonOptions{});
    _cancel->setObjectName(QStringLiteral("join_cancel"));
    column->addWidget(_join);
    column->addWidget(_cancel);
    column->addStretch(1);
    // Must come after both buttons exist, because updateButtons() uses the two pointers without
    // testing them.
    updateButtons();
  }

  void setBusy(bool busy) {
    _busy = busy;
    updateButtons();
  }
  // Spaces around the code and lower case do not matter: " ab12c " becomes "AB12C". A text of
  // spaces alone becomes empty, which press() rejects.
  [[nodiscard]] QString code() const { return _field->text().trimmed().toUpper(); }

 private:
  // Sets the full options of both buttons from _busy. While it is true the handlers are empty
  // functions, so neither a second request nor a cancel can be started during a join.
  void updateButtons() {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    // The handlers capture guarded pointers instead of this, so one that is called after the sheet
    // or the page has gone does nothing.
    QPointer<JoinOrderSheet> guard(this);
    QPointer<MovexaOrdersPage> page(_page);
    _join->setOptions({.label = l10n.tr(QStringLiteral("joinOrder")),
                       .onPressed = _busy ? std::function<void()>()
                                          : [guard, page] {
                                              if (guard && page) guard->press(page);
                                            },
                       .isLoading = _busy,
                       .width = std::numeric_limits<double>::infinity()});
    _cancel->setOptions({.label = l10n.tr(QStringLiteral("cancel")),
                         .onPressed = _busy ? std::function<void()>()
                                            : [guard] {
                                                if (guard) sheetsClose(guard);
                                              },
                         .isSecondary = true,
                         .width = std::numeric_limits<double>::infinity()});
  }
  void press(MovexaOrdersPage* page);

  QPointer<MovexaOrdersPage> _page;
  bool _light;
  // True from an accepted press until a failure. A success leaves it true, so the buttons stay
  // locked while the sheet closes.
  bool _busy = false;
  // These three are owned by the sheet through its layouts, so there is nothing to delete by hand.
  QuillonTextField* _field = nullptr;
  QuillonButton* _join = nullptr;
  QuillonButton* _cancel = nullptr;
};

// Sends the code, then reports a failure on the sheet, or closes it and reloads the accepted
// orders. The parameters are taken by value because references could dangle once the coroutine
// suspends. The page must exist when it is called, since its language is read before the first
// wait.
QCoro::Task<void> joinOrderBySecurityCode(QPointer<MovexaOrdersPage> page,
                                          QPointer<JoinOrderSheet> sheet, QString code) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
  Json body = Json::object();
  body["security_code"] = code.toStdString();
  // Without a known driver id an empty string is sent, so the key is present in the request either
  // way.
  const std::optional<QString> driverId = MovexaOrdersPage::boardDriverId();
  body["driver_id"] = driverId.value_or(QString()).toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/orders/join");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // Without the page there is nothing left to reload or to signal, so the function ends without
  // loadFinished.
  if (!page) co_return;
  // An empty text stands for success from here on, so each failing branch below has to fill it.
  QString failure;
  const Json message = reply.member("message");
  const QString messageText =
      message.is_string() ? QString::fromStdString(message.get<std::string>()) : QString();
  // The unanswered case is tested first because there is no meaningful status or server message
  // then. For the others the server's own message is preferred, and a translated text stands in
  // when it is missing or not a string.
  if (!reply.answered()) {
    failure = reply.error;
  } else if (reply.status != 200) {
    failure = QStringLiteral("Exception: ") +
              (messageText.isEmpty() ? l10n.tr(QStringLiteral("failedToJoinOrder")) : messageText);
  } else if (reply.json.value("success", Json()) != Json(true)) {
    failure =
        QStringLiteral("Exception: ") +
        (messageText.isEmpty() ? l10n.tr(QStringLiteral("Failed to join order")) : messageText);
  }
  if (!failure.isEmpty()) {
    // The code is never written to the console.
    consoleLine(QStringLiteral("❌ Join order failed (HTTP %1)").arg(reply.status));
    // If the sheet was closed in the meantime there is nowhere to show the error, so the failure
    // is just logged and signalled. Otherwise the buttons are unlocked with the typed code still
    // in place, and the driver can correct it and try again.
    if (sheet) {
      sheet->setBusy(false);
      TopNotification::error(sheet, orderboard::joinFailureText(failure, l10n));
    }
    emit page->loadFinished(QStringLiteral("join"));
    co_return;
  }
  // The id serves only the success message, where an order_id of 42 gives "(#42)". A reply without
  // an order object leaves it empty and does not turn the join into a failure.
  const Json joined = reply.member("order");
  const QString joinedId =
      joined.is_object() ? orderboard::idText(joined.value("order_id", Json())) : QString();
  // Closing comes before the reload so that the driver is not kept waiting in the sheet. The
  // success message then belongs to the page, because the sheet may be gone by that time.
  if (sheet) sheetsClose(sheet);
  co_await page->_loadAcceptedOrders();
  // The reload is a second suspension, so the earlier test of the page no longer counts and has to
  // be repeated.
  if (!page) co_return;
  TopNotification::success(page, l10n.tr(QStringLiteral("orderJoinedSuccessfully")) +
                                     QStringLiteral(" (#") + joinedId + QLatin1Char(')'));
  emit page->loadFinished(QStringLiteral("join"));
}

// Defined after the coroutine because it calls it, while the class above needs just the
// declaration.
void JoinOrderSheet::press(MovexaOrdersPage* page) {
  const QString typed = code();
  if (typed.isEmpty()) {
    TopNotification::warning(
        this, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("pleaseEnterASecurityCode")));
    return;
  }
  // This must come before the call. A QCoro task starts at once and runs up to its first real
  // wait, so a request that failed immediately would unlock the buttons inside the call, and
  // setting busy afterwards would lock them for good.
  setBusy(true);
  (void)joinOrderBySecurityCode(QPointer<MovexaOrdersPage>(page), QPointer<JoinOrderSheet>(this),
                                typed);
}

}  // namespace

void MovexaOrdersPage::_showJoinOrderDialog() {
  auto* sheet = new JoinOrderSheet(this, AppSettings::instance().isLightMode(this));
  (void)QuillonBottomSheet::show(sheet, this);
}

// --- Pricing -----------------------------------------------------------------------------------

QCoro::Task<void> MovexaOrdersPage::_openPricingSettings() {
  // The settings are loaded before the sheet is created because PricingSheet reads the prices
  // once, in its constructor, and does not follow later changes. The page is checked after the
  // wait, as it may have been closed or have left the screen.
  QPointer self(this);
  co_await _loadDriverPricingSettings(true);
  if (!self || !attached()) co_return;
  _showRequestPricingSettingsSheet();
}

namespace {

QuillonInputFormatter pricingRtlFormatter() {
  // The reformatted text can differ in length from what was typed, so the old caret position may
  // no longer fit. The caret goes to the end instead.
  return [](const QuillonEditValue& before, const QuillonEditValue& after) {
    return QuillonEditValue::atEnd(orderboard::currencyRtlFormat(before.text, after.text));
  };
}

// Edits two prices in the driver's currency and distance unit, though the page keeps them in US
// dollars, the transport price per kilometre. The constructor converts for display and
// handleSave() converts back. The members are public because pricingSave() and the page method
// that opens the sheet write to them directly.
class PricingSheet final : public QWidget {
 public:
  PricingSheet(MovexaOrdersPage* page, bool light) : _page(page), _light(light) {
    setObjectName(QStringLiteral("pricing_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    const QString symbol = AppSettings::instance().currencySymbol();
    // Read once, so the hint and the layout of the conversion line agree for as long as the sheet
    // is open.
    _miles = page->_useMilesForPricingInput();
    // The backend keeps US dollars; the fields show the display currency.
    _rate = AppSettings::instance().convertCurrency(1.0);
    // Written as a negation so that NaN is caught as well, which a test for "<= 0" would let
    // through. handleSave() divides by this rate, so it must be above zero. With 1.0 the fields
    // show plain dollar amounts.
    if (!(_rate > 0)) _rate = 1.0;
    // Distance first, then currency: at a rate of 0.9 a price of 2.00 dollars per kilometre starts
    // as 1.80 in the field when kilometres are used.
    _initial = page->_kmToSelectedDistancePrice(page->pricePerKm()) * _rate;
    const QColor fg = driverui::foreground(light);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
    auto* head = driverui::row(10);
    head->addWidget(
        new driverui::Glyph({.glyph = QuillonGlyph::Settings, .color = fg, .size = 22}));
    head->addWidget(new driverui::Text(QStringLiteral("Request Settings"), 20, 700, fg), 1);
    column->addLayout(head);
    auto* note = new driverui::Text(
        QStringLiteral("Transport pricing is stored in database as price per kilometer."), 12, 400,
        driverui::tint(light, 0.6));
    note->setWordWrap(true);
    column->addWidget(note);
    QPointer<PricingSheet> guard(this);
    // The formatters are listed in the order digits first, then money format, so the money step is
    // meant to see digits and no separators or letters. The price field also has a change handler,
    // because the conversion line depends on it.
    _price = new QuillonTextField(
        {.hint = l10n.tr(QStringLiteral("Price per")) + QLatin1Char(' ') +
                 (_miles ? QStringLiteral("mile") : QStringLiteral("kilometer")) +
                 QStringLiteral(" (") + symbol + QLatin1Char(')'),
         .keyboardType = QuillonKeyboardType::Decimal,
         .inputFormatters = {quillonDigitsOnly(), pricingRtlFormatter()},
         .textAlign = Qt::AlignRight,
         .onChanged = [guard](const QString&) {
           if (guard) guard->updateConversion();
         }});
    _price->setObjectName(QStringLiteral("pricing_price"));
    _price->setText(orderboard::formatMoneyRtl(_initial));
    _conversion = new driverui::Text(QString(), 12, 500, driverui::tint(light, 0.6));
    _conversion->setObjectName(QStringLiteral("pricing_conversion"));
    auto* transport = driverui::column(10);
    transport->addWidget(sheetsSectionHeader(
        l10n.tr(QStringLiteral("Transport Pricing")), light,
        new driverui::Glyph({.glyph = QuillonGlyph::Car, .color = fg, .size = 18})));
    transport->addWidget(_price);
    transport->addWidget(_conversion);
    column->addWidget(
        new QuillonCard(driverui::box(transport), {.color = driverui::tint(light, 0.04)}));
    _cleaning =
        new QuillonTextField({.hint = l10n.tr(QStringLiteral("Cleaning certificate price")) +
                                      QStringLiteral(" (") + symbol + QLatin1Char(')'),
                              .keyboardType = QuillonKeyboardType::Decimal,
                              .inputFormatters = {quillonDigitsOnly(), pricingRtlFormatter()},
                              .textAlign = Qt::AlignRight});
    _cleaning->setObjectName(QStringLiteral("pricing_cleaning"));
    // The certificate price is a flat amount, so only the currency rate applies and no distance
    // conversion. For the same reason this field has no conversion line to keep up to date.
    _cleaning->setText(orderboard::formatMoneyRtl(page->cleaningCertificatePrice() * _rate));
    auto* surcharge = driverui::column(10);
    surcharge->addWidget(sheetsSectionHeader(
        l10n.tr(QStringLiteral("Surcharge")), light,
        new driverui::Glyph({.glyph = QuillonGlyph::Document, .color = fg, .size = 18})));
    surcharge->addWidget(_cleaning);
    column->addWidget(
        new QuillonCard(driverui::box(surcharge), {.color = driverui::tint(light, 0.04)}));
    _save = new QuillonButton(QuillonButtonOptions{});
    _save->setObjectName(QStringLiteral("pricing_save"));
    column->addWidget(_save);
    column->addStretch(1);
    // Both calls need the widgets created above. They fill in the conversion line and the save
    // button, which have been empty so far.
    updateConversion();
    updateSave();
  }

  // Shows what the typed price means per kilometre and, for miles, per mile as well. The amounts
  // stay in the display currency here, since the division by _rate happens only when saving.
  void updateConversion() {
    const QString symbol = AppSettings::instance().currencySymbol();
    // Text that cannot be parsed falls back to the opening price, so the line keeps showing a
    // sensible amount while the field is being cleared or retyped.
    const double v = orderboard::parseMoneyRtl(_price->text()).value_or(_initial);
    const double k = _page ? _page->_selectedDistancePriceToKm(v) : v;
    if (_miles) {
      // A mile is about 1.609 km, so a mile costs more than a kilometre by that factor: 2.00 per
      // kilometre is shown as about 3.22 per mile.
      _conversion->setText(
          QStringLiteral("Shown: ") + orderboard::formatMoneyRtl(k * orderboard::kKmPerMile) +
          QLatin1Char(' ') + symbol + QStringLiteral("/mi  •  Stored: ") +
          orderboard::formatMoneyRtl(k) + QLatin1Char(' ') + symbol + QStringLiteral("/km"));
    } else {
      _conversion->setText(QStringLiteral("Shown & Stored: ") + orderboard::formatMoneyRtl(k) +
                           QLatin1Char(' ') + symbol + QStringLiteral("/km"));
    }
  }

  // Rebuilds the button from _saving, so it has to be called after each change of that flag.
  // During a save the handler is an empty function, which keeps a second tap from sending the
  // prices twice.
  void updateSave() {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    QPointer<PricingSheet> guard(this);
    _save->setOptions({.label = l10n.tr(QStringLiteral("Save")),
                       .onPressed = _saving ? std::function<void()>()
                                            : [guard] {
                                                if (guard) guard->handleSave();
                                              },
                       .leadingIcon = {.glyph = QuillonGlyph::Check},
                       .isLoading = _saving,
                       .width = std::numeric_limits<double>::infinity(),
                       .height = 48});
  }

  void handleSave();

  QPointer<MovexaOrdersPage> _page;
  bool _light;
  bool _miles = false;
  bool _saving = false;
  // The transport price at opening, already in the display currency and the chosen distance unit.
  // It is also what updateConversion() falls back on.
  double _initial = 0;
  // Units of the display currency for one US dollar. Multiply to show an amount and divide to
  // store it.
  double _rate = 1.0;
  // What the fields showed at opening: an untouched field saves the stored value itself.
  QString _priceAtOpening;
  QString _cleaningAtOpening;
  QuillonTextField* _price = nullptr;
  QuillonTextField* _cleaning = nullptr;
  driverui::Text* _conversion = nullptr;
  QuillonButton* _save = nullptr;
};

// Expects both prices in dollars, with the transport price per kilometre, so the caller has to
// convert them first. Sheet and page are guarded separately: the driver may close the sheet during
// the save while the page lives on and can still show the result.
QCoro::Task<void> pricingSave(QPointer<PricingSheet> sheet, QPointer<MovexaOrdersPage> page,
                              double cleaning, double perKm) {
  // Lives in the coroutine's frame, so its address stays valid for the awaited call even across
  // the suspension. If it is still empty afterwards, the save succeeded.
  QString failure;
  co_await page->_saveDriverPricingSettings(cleaning, perKm, &failure);
  if (!page) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
  if (failure.isEmpty()) {
    if (sheet) sheetsClose(sheet);
    TopNotification::success(page, l10n.tr(QStringLiteral("Settings saved")));
  } else if (sheet) {
    // The marker is 11 characters long including the space, so "Exception: Timeout" is shown as
    // "Timeout". Text in front of the marker is kept, and a failure without it is shown unchanged.
    const int at = failure.indexOf(QStringLiteral("Exception: "));
    if (at >= 0) failure.remove(at, 11);
    TopNotification::error(sheet, failure);
  }
  // Reached after success and failure alike. The sheet is tested again because it has been asked
  // to close on success and may no longer exist, while after a failure this is what makes the save
  // button usable again.
  if (sheet) {
    sheet->_saving = false;
    sheet->updateSave();
  }
  // Emitted for both outcomes, even when the sheet is gone, so a listener learns that the save has
  // finished but not how it went.
  emit page->loadFinished(QStringLiteral("pricing-save"));
}

// Checks both fields, converts them to stored units and starts pricingSave(). Nothing is sent
// unless both prices are valid, so the two are never saved one without the other from here.
void PricingSheet::handleSave() {
  if (!_page) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const std::optional<double> p = orderboard::parseMoneyRtl(_price->text());
  const std::optional<double> c = orderboard::parseMoneyRtl(_cleaning->text());
  if (!p || !c) {
    TopNotification::error(this, l10n.tr(QStringLiteral("Please enter valid numbers")));
    return;
  }
  // Zero passes this test, so a driver can set a price to nothing.
  if (*p < 0 || *c < 0) {
    TopNotification::error(this, l10n.tr(QStringLiteral("Values cannot be negative")));
    return;
  }
  // The flag is set before the task starts, since pricingSave() clears it at its end. Set
  // afterwards, it could stay true if the save had already finished within the call.
  _saving = true;
  updateSave();
  // An untouched field sends the stored value, not its rounded text.
  const double perKm = _price->text() == _priceAtOpening
                           ? _page->pricePerKm()
                           : _page->_selectedDistancePriceToKm(*p) / _rate;
  // At a rate of 0.9 a typed 18.00 is stored as 20.00 dollars. Comparing the texts avoids drift:
  // with two decimals, 1.00 at a rate of 0.333 shows as 0.33, and dividing that back would give
  // about 0.99 although nobody had edited it.
  const double cleaning =
      _cleaning->text() == _cleaningAtOpening ? _page->cleaningCertificatePrice() : *c / _rate;
  (void)pricingSave(QPointer<PricingSheet>(this), _page, cleaning, perKm);
}

}  // namespace

void MovexaOrdersPage::_showRequestPricingSettingsSheet() {
  auto* sheet = new PricingSheet(this, AppSettings::instance().isLightMode(this));
  // Both opening texts must be built by the same formula as the field texts in the constructor,
  // since handleSave() compares them character by character. They are set before the sheet is
  // shown, so no edit can come first.
  sheet->_priceAtOpening = orderboard::formatMoneyRtl(sheet->_initial);
  sheet->_cleaningAtOpening = orderboard::formatMoneyRtl(_cleaningCertificatePrice * sheet->_rate);
  const QScreen* screen = window() ? window()->screen() : QGuiApplication::primaryScreen();
  // The limit comes from the window so that it fits a resized one, with the screen height and then
  // 800 as fallbacks. A window 900 pixels high allows a sheet of up to 738.
  const double height = (window() ? window()->height() : (screen ? screen->size().height() : 800));
  (void)QuillonBottomSheet::show(sheet, this, {.maxHeight = height * 0.82});
}

}  // namespace tellumo::app
