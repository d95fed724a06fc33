// Paying the driver: the shipping payment sheet, and the waiting charges of the details sheet
// with their confirmation and invoice.
#include "modules/business/pages/orders_page/driver_payment_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "modules/business/pages/orders_page/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Builds the sheet that pays a driver's shipping cost, and the waiting charges card of the details
// sheet with its confirmation, transfer and invoice. OrdersPage::_openPaymentSheet gathers the
// cost and the saved methods, then shows a DriverPaymentSheet, which draws its body from
// _selected, _error and _processing. On the waiting side, transferWaitingCharges asks for
// confirmation, posts the amount and marks the shown record as paid. Both payments set a busy flag
// before their request to keep a second one from starting, and both reload the page's orders on
// success.
const QColor kPaymentOrange(0xFFFF9800);
const QColor kPaymentGreen(0xFF43A047);

// Types are matched exactly. An unknown or empty type gets a grey card, so a method of a new kind
// still has a usable row.
std::pair<QuillonGlyph, QColor> paymentMethodLook(const QString& type) {
  if (type == QLatin1String("card")) return {QuillonGlyph::CreditCard, QColor(0xFF1E88E5)};
  if (type == QLatin1String("sepa_debit")) return {QuillonGlyph::Buildings, QColor(0xFF8E24AA)};
  if (type == QLatin1String("us_bank_account"))
    return {QuillonGlyph::DollarCircle, QColor(0xFF00897B)};
  return {QuillonGlyph::CreditCard, QColor(0xFF9E9E9E)};
}

// The reply's object `member` on a success.
std::optional<Json> paymentObject(const ApiResponse& reply, const char* member) {
  // Only status 200 with a boolean success of true passes. A member that is present but null is
  // returned as null, so callers still have to test its type.
  if (reply.status != 200 || !reply.isObject()) return std::nullopt;
  const auto success = reply.json.find("success");
  if (success == reply.json.end() || !success->is_boolean() || !success->get<bool>())
    return std::nullopt;
  const auto it = reply.json.find(member);
  if (it == reply.json.end()) return std::nullopt;
  return *it;
}

// Anything but a real boolean true reads as false, so the text "true" or the number 1 does not
// confirm a payment.
bool paymentFlag(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// With `strong` the value is drawn at size 22 in orange, as for the invoice total. Otherwise
// nullopt leaves the colour to ordersText.
QWidget* paymentRow(const QString& label, const QString& value, bool strong = false) {
  auto* host = new QWidget();
  QHBoxLayout* row = ordersRow(host, 8, QMargins(0, 6, 0, 6));
  row->addWidget(ordersText(label, 14, 500, 0.55));
  row->addStretch(1);
  QuillonTextLine* text = ordersText(value, strong ? 22 : 14, strong ? 800 : 600, 1.0,
                                     strong ? std::optional<QColor>(kPaymentOrange) : std::nullopt);
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(text);
  return host;
}

// The text is cut to the block limit before it reaches the label. Plain text is set explicitly
// because QLabel by default guesses whether a string is rich text, and markup would then be
// rendered.
QLabel* paymentWrapped(const QString& text, double size, double opacity, const QWidget* context) {
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  QuillonTextStyle{size, 500, std::nullopt, QColor()}.applyTo(label);
  // palette() returns a const reference, so a copy is changed and set back. This follows applyTo,
  // so the faded colour set here is the one that stays.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   QuillonTheme::withAlpha(QuillonTheme::textColor(context), opacity));
  label->setPalette(palette);
  return label;
}

}  // namespace

// Takes the cost and the methods ready-made and loads nothing itself. The id is read from _order
// because the parameter has been moved from by then, so the class has to declare _order before
// _orderId.
DriverPaymentSheet::DriverPaymentSheet(OrdersPage* page, Json order, std::optional<double> cost,
                                       std::vector<Json> methods, bool dark, QWidget* parent)
    : QWidget(parent),
      _page(page),
      _order(std::move(order)),
      _orderId(orders::orderIdText(_order)),
      _cost(cost),
      _methods(std::move(methods)),
      _dark(dark) {
  setObjectName(QStringLiteral("driver_payment_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // rebuild() replaces the widget that _body points to, so a placeholder must be in the layout
  // before the first call.
  _body = new QWidget();
  column->addWidget(_body);
  rebuild();
}

// The check marks, the button label and pay() all depend on _selected, and the rebuild brings the
// visible ones into step. An earlier error stays on display until the next pay().
void DriverPaymentSheet::select(const QString& selection) {
  _selected = selection;
  rebuild();
}

// Makes the whole body anew from the members instead of updating single widgets. A change to
// _selected, _error or _processing therefore shows only after a call.
void DriverPaymentSheet::rebuild() {
  auto* body = new QWidget();
  QVBoxLayout* column = ordersColumn(body, 12, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* heading = new QWidget();
  QHBoxLayout* top = ordersRow(heading, 12);
  top->addWidget(new OrdersGlyph(QuillonGlyph::CreditCard, 26, 1.0));
  auto* titles = new QWidget();
  QVBoxLayout* titleColumn = ordersColumn(titles, 2);
  titleColumn->addWidget(ordersText(QStringLiteral("Pay Driver"), 22, 800, 1.0));
  titleColumn->addWidget(
      ordersText(QStringLiteral("Order #") + orders::displayOrderNumberFor(_order), 13, 500, 0.55));
  top->addWidget(titles, 1);
  column->addWidget(heading);

  auto* costHost = new QWidget();
  QHBoxLayout* costRow = ordersRow(costHost, 8, QMargins(16, 14, 16, 14));
  costRow->addWidget(ordersText(QStringLiteral("Shipping cost"), 15, 600, 1.0));
  costRow->addStretch(1);
  // An unknown cost is a dash, while a cost of 0 is formatted as an amount. The figure is for
  // display: pay() passes the seller and the selection to the request, not this cost.
  QuillonTextLine* costText = ordersText(
      _cost ? AppSettings::instance().formatCurrency(*_cost) : QStringLiteral("—"), 18, 800, 1.0);
  costText->setObjectName(QStringLiteral("payment_cost"));
  costRow->addWidget(costText);
  column->addWidget(new QuillonCard(
      costHost,
      QuillonCardOptions{
          .padding = QMargins(), .color = QuillonTheme::fillColor(this), .borderRadius = 16}));
  // The tap callbacks run long after this function and go through the weak pointer. The helper's
  // own `this` is used only while the rows are built.
  QPointer self(this);
  const auto tile = [this, self](const QString& key, const QString& title, const QString& detail,
                                 QuillonGlyph glyph, QColor color) {
    auto* check = new OrdersGlyph(QuillonGlyph::CheckCircleFilled, 20, 1.0, kPaymentGreen);
    check->setVisible(_selected == key);
    auto* row = new QuillonListTile(
        QuillonListTileOptions{.title = title,
                               .subtitle = detail,
                               .leadingIcon = QuillonIcon{glyph, std::nullopt, color},
                               .trailing = check,
                               .onTap = [self, key] {
                                 if (self) self->select(key);
                               }});
    row->setObjectName(QStringLiteral("method_") + key);
    return row;
  };
  if (!_methods.empty()) {
    column->addWidget(ordersText(QStringLiteral("Saved payment methods"), 13, 600, 0.55));
    for (const Json& method : _methods) {
      const QString id = json::firstText(method, {"id"}).value_or(QString());
      const auto [glyph, color] =
          paymentMethodLook(json::firstText(method, {"type"}).value_or(QString()));
      // The prefix keeps saved methods apart from the wallet key: id pm_1 becomes "saved_pm_1".
      // The same key is compared for the check mark, names the row object and is handed to
      // payShippingBody.
      column->addWidget(
          tile(QStringLiteral("saved_") + id,
               json::firstText(method, {"label"}).value_or(QStringLiteral("Payment method")),
               json::firstText(method, {"detail"}).value_or(QString()), glyph, color));
    }
  }
  // Added whatever the method list holds, so there is a choice even when that list is empty or
  // could not be loaded.
  column->addWidget(tile(QStringLiteral("wallet"), QStringLiteral("Zavero Wallet"),
                         QStringLiteral("Instant payment from your balance"),
                         QuillonGlyph::DollarCircle, kPaymentGreen));
  if (!_error.isEmpty()) {
    QuillonTextLine* error = ordersText(_error, 13, 600, 1.0, QColor(0xFFE53935));
    error->setObjectName(QStringLiteral("payment_error"));
    column->addWidget(error);
  }
  // While a payment runs the button gets an empty handler and the loading look. pay() checks
  // _processing as well, so the guard does not rest on the button alone.
  auto* payButton = new QuillonButton(QuillonButtonOptions{
      .label = _selected == QLatin1String("wallet") ? QStringLiteral("Pay from Zavero Wallet")
                                                    : QStringLiteral("Pay with selected method"),
      .onPressed = _processing ? std::function<void()>() : std::function<void()>([self] {
        if (self) self->pay();
      }),
      .isLoading = _processing});
  payButton->setObjectName(QStringLiteral("payment_pay"));
  column->addWidget(payButton);
  auto* cancel = new QuillonButton(
      QuillonButtonOptions{.label = QStringLiteral("Cancel"),
                           .onPressed =
                               [self] {
                                 // The sheet may already be gone when the tap is handled, so it is
                                 // checked before its scope is looked up.
                                 if (!self) return;
                                 if (auto* scope = QuillonBottomSheetScope::of(self))
                                   scope->closeSheet();
                               },
                           .isSecondary = true});
  column->addWidget(cancel);
  layout()->replaceWidget(_body, body);
  // Out of the tree at once, gone once the event that asked for the build has ended.
  _body->setParent(nullptr);
  _body->deleteLater();
  _body = body;
}

// Pays with the current selection; a running payment or an id that is not real ends the call at
// once. Failures stay in the sheet as _error, so another method can be tried, while success closes
// the sheet and reloads the orders.
QCoro::Task<void> DriverPaymentSheet::pay() {
  QPointer self(this);
  if (_processing || !orders::isRealOrderId(_orderId)) co_return;
  // Set before the first co_await, where control returns to the event loop. A second tap in that
  // gap would otherwise pass the check above and pay twice.
  _processing = true;
  _error.clear();
  // Shows the busy button and removes an older error before the request starts.
  rebuild();
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  PreferenceStore& store = PreferenceStore::instance();
  // The username preference wins, and seller_username is used when it is missing or empty. With
  // neither set, an empty name goes into the body.
  QString seller = store.getString(QStringLiteral("username")).value_or(QString());
  if (seller.isEmpty())
    seller = store.getString(QStringLiteral("seller_username")).value_or(QString());
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(_orderId) +
                 QStringLiteral("/pay-shipping");
  request.body = orders::payShippingBody(seller, _selected);
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("💳 Pay shipping response: %1").arg(reply.status));
  _processing = false;
  // The status code is not consulted: an answered reply with an object body goes on to the flags,
  // whatever its status. An error reply that carries a message therefore shows that message.
  if (!reply.answered() || !reply.isObject()) {
    _error =
        QStringLiteral("Payment failed: ") + (reply.answered() ? reply.jsonError : reply.error);
    rebuild();
    co_return;
  }
  // already_paid counts as success too, so paying a settled order again ends with the confirmation
  // and not with an error.
  if (paymentFlag(reply.json, "success") || paymentFlag(reply.json, "already_paid")) {
    // A local copy, because closing the sheet may destroy this object and its members before the
    // last lines run. The notification is placed on the page for the same reason.
    QPointer<OrdersPage> page = _page;
    if (!page) co_return;
    if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
    TopNotification::success(page, QStringLiteral("Driver payment confirmed!"));
    page->_loadOrders();
    co_return;
  }
  // The server's own message is preferred; a refusal without one, or with one that is no text,
  // reads "Payment failed".
  const Json* message = json::first(reply.json, {"message"});
  _error = message ? json::text(*message).value_or(QStringLiteral("Payment failed"))
                   : QStringLiteral("Payment failed");
  rebuild();
}

// The returned task is not awaited, so the caller goes on while the loads run and the sheet
// appears later.
void OrdersPage::_payDriverShipping(const Json& order, bool isLight) {
  _openPaymentSheet(order, isLight);
}

// Resolves the cost and the methods first, so the sheet opens only after the requests have ended.
// Neither is required: a failed load leaves the cost as it was or the wallet as the only method.
QCoro::Task<void> OrdersPage::_openPaymentSheet(Json order, bool isLight) {
  QPointer self(this);
  const QString id = orders::orderIdText(order);
  if (!orders::isRealOrderId(id)) co_return;
  std::optional<double> cost = orders::shippingCostOf(order);
  // Read once and applied to both requests below.
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  // Zero is treated like a missing cost and the acceptance record is asked for a better one. If it
  // has none, the first value stays, so a 0 is still shown as 0 and a missing cost as a dash.
  if (!cost || *cost == 0) {
    ApiRequest request;
    request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(id) +
                   QStringLiteral("/driver-acceptance");
    StoredToken::apply(request, token);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return;
    const std::optional<Json> accepted = paymentObject(reply, "driverAcceptance");
    if (accepted && accepted->is_object()) {
      if (const auto found = orders::acceptanceShippingCost(*accepted)) cost = found;
    } else if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Error loading shipping cost from driver-acceptance: %1")
                      .arg(reply.error));
    }
  }
  std::vector<Json> methods;
  {
    ApiRequest request;
    request.path = QStringLiteral("/api/business/payment-methods");
    StoredToken::apply(request, token);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return;
    const std::optional<Json> list = paymentObject(reply, "methods");
    if (list && list->is_array()) {
      for (const Json& method : *list) {
        // Entries that are no objects are dropped, so the sheet reads its id, type, label and
        // detail from objects only.
        if (method.is_object()) methods.push_back(method);
      }
    } else if (!reply.answered()) {
      consoleLine(QStringLiteral("⚠️ Could not load payment methods: %1").arg(reply.error));
    }
  }
  auto* sheet = new DriverPaymentSheet(this, order, cost, std::move(methods), !isLight);
  _openPayment = sheet;
  // The coroutine stays suspended here until the sheet closes. The result is not needed, because
  // DriverPaymentSheet::pay() deals with the outcome itself.
  const Json closed =
      co_await QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = 520});
  Q_UNUSED(closed);
}

// The waiting charges of the shown order, below the total.
QWidget* OrderDetailsSheet::buildWaitingChargesSection(const Json& record) {
  const orders::WaitingCharges charges = orders::waitingChargesOf(record);
  // Written as a negation so that a NaN total gives no section either; a test for total <= 0 would
  // let it through. The caller has to expect a null pointer.
  if (!(charges.total > 0)) return nullptr;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const QString amount = AppSettings::instance().formatCurrency(charges.total);
  auto* host = new QWidget();
  host->setObjectName(QStringLiteral("waiting_charges"));
  QVBoxLayout* column = ordersColumn(host, 12, QMargins(16, 14, 16, 14));
  auto* top = new QWidget();
  QHBoxLayout* row = ordersRow(top, 12);
  row->addWidget(new OrdersGlyph(QuillonGlyph::Hourglass, 22, 1.0, kPaymentOrange));
  auto* texts = new QWidget();
  QVBoxLayout* titles = ordersColumn(texts, 2);
  titles->addWidget(ordersText(l10n.waitingCharges(), 16, 700, 1.0));
  titles->addWidget(
      ordersText(orders::formatSeconds(charges.seconds) + QLatin1Char(' ') + l10n.tr("waited"), 13,
                 500, 0.55));
  row->addWidget(texts, 1);
  // An open charge shows its amount in orange, a settled one the word for paid in green. The
  // invoice and pay buttons exist only for an open charge.
  const QString badgeText = charges.paid ? l10n.tr(QStringLiteral("Paid")) : amount;
  const QColor badgeColor = charges.paid ? kPaymentGreen : kPaymentOrange;
  OrdersPill* badge = ordersPill(
      badgeText, 13, 700,
      [badgeColor](const QWidget*) { return std::pair(QColor(Qt::white), badgeColor); },
      QMargins(10, 4, 10, 4));
  badge->setObjectName(QStringLiteral("waiting_badge"));
  row->addWidget(badge);
  column->addWidget(top);
  if (!charges.paid) {
    auto* buttons = new QWidget();
    QHBoxLayout* line = ordersRow(buttons, 10);
    QPointer self(this);
    // Copies for the callbacks, since `record` is a reference that need not outlive this call
    // while the buttons do.
    const Json shownRecord = record;
    const qint64 seconds = charges.seconds;
    const double total = charges.total;
    auto* invoice = new QuillonButton(
        QuillonButtonOptions{.label = l10n.tr("invoice"),
                             .onPressed =
                                 [self, shownRecord, seconds, total] {
                                   if (self) self->showWaitingInvoice(shownRecord, seconds, total);
                                 },
                             .leadingIcon = QuillonIcon{QuillonGlyph::Document},
                             .isSecondary = true});
    invoice->setObjectName(QStringLiteral("waiting_invoice"));
    line->addWidget(invoice, 1);
    auto* pay = new QuillonButton(QuillonButtonOptions{
        .label = l10n.tr(QStringLiteral("Pay Driver")) + QStringLiteral(" · ") + amount,
        .onPressed = _transferring ? std::function<void()>() : std::function<void()>([self, total] {
          if (self) self->transferWaitingCharges(total);
        }),
        .backgroundColor = kPaymentOrange,
        .foregroundColor = QColor(Qt::white),
        .isLoading = _transferring});
    pay->setObjectName(QStringLiteral("waiting_pay"));
    // A stretch of 2 against the invoice button's 1 gives the pay button about two thirds of the
    // row.
    line->addWidget(pay, 2);
    column->addWidget(buttons);
  }
  return new QuillonCard(
      host, QuillonCardOptions{
                .padding = QMargins(), .color = QuillonTheme::fillColor(this), .borderRadius = 18});
}

// Runs in three stages: confirmation, request, result. The amount comes from the tapped button and
// is both shown in the confirmation and posted, so the figure the user agrees to is the one sent.
QCoro::Task<void> OrderDetailsSheet::transferWaitingCharges(double amount) {
  QPointer self(this);
  if (_transferring || !_page) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
  const QString formatted = AppSettings::instance().formatCurrency(amount);
  // A copy taken before the confirmation opens. The id read from it is the one paid, even if the
  // sheet shows something else by the time the user answers.
  const Json record = shown();
  const QString orderId = orders::orderIdText(record);
  if (!orders::isRealOrderId(orderId)) co_return;

  auto* confirm = new QWidget();
  confirm->setObjectName(QStringLiteral("waiting_confirmation"));
  QVBoxLayout* column = ordersColumn(confirm, 14, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(new OrdersGlyph(QuillonGlyph::Hourglass, 48, 1.0, kPaymentOrange), 0,
                    Qt::AlignHCenter);
  QuillonTextLine* title = ordersText(l10n.waitingCharges(), 22, 800, 1.0);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  // Only the driver_name key is read; without it the line names the plain word "Driver".
  const QString driver =
      json::firstText(record, {"driver_name"}).value_or(QStringLiteral("Driver"));
  QuillonTextLine* line =
      ordersText(l10n.tr(QStringLiteral("Transfer to driver")) + QLatin1Char(' ') + driver +
                     QStringLiteral(": ") + formatted,
                 15, 600, 1.0);
  line->setAlignment(Qt::AlignHCenter);
  line->setObjectName(QStringLiteral("waiting_confirm_line"));
  column->addWidget(line);
  column->addWidget(paymentWrapped(
      l10n.tr(QStringLiteral("The driver waited beyond the free waiting time. This charge will be "
                             "transferred directly from your wallet to the driver.")),
      13, 0.6, this));
  auto* buttons = new QWidget();
  QHBoxLayout* row = ordersRow(buttons, 10);
  // Both buttons find their sheet through the content widget, so their callbacks need no pointer
  // to the details sheet.
  QWidget* anchor = confirm;
  auto* no = new QuillonButton(
      QuillonButtonOptions{.label = l10n.cancel(),
                           .onPressed =
                               [anchor] {
                                 // The argument of closeSheet is the answer awaited below: false
                                 // from this button, true from the pay button.
                                 if (auto* s = QuillonBottomSheetScope::of(anchor))
                                   s->closeSheet(false);
                               },
                           .isSecondary = true});
  no->setObjectName(QStringLiteral("waiting_confirm_cancel"));
  row->addWidget(no, 1);
  auto* yes = new QuillonButton(
      QuillonButtonOptions{.label = l10n.tr(QStringLiteral("Pay")) + QLatin1Char(' ') + formatted,
                           .onPressed =
                               [anchor] {
                                 if (auto* s = QuillonBottomSheetScope::of(anchor))
                                   s->closeSheet(true);
                               },
                           .backgroundColor = kPaymentOrange,
                           .foregroundColor = QColor(Qt::white)});
  yes->setObjectName(QStringLiteral("waiting_confirm_pay"));
  row->addWidget(yes, 2);
  column->addWidget(buttons);

  const Json answer = co_await QuillonBottomSheet::show(confirm, this);
  // Only a boolean true goes on, and every other result ends here without a payment. _transferring
  // and _page are tested again because both may have changed while the confirmation was open.
  if (!self || !answer.is_boolean() || !answer.get<bool>() || _transferring || !_page) co_return;
  // One transfer at a time: the button is busy until the reply.
  _transferring = true;
  rebuild();
  QPointer<OrdersPage> page = _page;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self || !page) co_return;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/business/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/pay-waiting-charges");
  request.body = Json{{"amount", amount}};
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Cleared before the outcome is examined, so the rebuild after a failure brings back a button
  // that can be pressed.
  _transferring = false;
  consoleLine(QStringLiteral("⏱️ Waiting charges response: %1").arg(reply.status));
  // Stays empty on success. A 200 with success false and the error "Low balance" ends as "Error:
  // Exception: Low balance"; the error key is listed ahead of message.
  QString failure;
  if (!reply.answered()) {
    failure = reply.error;
  } else if (reply.status != 200 && reply.status != 201) {
    failure = QStringLiteral("Exception: Server error: ") + QString::number(reply.status);
  } else if (!reply.isObject() || !paymentFlag(reply.json, "success")) {
    const Json* why = reply.isObject() ? json::first(reply.json, {"error", "message"}) : nullptr;
    failure = QStringLiteral("Exception: ") +
              (why ? json::text(*why).value_or(QStringLiteral("Transfer failed"))
                   : QStringLiteral("Transfer failed"));
  }
  if (!failure.isEmpty()) {
    // The charge is still open, so the redraw replaces the busy button and allows another try.
    rebuild();
    if (page) TopNotification::error(page, QStringLiteral("Error: ") + failure);
    co_return;
  }
  // Changes the sheet's own record right away, ahead of the reload below, and before the page
  // check so that it happens even when the page is gone.
  updateShown([](Json& shownRecord) { shownRecord["waiting_charges_paid"] = true; });
  if (!page) co_return;
  page->_loadOrders();
  QuillonHaptics::heavyImpact();
  TopNotification::success(
      this, l10n.tr(QStringLiteral("Waiting charges paid")) + QStringLiteral(" · ") + formatted);
}

// Displays only and sends nothing. The rows come from the record and the seconds, while the total
// is the amount as passed in; it is not summed up from the rows.
void OrderDetailsSheet::showWaitingInvoice(const Json& record, qint64 totalSeconds, double amount) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("waiting_invoice_sheet"));
  QVBoxLayout* column = ordersColumn(content, 10, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* heading = new QWidget();
  QHBoxLayout* top = ordersRow(heading, 12);
  top->addWidget(new OrdersGlyph(QuillonGlyph::Document, 26, 1.0));
  auto* titles = new QWidget();
  QVBoxLayout* titleColumn = ordersColumn(titles, 2);
  titleColumn->addWidget(
      ordersText(l10n.tr(QStringLiteral("Waiting Charges Invoice")), 20, 800, 1.0));
  titleColumn->addWidget(ordersText(
      l10n.tr(QStringLiteral("order")) + QStringLiteral(" #") + orders::invoiceOrderNumber(record),
      13, 500, 0.55));
  top->addWidget(titles, 1);
  column->addWidget(heading);
  // Today's date and the currency format are handed over from here, so the rows come back as
  // finished text.
  const QList<orders::InvoiceRow> rows = orders::invoiceRows(
      record, totalSeconds, Clock::now().date(),
      [](double value) { return AppSettings::instance().formatCurrency(value); });
  for (const orders::InvoiceRow& row : rows) {
    // The key is translated for the label, while the property below keeps it untranslated, so a
    // row can be identified in any language.
    QWidget* line = paymentRow(l10n.tr(row.key), row.value);
    line->setObjectName(QStringLiteral("invoice_row"));
    line->setProperty("invoiceKey", row.key);
    line->setProperty("invoiceValue", row.value);
    column->addWidget(line);
  }
  column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
  QWidget* total =
      paymentRow(l10n.totalAmount(), AppSettings::instance().formatCurrency(amount), true);
  total->setObjectName(QStringLiteral("invoice_total"));
  column->addWidget(total);
  column->addWidget(paymentWrapped(
      l10n.tr(QStringLiteral("This amount will be paid directly to the driver.")), 13, 0.6, this));
  (void)QuillonBottomSheet::show(content, this);
}

}  // namespace tellumo::app

#include "moc_driver_payment_sheet.cpp"
