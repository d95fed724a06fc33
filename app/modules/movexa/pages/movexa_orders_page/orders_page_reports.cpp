// Issue and accident reports and the order chat of the Orders tab.
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/platform/geolocation_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// A widget without a sheet scope is left as it is. The callbacks below call this before their own
// action, so the sheet starts closing before another one opens.
void reportsClose(QWidget* content) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet();
}

// Local time with milliseconds and no zone offset, with a time part such as "14:07:09.120". A
// reader cannot tell the zone from the text.
QString reportsTimestamp() {
  return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The description comes first in the parameters and the title last, although the title is drawn on
// top; both are plain strings, so a swap would compile. One colour serves twice: in full for the
// glyph and at 15 percent opacity for the tile behind it.
QWidget* reportsInfoCard(const QString& description, QuillonGlyph glyph, const QColor& color,
                         bool light, const QString& title) {
  auto* row = driverui::row(12);
  row->addWidget(new driverui::Glyph({.glyph = glyph,
                                      .color = color,
                                      .size = 20,
                                      .tile = driverui::withAlpha(color, 0.15),
                                      .tileSize = 40,
                                      .tileRadius = 12}),
                 0, Qt::AlignTop);
  auto* texts = driverui::column(2);
  texts->addWidget(new driverui::Text(title, 14, 700, driverui::foreground(light)));
  auto* body = new driverui::Text(description, 12, 400, driverui::tint(light, 0.65));
  // The description may run over several lines. The glyph is aligned to the top for that reason
  // and stays level with the title.
  body->setWordWrap(true);
  texts->addWidget(body);
  row->addLayout(texts, 1);
  return new QuillonCard(driverui::box(row), {.color = driverui::tint(light, 0.04)});
}

}  // namespace

// Builds the list of problems that can be reported for the order. Tapping one closes the sheet and
// either opens the accident sheet or sends the report directly.
void MovexaOrdersPage::_showReportIssueBottomSheet(OrderRecord order) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(light);
  const QString status = orderboard::statusOf(*order);
  struct Option {
    QString title;
    QString description;
    QuillonGlyph glyph;
    QColor color;
  };
  std::vector<Option> options = {
      {l10n.tr(QStringLiteral("didNotReceiveMoney")),
       l10n.tr(QStringLiteral("paymentNotReceivedFromCustomer")), QuillonGlyph::CreditCard,
       QColor(0xFFFF3B30)},
      {l10n.tr(QStringLiteral("truckAccident")),
       l10n.tr(QStringLiteral("vehicleInvolvedInAccident")), QuillonGlyph::Warning,
       QColor(0xFFFF9800)},
  };
  // Giving the order away is offered only before the goods are with the driver: an "accepted"
  // order shows three options, a "picked_up" or "delivered" one shows two.
  if (status != QStringLiteral("picked_up") && status != QStringLiteral("delivered")) {
    options.push_back({l10n.tr(QStringLiteral("giveOrderAway")),
                       l10n.tr(QStringLiteral("transferOrderToAnotherDriver")),
                       QuillonGlyph::PersonAdd, QColor(0xFF007AFF)});
  }
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("report_issue_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  auto* head = driverui::row(10);
  head->addWidget(new driverui::Glyph(
      {.glyph = QuillonGlyph::Warning, .color = QColor(0xFFFF9800), .size = 24}));
  auto* titles = driverui::column(2);
  titles->addWidget(new driverui::Text(l10n.tr(QStringLiteral("reportIssue")), 20, 700, fg));
  titles->addWidget(new driverui::Text(
      l10n.tr(QStringLiteral("orderNumber")) + orderboard::idText(orderboard::orderId(*order)), 13,
      500, driverui::tint(light, 0.6)));
  head->addLayout(titles, 1);
  column->addLayout(head);
  QPointer self(this);
  // The accident option is recognised by its translated title, so this text must come from the
  // same key as the title in the list above. Changing one without the other would send accidents
  // down the ordinary report path.
  const QString accident = l10n.tr(QStringLiteral("truckAccident"));
  int index = 0;
  for (const Option& option : options) {
    // The callback runs long after this method has returned and the options vector is gone, so the
    // option is captured by value. The sheet is closed first, since that needs no page; the page
    // is tested before its methods are used.
    auto* tile = QuillonListTile::navigation(
        {.glyph = option.glyph, .size = 20, .color = option.color}, option.title,
        [self, sheet, order, option, accident] {
          QuillonHaptics::lightImpact();
          reportsClose(sheet);
          if (!self) return;
          if (option.title == accident) {
            self->_showTruckAccidentModal(order);
          } else {
            (void)self->_handleIssueReport(order, option.title, option.description);
          }
        },
        option.description);
    // Names follow the position in the list, from report_option_0 upwards, so inserting an option
    // in the middle shifts the names after it.
    tile->setObjectName(QStringLiteral("report_option_%1").arg(index++));
    column->addWidget(new QuillonCard(
        tile, {.padding = QMargins(0, 0, 0, 0), .color = driverui::tint(light, 0.04)}));
  }
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

// The arguments are taken by value because the coroutine goes on after the tile's callback has
// returned; references would dangle after the first wait.
QCoro::Task<void> MovexaOrdersPage::_handleIssueReport(OrderRecord order, QString title,
                                                       QString description) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json body = Json::object();
  body["orderId"] = orderboard::orderId(*order);
  body["driverId"] = _getDriverIdForSettings().toStdString();
  // The type and description are the texts shown on the tile, so they arrive at the backend in the
  // driver's language.
  body["issueType"] = title.toStdString();
  body["issueDescription"] = description.toStdString();
  body["timestamp"] = reportsTimestamp().toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/report-issue");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // "Issue reported" only once the backend took the report.
  if (reply.status == 200 && reply.success()) {
    consoleLine(QStringLiteral("✅ Issue reported"));
    TopNotification::info(this,
                          l10n.tr(QStringLiteral("issueReported")) + QStringLiteral(": ") + title);
  } else {
    // An answered request logs its HTTP status, an unanswered one the transport error, which keeps
    // the two kinds of failure apart in the log.
    consoleLine(QStringLiteral("❌ Issue report failed: ") +
                (reply.answered() ? QString::number(reply.status) : reply.error));
    TopNotification::error(this,
                           l10n.tr(QStringLiteral("Failed to report issue. Please try again.")));
  }
  // Sent after success and failure alike, so a listener waiting for the report to end is not left
  // hanging. It is skipped only if the page is gone.
  emit loadFinished(QStringLiteral("report"));
}

// Tells the driver what the report will bring about before anything is sent. The request goes out
// from the confirm button alone; cancel or closing the sheet leaves the order as it was.
void MovexaOrdersPage::_showTruckAccidentModal(OrderRecord order) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(light);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("truck_accident_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  auto* head = driverui::row(10);
  head->addWidget(new driverui::Glyph(
      {.glyph = QuillonGlyph::Warning, .color = QColor(0xFFFF9800), .size = 24}));
  head->addWidget(new driverui::Text(l10n.tr(QStringLiteral("truckAccident")), 20, 700, fg), 1);
  column->addLayout(head);
  column->addWidget(driverui::pill(l10n.tr(QStringLiteral("orderNumber")) +
                                       orderboard::idText(orderboard::orderId(*order)),
                                   fg, driverui::tint(light, 0.08), 13, 700),
                    0, Qt::AlignLeft);
  column->addWidget(reportsInfoCard(l10n.tr(QStringLiteral("customerNotifiedAboutAccident")),
                                    QuillonGlyph::Phone, QColor(0xFF007AFF), light,
                                    l10n.tr(QStringLiteral("customerContact"))));
  column->addWidget(reportsInfoCard(l10n.tr(QStringLiteral("orderAvailableForOtherDrivers")),
                                    QuillonGlyph::Refresh, QColor(0xFF34C759), light,
                                    l10n.tr(QStringLiteral("orderReposted"))));
  column->addWidget(reportsInfoCard(l10n.tr(QStringLiteral("pickupLocationSetToTruck")),
                                    QuillonGlyph::Pin, QColor(0xFFFF9800), light,
                                    l10n.tr(QStringLiteral("pickupLocationUpdated"))));
  QPointer self(this);
  // The confirm callback holds the order by shared pointer and the page weakly: the order stays
  // valid after this method returns, and a vanished page simply means that no report is sent.
  auto* confirm = new QuillonButton({.label = l10n.tr(QStringLiteral("confirmAccident")),
                                     .onPressed =
                                         [self, sheet, order] {
                                           QuillonHaptics::lightImpact();
                                           reportsClose(sheet);
                                           if (self) (void)self->_processTruckAccident(order);
                                         },
                                     .backgroundColor = QColor(0xFFFF9800),
                                     .foregroundColor = QColor(Qt::white),
                                     .width = std::numeric_limits<double>::infinity()});
  confirm->setObjectName(QStringLiteral("accident_confirm"));
  // Cancel touches nothing but the sheet, so its callback needs no page pointer.
  auto* cancel = new QuillonButton({.label = l10n.tr(QStringLiteral("cancel")),
                                    .onPressed =
                                        [sheet] {
                                          QuillonHaptics::lightImpact();
                                          reportsClose(sheet);
                                        },
                                    .isSecondary = true,
                                    .width = std::numeric_limits<double>::infinity()});
  cancel->setObjectName(QStringLiteral("accident_cancel"));
  column->addWidget(confirm);
  column->addWidget(cancel);
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

// Sends the accident report with the position if one can be had, then reloads the orders. Finding
// the position is a best effort: a disabled service, a refused permission or a failed reading does
// not stop the report.
QCoro::Task<void> MovexaOrdersPage::_processTruckAccident(OrderRecord order) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Shown before the first wait, because the permission prompt and the position reading can take a
  // while before there is any result to show.
  TopNotification::show(this, l10n.tr(QStringLiteral("processingAccidentReport")),
                        NotificationType::warning, std::chrono::milliseconds(2000));
  std::optional<GeoPosition> position;
  // Lives in the coroutine's frame, so it stays valid across the waits below, even if the page is
  // destroyed during one of them.
  Geolocation geolocation;
  const bool enabled = co_await geolocation.isLocationServiceEnabled();
  if (!self) co_return;
  if (enabled) {
    LocationPermission permission = co_await geolocation.checkPermission();
    if (!self) co_return;
    // The system is asked only when the permission is plainly denied. The new answer replaces the
    // old one and goes through the same test below as a permission that was already granted.
    if (permission == LocationPermission::Denied) {
      permission = co_await geolocation.requestPermission();
      if (!self) co_return;
    }
    if (permission == LocationPermission::WhileInUse || permission == LocationPermission::Always) {
      const PositionResult result = co_await geolocation.getCurrentPosition();
      if (!self) co_return;
      if (result.ok()) {
        position = result.position;
      } else {
        consoleLine(QStringLiteral("❌ Accident position: ") + result.errorMessage);
      }
    }
  }
  Json body = Json::object();
  body["orderId"] = orderboard::orderId(*order);
  body["driverId"] = _getDriverIdForSettings().toStdString();
  // Without a position both coordinates are sent as JSON null. The keys stay in the body, and no
  // zero value can be mistaken for a real place.
  body["latitude"] = position ? Json(position->latitude) : Json();
  body["longitude"] = position ? Json(position->longitude) : Json();
  body["emergency"] = true;
  body["timestamp"] = reportsTimestamp().toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/truck-accident");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Stays empty on success. Each kind of rejection below fills in its own text, so one test
  // afterwards covers them all, with the detail going to the log and a general message to the
  // driver.
  QString failure;
  if (!reply.answered()) {
    failure = reply.error;
  } else if (reply.status == 200 || reply.status == 201) {
    // A good HTTP status is not enough: the body must be an object, which value() requires, and
    // its "success" must be the boolean true. A missing "success" counts as a failure.
    if (!reply.isObject()) {
      failure = QStringLiteral("The reply is not JSON");
    } else if (reply.json.value("success", Json()) != Json(true)) {
      failure = QStringLiteral("API returned success=false: ") +
                reply.message(l10n.tr(QStringLiteral("Unknown error")));
    }
  } else {
    // The status is filled in first and the body second, so a "%1" inside the body is not taken
    // for a placeholder. At most 300 bytes of the body are kept, so a long error page does not
    // flood the log.
    failure = QStringLiteral("HTTP %1: %2")
                  .arg(reply.status)
                  .arg(QString::fromUtf8(reply.body.left(300)));
  }
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("❌ Accident report failed: ") + failure);
    TopNotification::error(this, l10n.tr(QStringLiteral("failedProcessAccidentReport")));
    // The failed path announces its end as well, but without reloading the orders, since no
    // accepted report has changed them.
    emit loadFinished(QStringLiteral("accident"));
    co_return;
  }
  TopNotification::success(
      this, l10n.tr(QStringLiteral("Accident reported • Customer notified • Order reposted")));
  // Awaited rather than just started, so that by the time loadFinished("accident") is sent the
  // reload has ended too.
  co_await _loadAcceptedOrders();
  if (!self) co_return;
  emit loadFinished(QStringLiteral("accident"));
}

// --- Order chat --------------------------------------------------------------------------------

namespace {

// The conversation about one order, in a sheet of its own. Opening it or sending a message goes
// through refresh(), which shows the spinner and starts chatFetch; the reply comes back through
// show(). The two coroutines hold the sheet weakly, so it can be closed while a request is
// running.
class OrderChatSheet final : public QWidget {
 public:
  OrderChatSheet(MovexaOrdersPage* page, OrderRecord order, QString name, QString recipientType,
                 bool light)
      : _page(page),
        _order(std::move(order)),
        _recipientType(std::move(recipientType)),
        _light(light) {
    setObjectName(QStringLiteral("order_chat_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    const QColor fg = driverui::foreground(light);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
    auto* head = driverui::row(10);
    head->addWidget(
        new driverui::Glyph({.glyph = QuillonGlyph::ChatBubble, .color = fg, .size = 24}));
    auto* titles = driverui::column(2);
    // Reads the member, because the parameter of the same meaning was moved from in the
    // initialiser list. Only "customer" puts the name in the title; any other recipient type gets
    // the seller title, and the name is not used.
    const QString title = _recipientType == QStringLiteral("customer")
                              ? l10n.tr(QStringLiteral("chatWith")) + QLatin1Char(' ') + name
                              : l10n.tr(QStringLiteral("chatWithSeller"));
    auto* titleText = new driverui::Text(title, 18, 700, fg);
    titleText->setObjectName(QStringLiteral("chat_title"));
    titles->addWidget(titleText);
    titles->addWidget(new driverui::Text(
        l10n.tr(QStringLiteral("orderNumber")) + orderboard::idText(orderboard::orderId(*_order)),
        12, 500, driverui::tint(light, 0.6)));
    head->addLayout(titles, 1);
    column->addLayout(head);
    // The area between header and input. Spinner, empty notice and message list take turns in its
    // layout, while the header and the typed text stay untouched.
    _conversation = new QWidget;
    _conversation->setObjectName(QStringLiteral("chat_conversation"));
    _conversationLayout = new QVBoxLayout(_conversation);
    _conversationLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_conversation, 1);
    auto* input = driverui::row(8);
    // The field and the button share this weak pointer, so a callback that arrives after the sheet
    // is gone does nothing.
    QPointer<OrderChatSheet> guard(this);
    _field = new QuillonTextField(
        {.hint = l10n.tr(QStringLiteral("writeAMessage")), .onSubmitted = [guard](const QString&) {
           if (guard) guard->send();
         }});
    _field->setObjectName(QStringLiteral("chat_field"));
    input->addWidget(_field, 1);
    _sendButton = QuillonButton::icon(
        {.glyph = QuillonGlyph::ArrowUpRight},
        [guard] {
          if (guard) guard->send();
        },
        {.backgroundColor = QColor(0xFF007AFF), .foregroundColor = QColor(Qt::white), .size = 44});
    _sendButton->setObjectName(QStringLiteral("chat_send"));
    input->addWidget(_sendButton);
    column->addLayout(input);
    // Comes last because it fills the conversation layout at once, so that layout must already
    // exist.
    refresh();
  }

  void refresh();
  void send();
  // Hides QWidget::show() by name, so a call without arguments on an OrderChatSheet does not
  // compile unless it names the base class or goes through a QWidget pointer.
  void show(const Json& messages);
  void showLoading();

  // Weak, as the sheet does not own the page and replies may arrive after it has gone. It is
  // tested each time before a signal is sent through it.
  QPointer<MovexaOrdersPage> _page;
  OrderRecord _order;
  QString _recipientType;
  bool _light;
  // True from the moment a message is handed to chatSend until its reply arrives; send() refuses
  // further messages meanwhile.
  bool _sending = false;
  // Number of the latest fetch. Two refreshes in a row send fetches 1 and 2; when reply 1 comes
  // in, the counter stands at 2 and the reply is dropped, so an older list cannot replace a newer
  // one.
  quint64 _generation = 0;
  QWidget* _conversation = nullptr;
  QVBoxLayout* _conversationLayout = nullptr;
  QuillonTextField* _field = nullptr;
  QuillonButton* _sendButton = nullptr;
};

// takeAt() hands the item over to the caller, so it is deleted here. The widget goes through
// deleteLater() in case it is still handling an event. A nested layout would lose its item but not
// its widgets, so the conversation layout should be given widgets only.
void chatClear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

void OrderChatSheet::showLoading() {
  chatClear(_conversationLayout);
  auto* spinner = new TellumoLoadingIndicator(80);
  spinner->setObjectName(QStringLiteral("chat_loading"));
  _conversationLayout->addWidget(spinner, 1, Qt::AlignCenter);
}

// Replaces whatever the area held with the given array of messages. An empty array, which
// chatFetch also passes for a failed or malformed reply, gives the empty notice and ends the
// method early.
void OrderChatSheet::show(const Json& messages) {
  chatClear(_conversationLayout);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(_light);
  if (messages.empty()) {
    auto* empty = driverui::column(10);
    empty->addStretch(1);
    empty->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Conversation,
                                          .color = driverui::tint(_light, 0.45),
                                          .size = 32,
                                          .tile = driverui::tint(_light, 0.06),
                                          .tileSize = 72,
                                          .tileRadius = 36}),
                     0, Qt::AlignHCenter);
    auto* text = new driverui::Text(l10n.tr(QStringLiteral("noMessagesYet")), 14, 500,
                                    driverui::tint(_light, 0.55));
    text->setObjectName(QStringLiteral("chat_empty"));
    text->setAlignment(Qt::AlignCenter);
    empty->addWidget(text);
    empty->addStretch(1);
    _conversationLayout->addWidget(driverui::box(empty), 1);
    return;
  }
  auto* scroll = new QScrollArea;
  applyQuillonScrollBars(scroll);
  scroll->setObjectName(QStringLiteral("chat_list"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport. With the horizontal bar switched off, long
  // messages therefore wrap instead of running out of view.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);
  // Anchored at the bottom: the last message sits at the bottom edge.
  list->addStretch(1);
  // Read once for the whole list, so that all times are worked out against the same moment.
  const QDateTime now = Clock::now();
  const AppSettings& settings = AppSettings::instance();
  for (const Json& message : messages) {
    // Decides the whole look of the row: the driver's own messages stand on the right in blue with
    // a check mark, the others on the left with a border and a person glyph.
    const bool own = chat_message_record::isOwnForOrderBoard(message);
    auto* row = driverui::row(8);
    auto* bubble = new driverui::Panel(
        {.fill = own ? QColor(0xFF007AFF) : (_light ? QColor(Qt::white) : QColor(Qt::black)),
         .radius = 16,
         .border =
             own ? std::optional<QColor>() : std::optional<QColor>(driverui::tint(_light, 0.1)),
         .padding = QMargins(12, 8, 12, 8)});
    bubble->setObjectName(own ? QStringLiteral("chat_own") : QStringLiteral("chat_other"));
    auto* text = new driverui::Text(
        chat_message_record::text(message, chat_message_record::Reader::orderBoard), 14, 500,
        own ? QColor(Qt::white) : fg);
    text->setWordWrap(true);
    // Limits the line length on wide windows. With 12 of padding on either side, the text part of
    // a bubble takes up at most 384.
    text->setMaximumWidth(360);
    bubble->column()->addWidget(text);
    const QString time = orderboard::formatMessageTime(
        chat_message_record::time(message, chat_message_record::Reader::orderBoard), now, settings,
        l10n);
    // A message whose time formats to an empty text gets no time label at all, rather than a blank
    // line in the bubble.
    if (!time.isEmpty()) {
      bubble->column()->addWidget(new driverui::Text(
          time, 11, 500, own ? QColor(255, 255, 255, 190) : driverui::tint(_light, 0.5)));
    }
    if (own) {
      // The stretch pushes the bubble to the right edge. In the other branch it comes after the
      // bubble and holds it on the left.
      row->addStretch(1);
      row->addWidget(bubble);
      row->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Check,
                                          .color = Qt::white,
                                          .size = 10,
                                          .tile = QColor(0xFF007AFF),
                                          .tileSize = 18,
                                          .tileRadius = 9}),
                     0, Qt::AlignBottom);
    } else {
      row->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Person,
                                          .color = fg,
                                          .size = 14,
                                          .tile = driverui::tint(_light, 0.08),
                                          .tileSize = 28,
                                          .tileRadius = 14}),
                     0, Qt::AlignBottom);
      row->addWidget(bubble);
      row->addStretch(1);
    }
    list->addLayout(row);
  }
  scroll->setWidget(body);
  _conversationLayout->addWidget(scroll, 1);
  QPointer<QScrollArea> guard(scroll);
  // The scroll range is known only once the layout has been worked out, so the jump to the end
  // waits for the next turn of the event loop. Set right here, it would use the range from before
  // the messages were laid out.
  QTimer::singleShot(0, scroll, [guard] {
    if (guard) guard->verticalScrollBar()->setValue(guard->verticalScrollBar()->maximum());
  });
}

// A free function that receives all it needs by value: the sheet may be closed during the request,
// and neither the order id nor the generation is read from it afterwards.
QCoro::Task<void> chatFetch(QPointer<OrderChatSheet> sheet, Json orderId, quint64 generation) {
  ApiRequest request;
  request.path =
      QStringLiteral("/api/messages/order/") + ApiClient::segment(orderboard::idText(orderId));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // A closed sheet or an outdated reply ends here without a signal. When several refreshes
  // overlap, loadFinished("chat") therefore comes from the latest one.
  if (!sheet || sheet->_generation != generation) co_return;
  const Json messages = reply.member("messages");
  sheet->show(reply.status == 200 && reply.success() && messages.is_array() ? messages
                                                                            : Json::array());
  if (sheet->_page) emit sheet->_page->loadFinished(QStringLiteral("chat"));
}

// The counter is raised before the fetch starts, so the first one carries number 1 and any fetch
// still under way becomes outdated at once.
void OrderChatSheet::refresh() {
  showLoading();
  (void)chatFetch(QPointer<OrderChatSheet>(this), orderboard::orderId(*_order), ++_generation);
}

// Expects a live sheet: it is read without a test until the request goes out. send() passes
// itself, and the coroutine runs up to its first wait within that call. After the wait the sheet
// is tested.
QCoro::Task<void> chatSend(QPointer<OrderChatSheet> sheet, QString text) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(sheet);
  Json body = Json::object();
  body["sender_id"] = MovexaOrdersPage::_getDriverIdForSettings().toStdString();
  body["sender_type"] = "driver";
  body["recipient_type"] = sheet->_recipientType.toStdString();
  body["order_id"] = orderboard::orderId(*sheet->_order);
  body["message"] = text.toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/messages/send");
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!sheet) co_return;
  // Released before the reply is judged, so the driver can try again after a failure as well as
  // write the next message after a success.
  sheet->_sending = false;
  if ((reply.status == 200 || reply.status == 201) && reply.success()) {
    consoleLine(QStringLiteral("✅ Order message sent"));
    sheet->_field->setText(QString());
    // Fetches the conversation again instead of adding the bubble locally, so the list shows what
    // the backend has stored, including messages that came in meanwhile.
    sheet->refresh();
    TopNotification::success(sheet, l10n.tr(QStringLiteral("messageSent")));
  } else {
    // The typed text stays, so nothing is lost.
    consoleLine(QStringLiteral("❌ Order message not sent: ") +
                (reply.answered() ? QString::number(reply.status) : reply.error));
    TopNotification::error(sheet, l10n.tr(QStringLiteral("failedToSendMessage")));
  }
  if (sheet->_page) emit sheet->_page->loadFinished(QStringLiteral("chat-send"));
}

// Reached from both the field's submit and the button. The text is trimmed, so "  hi " is sent as
// "hi" and blanks alone send nothing. The haptic tap comes first and is felt even then.
void OrderChatSheet::send() {
  QuillonHaptics::lightImpact();
  const QString text = _field->text().trimmed();
  if (text.isEmpty() || _sending) return;
  // Set before the coroutine starts, so pressing Enter and the button in quick succession sends
  // the message once.
  _sending = true;
  (void)chatSend(QPointer<OrderChatSheet>(this), text);
}

}  // namespace

void MovexaOrdersPage::_showMessageBottomSheet(OrderRecord order, QString name,
                                               QString recipientType) {
  auto* sheet =
      new OrderChatSheet(this, std::move(order), std::move(name), std::move(recipientType),
                         AppSettings::instance().isLightMode(this));
  // The sheet may take up to 85 percent of the window's height: in a window 1000 high it stops at
  // 850, and part of the page stays visible above it.
  const double height = window() ? window()->height() : 800;
  (void)QuillonBottomSheet::show(sheet, this, {.maxHeight = height * 0.85});
}

}  // namespace tellumo::app
