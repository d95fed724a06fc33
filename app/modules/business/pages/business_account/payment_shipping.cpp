// Driver shipping the seller pays: the pending payments and paying one from the wallet, and how
// drivers are paid by default. A payment runs once per order at a time; a default the backend
// did not take goes back to the earlier one.
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <limits>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Loads the shipping payments a seller still owes and the default way of paying drivers, draws
// both as sections of the settings sheet, and sends the seller's choices to the backend. The
// loaders fill fields of the page, the builders only read them, and the two actions change them
// through the SheetUpdate they were handed, so that the sheet is rebuilt with the new values.
// Without a SheetUpdate the actions set the fields directly. The actions differ in order: a
// shipping payment changes the fields only after the backend has confirmed it, while a new default
// is shown first and taken back if saving fails.
QString shippingText(const QWidget* context, const char* key, const char* fallback = nullptr) {
  const QString name = QString::fromLatin1(key);
  const QString text = AppLocalizations::ofOrEnglish(context).tr(name);
  // The key itself counts as a missing translation, but only when the caller gave a fallback.
  // Without one, the text is returned exactly as tr() gave it.
  if (fallback && (text.isEmpty() || text == name)) return QString::fromUtf8(fallback);
  return text;
}

// Compares in lower case, so "SEPA_Debit" and "sepa" both give "SEPA". A type not listed here is
// shown in capitals: "paypal" becomes "PAYPAL".
QString shippingKind(const Json& method) {
  const QString type = json::textOr(json::first(method, {"type"})).toLower();
  if (type == QLatin1String("sepa") || type == QLatin1String("sepa_debit")) return QStringLiteral("SEPA");
  if (type == QLatin1String("us_bank_account") || type == QLatin1String("ach")) return QStringLiteral("ACH");
  if (type == QLatin1String("card")) return QStringLiteral("Card");
  return type.toUpper();
}

// A tile that fills with the foreground colour while selected.
class DriverOptionTile final : public QWidget {
 public:
  // The starting progress follows the selection directly, so a tile built as selected is painted
  // full from its first frame. The sheet builds new tiles at each change, which is how a tap moves
  // the filling.
  DriverOptionTile(QWidget* content, bool selected) : _progress(selected ? 1.0 : 0.0) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(content);
    _animation.setDuration(180);
    QObject::connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      _progress = v.toDouble();
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QuillonTheme::textColor(this);
    // The opacity runs from 0.05 at progress 0 to 1.0 at progress 1, so an unselected tile keeps a
    // faint tint and still reads as a surface. Halfway it is 0.05 + 0.95 * 0.5 = 0.525.
    QColor fill = QuillonTheme::withAlpha(ink, 0.05 + 0.95 * _progress);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
  }

 private:
  double _progress;
  QVariantAnimation _animation;
};

}  // namespace

// Replaces the list only when the whole reply is usable. Without a token, on a failed request or
// on a refusal, the earlier list stays as it was, so an error does not look like having nothing to
// pay.
QCoro::Task<void> BusinessAccountPage::_loadPendingShippingPayments() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return;
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/wallet/pending-shipping"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // A reply with status 200 that is not a JSON object counts as a failure and is logged with the
  // parse error. Other statuses are left to the next check, which returns without a log line.
  if (!reply.answered() || (reply.status == 200 && !reply.isObject())) {
    consoleLine(QStringLiteral("❌ Error loading pending shipping payments: ") +
                (reply.answered() ? reply.jsonError : reply.error));
    co_return;
  }
  if (reply.status != 200 || reply.member("success") != Json(true)) co_return;
  const Json pending = reply.member("pending_payments");
  Json kept = Json::array();
  // A success whose pending_payments is not an array is read as an empty list and clears the
  // section. That differs from the failures above, which keep the old records.
  for (const Json& entry : pending.is_array() ? pending : Json::array()) {
    // One entry that is not an object rejects the complete reply. The records are collected in
    // kept first, so the entries already accepted are dropped with it and the page never holds
    // half a list.
    if (!entry.is_object()) {
      consoleLine(QStringLiteral("❌ Error loading pending shipping payments: not a list of records"));
      co_return;
    }
    kept.push_back(entry);
  }
  _pendingShippingPayments = std::move(kept);
}

// Fetches the default and the saved payment methods together. If the request for the default gets
// no usable answer, neither is stored; with a status other than 200 the default stays as it was,
// but the saved methods are still replaced.
QCoro::Task<void> BusinessAccountPage::_loadPaymentDefaults() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return;
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/wallet/defaults"), token);
  // Both tasks run from the moment they are created, so the requests overlap. Both are awaited
  // before the page is checked, since storing either result needs the page to be alive.
  QCoro::Task<ApiResponse> defaults = ApiClient::send(std::move(request));
  QCoro::Task<std::vector<Json>> methods = _loadSavedPaymentMethods();
  const ApiResponse reply = co_await defaults;
  std::vector<Json> saved = co_await methods;
  if (!self) co_return;
  if (!reply.answered() || (reply.status == 200 && !reply.isObject())) {
    consoleLine(QStringLiteral("❌ Error loading payment defaults: ") +
                (reply.answered() ? reply.jsonError : reply.error));
    co_return;
  }
  if (reply.status == 200) {
    const Json value = reply.member("default_payment_shipping");
    // A null value means that no choice was made yet, and the wallet is then the default. If the
    // value cannot be read as text the field becomes empty, and neither tile is shown as selected.
    _defaultPaymentShipping = value.is_null() ? QStringLiteral("wallet") : json::text(value).value_or(QString());
  }
  _savedPaymentMethods = std::move(saved);
}

QWidget* BusinessAccountPage::_buildPendingShippingSection(bool isLight, SheetUpdate update) {
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("pending_shipping_section"));
  QVBoxLayout* column = pp::column(section, 10);
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = shippingText(this, "walletShippingDueTitle"),
      .subtitle = shippingText(this, "walletShippingDueSubtitle"),
      .leading = pp::icon(QuillonGlyph::Exclamation, pp::kOrange, 22)}));
  for (const Json& record : _pendingShippingPayments) {
    column->addWidget(_buildPendingShippingItem(record, isLight, update));
  }
  return section;
}

QWidget* BusinessAccountPage::_buildPendingShippingItem(const Json& record, bool isLight,
                                                        SheetUpdate update) {
  const QString orderId = json::textOr(json::first(record, {"order_id"}));
  const Json* product = json::first(record, {"product_name"});
  // A record without a product name is titled by its order instead, such as "Order #1042". The
  // order number appears in the small line below in either case.
  const QString title = product ? json::textOr(product) : QStringLiteral("Order #") + orderId;
  const double amount = payment_rules::real(record, "shipping_cost");
  const QString date = payment_rules::walletDateText(json::textOr(json::first(record, {"date"})));
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(pp::iconTile(QuillonGlyph::Box, pp::kOrange, 40));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 4);
  textColumn->addWidget(pp::line(title, 15, 600));
  auto* facts = new QHBoxLayout();
  facts->setSpacing(8);
  auto* badge = new QuillonCard(pp::line(json::textOr(json::first(record, {"incoterm"})), 11, 800, 1.0, pp::kOrange),
                                QuillonCardOptions{.padding = QMargins(8, 2, 8, 2),
                                                   .color = QuillonTheme::withAlpha(pp::kOrange, 0.14),
                                                   .borderRadius = 8});
  facts->addWidget(badge);
  // The separator belongs to the date: without one the line is just "Order #1042", with no dot
  // left hanging at its end.
  facts->addWidget(pp::line(QStringLiteral("Order #") + orderId +
                                (date.isEmpty() ? QString() : QStringLiteral(" · ") + date),
                            12, 500, 0.55),
                   1);
  textColumn->addLayout(facts);
  row->addWidget(texts, 1);
  auto* right = new QWidget();
  QVBoxLayout* rightColumn = pp::column(right, 6);
  auto* cost = pp::line(_formatCurrency(amount), 16, 800);
  cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rightColumn->addWidget(cost);
  // The handler keeps the page weakly and everything else by value. The amount is the one drawn on
  // this row, so the confirmation names the figure the seller tapped on, even if the list is
  // replaced afterwards.
  QPointer self(this);
  auto* pay = new QuillonButton(QuillonButtonOptions{
      .label = shippingText(this, "walletAuthorizeAction"),
      .onPressed =
          [self, orderId, isLight, update, amount] {
            if (self) self->_payShippingFromWallet(orderId, isLight, update, amount);
          },
      .backgroundColor = pp::kOrange,
      .foregroundColor = QColor(Qt::white),
      .height = 36});
  pay->setObjectName(QStringLiteral("pending_shipping_pay"));
  rightColumn->addWidget(pay, 0, Qt::AlignRight);
  row->addWidget(right);
  QuillonCard* card = QuillonCard::outlined(content);
  // The order id is part of the name, which lets one card be found among several.
  card->setObjectName(QStringLiteral("pending_shipping_") + orderId);
  return card;
}

// Asks for confirmation, sends the payment and then brings the sheet up to date. The order id and
// the amount are taken by value because the row they came from can be deleted by a rebuild while
// this coroutine is suspended.
QCoro::Task<void> BusinessAccountPage::_payShippingFromWallet(QString orderId, bool isLight,
                                                             SheetUpdate update, double amount) {
  QPointer self(this);
  // One confirmation and one call per order: a second tap while it runs does nothing.
  if (_shippingInFlight.contains(orderId)) co_return;
  _shippingInFlight << orderId;
  // Frees the order for another attempt and has to run on each path that ends while the page is
  // alive; otherwise its pay button would do nothing from then on. It uses the page directly, so
  // it may only be called after self has been checked.
  const auto finish = [this, orderId] {
    _shippingInFlight.removeAll(orderId);
    ++_shippingCallsFinished;
  };

  auto* confirm = new QWidget();
  confirm->setObjectName(QStringLiteral("shipping_confirmation"));
  QVBoxLayout* column = pp::column(confirm, 14);
  column->setContentsMargins(24, 8, 24, 28);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(pp::iconTile(QuillonGlyph::Box, pp::kOrange, 48), 0, Qt::AlignHCenter);
  auto* title = pp::line(shippingText(this, "walletAuthorizeShippingTitle"), 20, 800);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* body = new QLabel(shippingText(this, "walletOrderPrefix") + QStringLiteral(" #") + orderId +
                          QLatin1Char('\n') + shippingText(this, "walletAuthorizeShippingBody") +
                          QStringLiteral(" ") + _formatCurrency(amount) + QStringLiteral("."));
  // The text contains an order id from the backend. As plain text, any characters in it that look
  // like markup are shown as they are, and the line feed still starts a new line.
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignCenter);
  column->addWidget(body);
  // Green when the balance covers the amount, equality included: 20.00 for a cost of 20.00 is
  // green, 19.99 is red. The colour only informs. The seller can authorize either way, and the
  // backend answers 402 if the money is not enough.
  auto* balance = pp::line(shippingText(this, "walletCurrentBalancePrefix") + QStringLiteral(": ") +
                               _formatCurrency(_walletBalance),
                           14, 600, 1.0, _walletBalance >= amount ? pp::kGreen : pp::kRed);
  balance->setObjectName(QStringLiteral("shipping_confirmation_balance"));
  balance->setAlignment(Qt::AlignCenter);
  column->addWidget(balance);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  // The buttons are part of the sheet they close. The weak reference turns a press that arrives
  // after the sheet has been destroyed into nothing.
  QPointer<QWidget> confirmRef(confirm);
  auto* cancel = new QuillonButton(QuillonButtonOptions{
      .label = shippingText(this, "cancel", "Cancel"),
      .onPressed =
          [confirmRef] {
            if (confirmRef) QuillonBottomSheetScope::of(confirmRef)->closeSheet(false);
          },
      .isSecondary = true,
      .width = std::numeric_limits<double>::infinity()});
  cancel->setObjectName(QStringLiteral("shipping_cancel"));
  auto* authorize = new QuillonButton(QuillonButtonOptions{
      .label = shippingText(this, "walletAuthorizeAction"),
      .onPressed =
          [confirmRef] {
            if (confirmRef) QuillonBottomSheetScope::of(confirmRef)->closeSheet(true);
          },
      .backgroundColor = pp::kOrange,
      .foregroundColor = QColor(Qt::white),
      .width = std::numeric_limits<double>::infinity()});
  authorize->setObjectName(QStringLiteral("shipping_authorize"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(authorize, 1);
  column->addLayout(buttons);
  column->addStretch(1);
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(confirm, this, QuillonSheetOptions{.useRootNavigator = true});
  const Json answer = co_await shown;
  if (!self) co_return;
  // Only an explicit true pays. Cancel gives false, and any other result of closing the sheet is
  // treated the same way, so no request is sent without a press on the authorize button.
  if (answer != Json(true)) {
    finish();
    co_return;
  }

  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request = StoredToken::request(
      "POST", QStringLiteral("/api/wallet/pay-shipping/") + ApiClient::segment(orderId), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Called as soon as the answer is in, before its content is looked at, so refusals and
  // unreadable replies free the order as well. On success there is no co_await between here and
  // the removal of the record.
  finish();
  // Without a readable object the outcome is not known here, so the balance and the list stay
  // unchanged and the seller only sees the error.
  if (!reply.answered() || !reply.isObject()) {
    _showSafeNotification(shippingText(this, "error", "Error") + QStringLiteral(": ") +
                              (reply.answered() ? reply.jsonError : reply.error),
                          true);
    co_return;
  }
  if (reply.status == 200 && reply.member("success") == Json(true)) {
    const double newBalance = payment_rules::real(reply.member("balance"));
    // The balance is the one the backend reports, not a subtraction made here. Both changes sit in
    // one function so that update() can run them together before it rebuilds: the new content then
    // shows the new balance and no longer offers the paid order.
    const auto apply = [this, newBalance, orderId] {
      _walletBalance = newBalance;
      Json kept = Json::array();
      for (const Json& record : _pendingShippingPayments) {
        // Removes by order id, not by position, since the list may have been reloaded during the
        // request. With records for A, B and A, paying A leaves only B.
        if (json::textOr(json::first(record, {"order_id"})) != orderId) kept.push_back(record);
      }
      _pendingShippingPayments = std::move(kept);
    };
    if (update) {
      update(apply);
    } else {
      apply();
    }
    _showSafeNotification(shippingText(this, "walletShippingAuthorizedPrefix") + QStringLiteral(" #") +
                          orderId + QStringLiteral(" · ") + _formatCurrency(amount) + QStringLiteral(" ") +
                          shippingText(this, "walletDeductedSuffix"));
    // Loads the rest of the wallet data after the payment. The sheet was already rebuilt with the
    // new balance, so the empty update below is needed to draw what this load has stored.
    co_await _loadWalletData();
    if (!self) co_return;
    if (update) update({});
    co_return;
  }
  // Too little money in the wallet. The pending record stays, and the top-up sheet opens with the
  // same update function, so that it can refresh the settings sheet. The payment is not repeated
  // from here.
  if (reply.status == 402) {
    _showSafeNotification(shippingText(this, "walletInsufficientBalanceTopup"), true);
    _showWalletTopUpSheet(isLight, update);
    co_return;
  }
  const Json error = reply.member("error");
  // A message from the backend is shown only if it is text, and at most its first 200 characters,
  // which keeps the notification short. Anything else gives the general translated message.
  _showSafeNotification(error.is_string() ? QString::fromStdString(error.get<std::string>()).left(200)
                                          : shippingText(this, "walletPaymentFailed"),
                        true);
}

QWidget* BusinessAccountPage::_buildDriverPaymentOption(bool enabled, QuillonGlyph icon,
                                                        bool isLight, bool selected,
                                                        SheetUpdate update, const QString& subtitle,
                                                        const QString& title, const QString& value) {
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // A selected tile is filled with the theme's text colour, so its content needs the opposite:
  // white in the light theme and black in the dark one. An unselected tile passes no colour and
  // leaves the choice to pp::line.
  const QColor ink = selected ? (isLight ? QColor(Qt::white) : QColor(Qt::black)) : QColor();
  const std::optional<QColor> textColour = selected ? std::optional<QColor>(ink) : std::nullopt;
  row->addWidget(pp::iconTile(icon, selected ? ink : pp::kBlue, 40));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  textColumn->addWidget(pp::line(title, 16, 600, 1.0, textColour));
  auto* sub = pp::line(subtitle, 13, 500, 0.7, textColour);
  sub->setObjectName(QStringLiteral("driver_option_subtitle"));
  textColumn->addWidget(sub);
  row->addWidget(texts, 1);
  row->addWidget(pp::icon(selected ? QuillonGlyph::CheckCircleFilled : QuillonGlyph::CheckCircle,
                          selected ? ink : QColor(0x94, 0xA3, 0xB8), 22));
  auto* tile = new DriverOptionTile(content, selected);
  QPointer self(this);
  std::function<void()> onTap;
  // A disabled option gets an empty handler, so a tap on it saves nothing. The reduced opacity
  // further down makes the same state visible.
  if (enabled) {
    onTap = [self, value, update] {
      if (self) self->_saveShippingPaymentDefault(value, update);
    };
  }
  auto* tap = new QuillonTap(tile, QuillonTapOptions{.onTap = std::move(onTap), .borderRadius = 16});
  tap->setObjectName(QStringLiteral("driver_option_") + value);
  tap->setProperty("selected", selected);
  if (!enabled) {
    // The effect covers the whole tile with its icon and texts, so they need no disabled colours
    // of their own. setGraphicsEffect() hands the ownership to the tap widget.
    auto* dim = new QGraphicsOpacityEffect(tap);
    dim->setOpacity(0.45);
    tap->setGraphicsEffect(dim);
  }
  return tap;
}

QWidget* BusinessAccountPage::_buildDriverPaymentSection(bool isLight, SheetUpdate update) {
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("driver_payment_section"));
  QVBoxLayout* column = pp::column(section, 10);
  column->addWidget(pp::heading(QuillonGlyph::Car, shippingText(this, "payDriverWith", "Pay Driver With"),
                                shippingText(this, "chooseDriverPaymentMethod",
                                             "Choose how the driver is paid for shipping")));
  // One saved payment method decides over both options. The wallet is disabled without it too,
  // because the remainder a wallet balance does not cover is charged there.
  const bool enabled = !_savedPaymentMethods.empty();
  QString cardSubtitle = shippingText(this, "noPaymentMethodOnFile", "No payment method on file");
  if (enabled) {
    // Describes only the first saved method, however many there are. Parts that are blank after
    // trimming are skipped: with a bank name, last4 "4242" and type "sepa_debit" the line reads
    // bank name, "•••• 4242", "SEPA"; without the name it starts at the digits.
    const Json& first = _savedPaymentMethods.front();
    QStringList parts;
    const QString bank = json::textOr(json::first(first, {"bank_name"})).trimmed();
    if (!bank.isEmpty()) parts << bank;
    const QString last4 = json::textOr(json::first(first, {"last4"})).trimmed();
    if (!last4.isEmpty()) parts << QStringLiteral("•••• ") + last4;
    parts << shippingKind(first);
    cardSubtitle = parts.join(QStringLiteral("  ·  "));
  }
  column->addWidget(_buildDriverPaymentOption(
      enabled, QuillonGlyph::CreditCard, isLight, _defaultPaymentShipping == QLatin1String("card"),
      update, cardSubtitle, shippingText(this, "savedBankAccount", "Saved Bank Account"),
      QStringLiteral("card")));
  // Three cases, checked in this order: no saved method asks for a bank account, a loaded wallet
  // shows its balance, and a wallet not loaded yet names only the rule about the remainder. The
  // last case avoids presenting a balance that was never fetched.
  QString walletSubtitle;
  if (!enabled) {
    walletSubtitle = shippingText(this, "bankAccountRequiredAsFallback", "Bank account required as fallback");
  } else if (_walletLoaded) {
    walletSubtitle = shippingText(this, "walletBalanceLabel", "Balance") + QStringLiteral(": ") +
                     _formatCurrency(_walletBalance) + QStringLiteral("  ·  ") +
                     shippingText(this, "remainderFromBank", "remainder from bank");
  } else {
    walletSubtitle = shippingText(this, "remainderChargedFromBank", "Remainder charged from bank");
  }
  column->addWidget(_buildDriverPaymentOption(
      enabled, QuillonGlyph::Grid, isLight, _defaultPaymentShipping == QLatin1String("wallet"), update,
      walletSubtitle, shippingText(this, "Zavero Wallet"), QStringLiteral("wallet")));
  if (!enabled) {
    auto* hint = new QHBoxLayout();
    hint->addWidget(pp::icon(QuillonGlyph::Info, pp::kBlue, 16), 0, Qt::AlignTop);
    auto* text = new QLabel(shippingText(this, "addBankAccountForWalletHint",
                                         "Please add a bank account first. It will be used as "
                                         "fallback if your wallet balance is insufficient."));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("driver_payment_hint"));
    hint->addWidget(text, 1);
    column->addLayout(hint);
  }
  return section;
}

// Shows the choice at once and saves it afterwards, so the tile reacts without waiting for the
// network. The price is the way back at the end for a save that fails.
QCoro::Task<void> BusinessAccountPage::_saveShippingPaymentDefault(QString value,
                                                                  SheetUpdate update) {
  QPointer self(this);
  // Has to be read before the new value is set, as it is what a failed save returns to.
  const QString earlier = _defaultPaymentShipping;
  // Makes the change without carrying it out. update() runs it just before the rebuild, and the
  // choice is copied into the function, so the same helper serves both the new value and the
  // earlier one.
  const auto choose = [this](const QString& choice) {
    return [this, choice] { _defaultPaymentShipping = choice; };
  };
  if (update) {
    update(choose(value));
  } else {
    _defaultPaymentShipping = value;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    ++_shippingCallsFinished;
    co_return;
  }
  ApiRequest request = StoredToken::request("PUT", QStringLiteral("/api/wallet/defaults"), token);
  request.body = Json{{"default_payment_shipping", value.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  ++_shippingCallsFinished;
  // Any 2xx status counts as saved, and the body is not read, so an empty answer is fine.
  if (reply.status >= 200 && reply.status < 300) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error saving shipping payment default: ") + reply.error);
  }
  // Not stored: what the screen shows must be what the backend holds.
  if (_defaultPaymentShipping == value) {
    // Only reached while this choice is still the current one. Suppose "wallet" was set, the
    // seller taps "card" and then "wallet" again, and the save of "card" fails: the field no
    // longer says "card", so the later choice is left alone. The notification below appears either
    // way.
    if (update) {
      update(choose(earlier));
    } else {
      _defaultPaymentShipping = earlier;
    }
  }
  _showSafeNotification(shippingText(this, "failedToSave", "Failed to save"), true);
}

}  // namespace tellumo::app
