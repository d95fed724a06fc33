// One order's row of the Orders tab: the swipeable card and, when the seller owes the driver,
// the pay strip under it. A row is built once and then follows its order's record: the parts
// that depend on the record are set, added or removed in place, in the places a new row has
// them.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The row and the parts of it that follow the record; the optional ones are null while absent.
class OrdersCardRow final : public QWidget {
 public:
  QVBoxLayout* column = nullptr;
  QuillonSwipeAction* swipe = nullptr;
  OrdersDot* dot = nullptr;
  // Holds the pin, the customer, the NEW pill and the info dot in that order, then a stretch.
  // Parts are inserted at positions counted from the customer, so the order has to stay.
  QHBoxLayout* first = nullptr;
  OrdersGlyph* pin = nullptr;
  QuillonTextLine* customer = nullptr;
  OrdersPill* badge = nullptr;
  OrdersDot* infoDot = nullptr;
  QuillonTextLine* number = nullptr;
  QuillonTextLine* status = nullptr;
  QVBoxLayout* end = nullptr;
  QuillonTextLine* amount = nullptr;
  QuillonTextLine* date = nullptr;
  // The spacer above the strip. It is a bare layout item and no widget, so deleting the strip does
  // not take it along.
  QLayoutItem* stripGap = nullptr;
  // The tap area around the whole strip; `stripText` lies inside it and dies with it.
  QWidget* strip = nullptr;
  QuillonTextLine* stripText = nullptr;

  // Read by the customer and status lines at each measure and paint.
  int customerWeight = 600;
  // Invalid until the record is first applied, so that the first real colour counts as a change.
  QColor statusColor;
  // The record the pay strip pays for.
  std::shared_ptr<Json> record = std::make_shared<Json>();
  // The index of the order shown, shared with the list, which rewrites it when the order moves to
  // another place in the page's orders.
  std::shared_ptr<int> slot;
  // The pin state the swipe options were last made for; they are made again only when it differs.
  bool pinned = false;
};

// A part added to a row already on screen appears at once, as the parts of a new row do.
void ordersCardRowShow(QWidget* row, QWidget* part) {
  // In a row not yet on screen the part needs no call of its own: it appears together with its
  // parent.
  if (row->isVisible()) part->show();
}

// Takes the pointer by reference so that the row's field is null afterwards, which is how the next
// update knows the part is absent.
template <typename T>
void ordersCardRowDrop(T*& part) {
  // A deleted widget leaves its layout by itself, so nothing has to be taken out of the layout
  // first.
  delete part;
  part = nullptr;
}

}  // namespace

// The pin action holds the order's id while the tap holds the slot. A kept card keeps its id, as
// the list matches cards by it, but the order's index can change with each load.
QuillonSwipeActionOptions OrdersPage::_orderSwipeOptions(const QString& id, bool pinned,
                                                         std::shared_ptr<int> slot) {
  QuillonSwipeSpec pin;
  pin.icon = QuillonIcon{QuillonGlyph::Pin};
  pin.label = QStringLiteral("Pin");
  pin.alternateIcon = QuillonIcon{QuillonGlyph::Close};
  pin.alternateLabel = AppLocalizations::ofOrEnglish(this).unpin();
  pin.useAlternate = pinned;
  pin.iconRotation = -0.5;
  pin.onTrigger = [this, id] { togglePin(id); };
  // The slot is read at the moment of the tap: a card built for index 3 whose order now lies at
  // index 5 opens order 5.
  return QuillonSwipeActionOptions{
      .leading = pin, .onTap = [this, slot = std::move(slot)] { openOrder(*slot); }};
}

// Makes the parts that are in each row and leaves all that depends on the record to
// _applyOrderRow, so new and kept rows get their contents by the same path.
QWidget* OrdersPage::_buildOrderRow(int index, bool isLight, std::shared_ptr<int> slot) {
  const Json& order = _orders[size_t(index)];
  const QString id = orders::orderIdText(order);
  auto* row = new OrdersCardRow();
  row->setObjectName(QStringLiteral("order_row"));
  row->slot = slot;
  // Set before the swipe options are made, so that _applyOrderRow below finds no change of pin and
  // does not make them a second time.
  row->pinned = _pinnedOrderIds.contains(id);
  row->column = ordersColumn(row, 0);
  row->swipe = new QuillonSwipeAction(_buildOrderCardContent(row, isLight),
                                      _orderSwipeOptions(id, row->pinned, std::move(slot)));
  row->swipe->setObjectName(QStringLiteral("order_swipe"));
  row->column->addWidget(row->swipe);
  _applyOrderRow(row, index, isLight);
  return row;
}

// Lays out the parts present for any order, with empty texts. The pin, NEW pill, info dot, date
// and pay strip are absent here, and _applyOrderRow adds them when the record calls for them.
QWidget* OrdersPage::_buildOrderCardContent(QWidget* widget, bool) {
  // The cast is unchecked: the widget must be a row made by _buildOrderRow. The same holds in
  // _applyOrderRow.
  auto* row = static_cast<OrdersCardRow*>(widget);
  auto* content = new QWidget();
  QHBoxLayout* line = ordersRow(content, 14, QMargins(16, 14, 16, 14));
  row->dot = new OrdersDot(QColor(), 10);
  row->dot->setObjectName(QStringLiteral("card_dot"));
  line->addWidget(row->dot, 0, Qt::AlignVCenter);

  auto* texts = new QWidget();
  QVBoxLayout* lines = ordersColumn(texts, 4);
  auto* firstHost = new QWidget();
  row->first = ordersRow(firstHost, 6);
  // The style is asked of the row each time, so a new weight needs only the field set and a
  // repaint. The row may be captured as a plain pointer because the line lives inside it.
  row->customer = new QuillonTextLine(QString(), [row](const QWidget* w) {
    return QuillonTextStyle{16, row->customerWeight, std::nullopt,
                            QuillonTheme::withAlpha(QuillonTheme::textColor(w), 1.0)};
  });
  row->customer->setObjectName(QStringLiteral("card_customer"));
  row->customer->setMinimumWidth(40);
  row->first->addWidget(row->customer, 0);
  // Takes the spare width, so that the pill and the dot stand right behind the name and not at the
  // far edge.
  row->first->addStretch(1);
  lines->addWidget(firstHost);

  auto* secondHost = new QWidget();
  QHBoxLayout* second = ordersRow(secondHost, 6);
  row->number = ordersText(QString(), 13, 500, 0.5);
  row->number->setObjectName(QStringLiteral("card_number"));
  second->addWidget(row->number);
  second->addWidget(ordersText(QStringLiteral("•"), 13, 500, 0.3));
  row->status = new QuillonTextLine(QString(), [row](const QWidget*) {
    return QuillonTextStyle{13, 600, std::nullopt, row->statusColor};
  });
  row->status->setObjectName(QStringLiteral("card_status"));
  second->addWidget(row->status, 1);
  lines->addWidget(secondHost);
  line->addWidget(texts, 1);

  auto* endHost = new QWidget();
  row->end = ordersColumn(endHost, 4);
  row->amount = ordersText(QString(), 16, 700, 1.0);
  row->amount->setObjectName(QStringLiteral("card_amount"));
  row->amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->end->addWidget(row->amount);
  line->addWidget(endHost);
  line->addWidget(new OrdersGlyph(QuillonGlyph::ChevronRight, 16, 0.4));

  auto* card = new QuillonCard(content, QuillonCardOptions{.padding = QMargins(),
                                                           .color = QuillonTheme::fillColor(this),
                                                           .borderRadius = 18});
  card->setObjectName(QStringLiteral("order_card"));
  return card;
}

// Brings a row in line with its order, both right after it is built and later when the list keeps
// it for a changed record. Each optional part is added only when wanted and absent, and dropped
// only when present and unwanted, so applying the same record twice changes nothing.
void OrdersPage::_applyOrderRow(QWidget* widget, int index, bool isLight) {
  auto* row = static_cast<OrdersCardRow*>(widget);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const Json& order = _orders[size_t(index)];
  const QString id = orders::orderIdText(order);
  const bool pinned = _pinnedOrderIds.contains(id);
  const bool unread = orders::isUnread(order, _readOrderIds);
  const orders::CardStatus status = orders::cardStatus(order);
  *row->record = order;
  row->setProperty("orderId", id);
  if (pinned != row->pinned) {
    row->pinned = pinned;
    row->swipe->setOptions(_orderSwipeOptions(id, pinned, row->slot));
  }
  // A status outside the table has the light theme's black for its dot and text; on the dark
  // card that is the theme's white, so that both show.
  const QColor statusColor = status.key.isEmpty() ? QuillonTheme::textColor(this) : status.color;
  row->dot->setColor(statusColor);

  if (pinned && !row->pin) {
    row->pin = new OrdersGlyph(QuillonGlyph::Pin, 13, 0.8, std::nullopt, -0.5);
    row->pin->setObjectName(QStringLiteral("card_pin"));
    row->first->insertWidget(0, row->pin);
    ordersCardRowShow(row, row->pin);
  } else if (!pinned && row->pin) {
    ordersCardRowDrop(row->pin);
  }
  row->customer->setText(orders::customerText(order, l10n.customer()));
  // Bold glyphs have other widths, so a new weight needs the geometry measured again as well as a
  // repaint; a new status colour further down needs the repaint alone.
  const int weight = unread ? 700 : 600;
  if (weight != row->customerWeight) {
    row->customerWeight = weight;
    row->customer->updateGeometry();
    row->customer->update();
  }
  if (unread && !row->badge) {
    row->badge = ordersPill(
        QStringLiteral("NEW"), 10, 700,
        [](const QWidget*) { return std::pair(QColor(Qt::white), QColor(Qt::black)); },
        QMargins(6, 1, 6, 1));
    row->badge->setObjectName(QStringLiteral("card_new"));
    // The place is counted from the customer because a pin shifts it: in a pinned row the customer
    // is at 1 and the pill goes to 2, otherwise they are at 0 and 1.
    row->first->insertWidget(row->first->indexOf(row->customer) + 1, row->badge);
    ordersCardRowShow(row, row->badge);
  } else if (!unread && row->badge) {
    ordersCardRowDrop(row->badge);
  }
  const bool infoDot = orders::sellerInfoDotShown(order);
  if (infoDot && !row->infoDot) {
    row->infoDot = new OrdersDot(QColor(0xFFFF9800), 8);
    row->infoDot->setObjectName(QStringLiteral("card_info_dot"));
    // The dot comes after the pill when there is one. Pinned and unread, the customer is at 1, the
    // pill at 2 and the dot at 3; with neither, the dot goes to 1. The pill must therefore be
    // settled first.
    row->first->insertWidget(row->first->indexOf(row->customer) + (row->badge ? 2 : 1),
                             row->infoDot, 0, Qt::AlignVCenter);
    ordersCardRowShow(row, row->infoDot);
  } else if (!infoDot && row->infoDot) {
    ordersCardRowDrop(row->infoDot);
  }

  row->number->setText(QLatin1Char('#') + orders::displayOrderNumberFor(order));
  // A status without a translation key is shown by its own text.
  row->status->setText(status.key.isEmpty() ? status.english : l10n.tr(status.key));
  if (statusColor != row->statusColor) {
    row->statusColor = statusColor;
    row->status->update();
  }

  row->amount->setText(_settings->formatCurrency(orders::orderAmount(order)));
  if (const std::optional<QString> date = orders::orderDateText(order)) {
    if (!row->date) {
      row->date = ordersText(QString(), 13, 500, 0.5);
      row->date->setObjectName(QStringLiteral("card_date"));
      row->date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row->end->addWidget(row->date);
      ordersCardRowShow(row, row->date);
    }
    row->date->setText(_formatDate(date));
  } else if (row->date) {
    ordersCardRowDrop(row->date);
  }

  // No text means no strip, so this one optional decides both whether the strip exists and what it
  // says.
  const std::optional<QString> strip = orders::payStripText(
      order, [this](double amount) { return _settings->formatCurrency(amount); });
  if (strip && !row->strip) {
    auto* stripHost = new QWidget();
    QHBoxLayout* line = ordersRow(stripHost, 8, QMargins(16, 10, 16, 10));
    const QColor orange(0xFFFF9800);
    line->addWidget(new OrdersGlyph(QuillonGlyph::CreditCard, 16, 1.0, QColor(Qt::white)));
    row->stripText = ordersText(QString(), 14, 700, 1.0, QColor(Qt::white));
    row->stripText->setObjectName(QStringLiteral("pay_strip_text"));
    line->addWidget(row->stripText, 1);
    line->addWidget(new OrdersGlyph(QuillonGlyph::ChevronRight, 14, 1.0, QColor(Qt::white)));
    auto* card = new QuillonCard(
        stripHost, QuillonCardOptions{.padding = QMargins(), .color = orange, .borderRadius = 12});
    // The closure shares the row's record, whose contents are replaced at each update, so a strip
    // built once pays for the order as last applied. The theme flag can be fixed here because the
    // list builds a new row when the theme changes.
    auto* tap =
        new QuillonTap(card, QuillonTapOptions{.onTap = [this, record = row->record, isLight] {
                         QuillonHaptics::mediumImpact();
                         _payDriverShipping(*record, isLight);
                       }});
    tap->setObjectName(QStringLiteral("pay_strip"));
    row->column->addSpacing(4);
    // addSpacing returns nothing, so the spacer is fetched as the last item of the column; this
    // has to happen before the strip is added behind it.
    row->stripGap = row->column->itemAt(row->column->count() - 1);
    row->strip = tap;
    row->column->addWidget(tap);
    ordersCardRowShow(row, tap);
  } else if (!strip && row->strip) {
    // Deleting the strip deletes its text line too, so that pointer is cleared by hand. removeItem
    // only detaches the spacer, which is then ours to delete.
    ordersCardRowDrop(row->strip);
    row->stripText = nullptr;
    row->column->removeItem(row->stripGap);
    delete row->stripGap;
    row->stripGap = nullptr;
  }
  // The strip is sure to exist here when there is a text, either from an earlier update or from
  // the branch above.
  if (strip) row->stripText->setText(*strip);
}

}  // namespace tellumo::app
