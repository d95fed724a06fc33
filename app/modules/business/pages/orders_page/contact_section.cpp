// The contact section of the details sheet, its message sheet and the send.
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/contact_rules.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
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
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Builds the contact rows of the order details sheet and carries a typed message from a tap to the
// server. buildContactSection makes a customer row, plus a driver row when a driver name is known,
// and refreshContactSection swaps the whole section for a new build. A tap on a row goes through
// the page to _openMessageDialog, whose send button checks the text, closes the sheet and starts
// _sendMessage. That coroutine posts the message and reports the outcome as a notification on the
// page. Callbacks hold the page by QPointer because it may be destroyed before they run.
QWidget* contactCard(const orders::ContactPerson& person, QuillonGlyph glyph, const QString& role,
                     std::function<void()> onTap, const char* name) {
  auto* tile = new QuillonListTile(
      QuillonListTileOptions{.title = person.name,
                             .subtitle = orders::contactSubtitle(person, role),
                             .leadingIcon = QuillonIcon{glyph},
                             .trailing = new OrdersGlyph(QuillonGlyph::ChevronRight, 16, 0.4),
                             .onTap = std::move(onTap)});
  tile->setObjectName(QString::fromLatin1(name));
  return tile;
}

// The value takes the title slot and the label the subtitle slot, the reverse of the parameter
// order. No onTap is given, so the chip only shows data.
QWidget* contactInfoChip(QuillonGlyph glyph, const QString& label, const QString& value) {
  return new QuillonListTile(
      QuillonListTileOptions{.title = value, .subtitle = label, .leadingIcon = QuillonIcon{glyph}});
}

}  // namespace

// Builds a fresh section from _opened and the optional driver record. The returned widget has no
// parent yet, so the caller has to put it in a layout, as refreshContactSection does.
QWidget* OrderDetailsSheet::buildContactSection(const std::optional<Json>& driverInfo) {
  // The page decides the language while it exists, and the sheet stands in once _page is null. The
  // cast gives both branches of the conditional one type.
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const orders::ContactPerson customer = orders::customerContact(_opened, l10n.customer());
  // Without driver info the person stays empty, and its empty name is what suppresses the driver
  // row further down.
  const orders::ContactPerson driver =
      driverInfo ? orders::driverContact(*driverInfo) : orders::ContactPerson{};
  const Json orderIdValue = orders::orderIdValue(_opened);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("contact_section"));
  QVBoxLayout* column = ordersColumn(section, 8);
  column->addWidget(new QuillonSectionHeader(
      QuillonSectionHeaderOptions{.title = l10n.contact(),
                                  .leading = new OrdersGlyph(QuillonGlyph::ChatBubble, 18, 0.7),
                                  .padding = QMargins(0, 0, 0, 4)}));
  auto* rows = new QWidget();
  QVBoxLayout* list = ordersColumn(rows, 0);
  // Copied out of the members so that the row callbacks capture values and hold no pointer to this
  // sheet.
  QPointer<OrdersPage> page = _page;
  const bool light = _isLight;
  const QString customerRole = l10n.customer();
  list->addWidget(contactCard(
      customer, QuillonGlyph::Person, customerRole,
      [page, customer, customerRole, orderIdValue, light] {
        if (page)
          page->_openMessageDialog(customer.name, customerRole, orders::RecipientType::customer,
                                   orderIdValue, light, customer.email, customer.phone);
      },
      "contact_customer"));
  // A driver record without a name adds neither row nor divider, so the card then holds the
  // customer row alone.
  if (!driver.name.isEmpty()) {
    list->addWidget(new QuillonDivider(QuillonDividerOptions{}));
    const QString driverRole = l10n.driverLabel();
    // The row shows movexaDriver() as the role, while the message sheet and its notification get
    // driverLabel().
    list->addWidget(contactCard(
        driver, QuillonGlyph::Car, l10n.movexaDriver(),
        [page, driver, driverRole, orderIdValue, light] {
          if (page)
            page->_openMessageDialog(driver.name, driverRole, orders::RecipientType::driver,
                                     orderIdValue, light, driver.email, driver.phone);
        },
        "contact_driver"));
  }
  column->addWidget(new QuillonCard(rows, QuillonCardOptions{.padding = QMargins(),
                                                             .color = QuillonTheme::fillColor(this),
                                                             .borderRadius = 16}));
  return section;
}

// Replaces the section by emptying the host's layout and adding a new build. Before _contactHost
// is set the call does nothing; once set, the host must already have a layout.
void OrderDetailsSheet::refreshContactSection(const std::optional<Json>& driverInfo) {
  if (!_contactHost) return;
  QLayout* column = _contactHost->layout();
  // takeAt(0) removes the first item and moves the others up, so the loop ends with a null pointer
  // once the layout is empty.
  while (QLayoutItem* item = column->takeAt(0)) {
    // deleteLater keeps the old widgets alive until control is back in the event loop, so a
    // refresh started from one of their own handlers does not destroy the sender midway.
    if (QWidget* old = item->widget()) old->deleteLater();
    // An item taken from a layout belongs to the caller, and deleting it does not delete its
    // widget.
    delete item;
  }
  column->addWidget(buildContactSection(driverInfo));
}

// Builds the message sheet for one recipient and shows it. Nothing is sent until the tap callback
// near the end hands the text to _sendMessage. An empty email or phone leaves out its chip.
void OrdersPage::_openMessageDialog(const QString& name, const QString& role,
                                    orders::RecipientType type, const Json& orderId, bool,
                                    const QString& email, const QString& phone) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("message_sheet"));
  // Three quarters of the window height, but at least 420: a window 1000 high gives 750, one 500
  // high gives 375 and therefore 420.
  content->setFixedHeight(std::max(420, int(window()->height() * 0.75)));
  QVBoxLayout* column = ordersColumn(content, 0, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* header = new QWidget();
  QHBoxLayout* row = ordersRow(header, 12);
  // The buttons look up their sheet from this widget at tap time, because show() has not been
  // called yet while they are built.
  QWidget* anchor = content;
  row->addWidget(QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft},
      [anchor] {
        QuillonHaptics::lightImpact();
        if (auto* scope = QuillonBottomSheetScope::of(anchor)) scope->closeSheet();
      },
      QuillonIconButtonOptions{.isSecondary = true, .size = 44}));
  auto* titles = new QWidget();
  QVBoxLayout* titleColumn = ordersColumn(titles, 2);
  titleColumn->addWidget(ordersText(l10n.message(), 28, 800, 1.0));
  QuillonTextLine* who = ordersText(name + QStringLiteral(" • ") + role, 14, 500, 0.55);
  who->setObjectName(QStringLiteral("message_recipient"));
  titleColumn->addWidget(who);
  row->addWidget(titles, 1);
  column->addWidget(header);
  column->addSpacing(32);
  auto* fields = new QWidget();
  QVBoxLayout* fieldColumn = ordersColumn(fields, 12);
  if (!email.isEmpty())
    fieldColumn->addWidget(contactInfoChip(QuillonGlyph::Mail, l10n.email(), email));
  if (!phone.isEmpty())
    fieldColumn->addWidget(contactInfoChip(QuillonGlyph::Phone, l10n.phone(), phone));
  fieldColumn->addWidget(ordersText(l10n.yourMessage(), 15, 700, 1.0));
  QuillonTextFieldOptions options;
  options.hint = l10n.typeYourMessageHere();
  options.maxLines = 8;
  options.minLines = 4;
  auto* field = new QuillonTextField(options);
  field->setObjectName(QStringLiteral("message_field"));
  fieldColumn->addWidget(field);
  fieldColumn->addStretch(1);
  column->addWidget(fields, 1);

  auto* bar = new QWidget();
  bar->setFixedHeight(60);
  QHBoxLayout* barRow = ordersRow(bar, 10);
  barRow->addStretch(1);
  barRow->addWidget(new OrdersGlyph(QuillonGlyph::ArrowUpRight, 20, 1.0, QColor(Qt::white)));
  barRow->addWidget(ordersText(l10n.sendMessage(), 16, 700, 1.0, QColor(Qt::white)));
  barRow->addStretch(1);
  auto* barCard = new QuillonCard(
      bar,
      QuillonCardOptions{.padding = QMargins(), .color = QColor(0xFF43A047), .borderRadius = 18});
  // Weak pointers, so a tap that arrives after the page or the field was destroyed ends without
  // effect.
  QPointer self(this);
  QPointer<QuillonTextField> input = field;
  auto* send = new QuillonTap(
      barCard, QuillonTapOptions{.onTap = [self, input, anchor, name, role, type, orderId] {
        if (!self || !input) return;
        // Trimming comes first, so a text of blanks or line breaks counts as empty. It then brings
        // a warning and the sheet stays open.
        const QString text = input->text().trimmed();
        if (text.isEmpty()) {
          QuillonHaptics::lightImpact();
          TopNotification::warning(self, AppLocalizations::ofOrEnglish(self).pleaseEnterAMessage());
          return;
        }
        QuillonHaptics::mediumImpact();
        if (auto* scope = QuillonBottomSheetScope::of(anchor)) scope->closeSheet();
        self->_sendMessage(name, role, type, orderId, text);
      }});
  send->setObjectName(QStringLiteral("message_send"));
  column->addWidget(send);
  _openMessage = content;
  (void)QuillonBottomSheet::show(content, this);
}

// The parameters are taken by value so that they live in the coroutine frame; references into the
// tap callback could dangle after the first co_await. The page is checked after each await, since
// it may be destroyed in between.
QCoro::Task<void> OrdersPage::_sendMessage(QString name, QString role, orders::RecipientType type,
                                           Json orderId, QString text) {
  QPointer self(this);
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/business/send-message");
  request.body = orders::messageBody(name, type, orderId, l10n.regardingOrderMessage(), text);
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("✉️ Send message response: %1").arg(reply.status));
  // Stays empty on success. The checks run from the outside in: no answer, bad status, a body that
  // is no object, then the reply's own success flag.
  QString failure;
  if (!reply.answered()) {
    failure = reply.error;
  } else if (reply.status != 200 && reply.status != 201) {
    // A 404 reads "Exception: Server error: 404"; the body of such a reply is not searched for a
    // message.
    failure = QStringLiteral("Exception: Server error: ") + QString::number(reply.status);
  } else if (!reply.isObject()) {
    failure = reply.jsonError;
  } else {
    // The flag must be present, boolean and true, so "true" as text or the number 1 is a failure.
    // A 200 with success false and the message "Blocked" gives "Exception: Blocked"; without a
    // message the localized default is used.
    const auto success = reply.json.find("success");
    if (success == reply.json.end() || !success->is_boolean() || !success->get<bool>()) {
      const Json* message = json::first(reply.json, {"message"});
      failure = QStringLiteral("Exception: ") +
                (message ? json::text(*message).value_or(l10n.failedToSendMessage())
                         : l10n.failedToSendMessage());
    }
  }
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("❌ Error sending message: %1").arg(failure));
    TopNotification::error(this, l10n.failedToSendMessage() + QStringLiteral(": ") + failure);
    co_return;
  }
  QuillonHaptics::lightImpact();
  TopNotification::success(this, l10n.messageSentTo() + QLatin1Char(' ') + name +
                                     QStringLiteral(" (") + role + QLatin1Char(')'));
}

}  // namespace tellumo::app
