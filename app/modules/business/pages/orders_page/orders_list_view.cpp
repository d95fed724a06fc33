// The visible face of the Orders tab, built again from the page's state on every change; of a
// long list only the cards in reach of the scroll position are built.
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/incremental_rows.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr int kOrdersMaxWidth = 1080;
// About two window heights of cards.
constexpr int kOrdersFirstRows = 24;

double ordersEaseOutCubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }

// The entrance of section `index` at controller value `value`: 0..1.
double ordersEntranceT(double value, int index) {
  const double delay = 0.15 * index;
  const double span = std::clamp(1.0 - delay, 0.1, 1.0);
  double progress = std::clamp(value - delay, 0.0, 1.0);
  if (progress > 0) progress = std::clamp(progress / span, 0.0, 1.0);
  return ordersEaseOutCubic(progress);
}

}  // namespace

void OrdersPage::_rebuild() {
  const bool isLight = _settings->isLightMode(this);
  const int scrolled = _scroll->verticalScrollBar()->value();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("orders_content"));
  content->setAutoFillBackground(false);
  QHBoxLayout* centre = ordersRow(content, 0);
  auto* body = new QWidget(content);
  body->setObjectName(QStringLiteral("orders_body"));
  body->setMaximumWidth(kOrdersMaxWidth);
  centre->addStretch(1);
  centre->addWidget(body, 1000);
  centre->addStretch(1);

  const bool compact = width() > 0 && width() < 560;
  const int side = compact ? 16 : 32;
  QVBoxLayout* column = ordersColumn(body, 24, QMargins(side, 24, side, 80));
  _sections.clear();
  QWidget* header = _buildQuillonHeader(isLight, true);
  QWidget* summary = _buildRevenueSummary(isLight);
  QWidget* chips = _buildFilterChips();
  QWidget* list = _buildFilteredOrdersOrEmpty(isLight);
  for (QWidget* section : {header, summary, chips, list}) {
    column->addWidget(section);
    _sections << section;
  }
  column->addStretch(1);

  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(content);
  _scroll->verticalScrollBar()->setValue(scrolled);
  _applyEntrance();
}

void OrdersPage::_applyEntrance() {
  static const int indices[] = {0, 0, 1, 2};
  for (int i = 0; i < _sections.size() && i < 4; ++i) {
    QWidget* section = _sections[i];
    if (!section) continue;
    const double t = ordersEntranceT(_contentProgress, indices[i]);
    if (t >= 1.0) {
      section->setGraphicsEffect(nullptr);
      section->setContentsMargins(0, 0, 0, 0);
      continue;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(section->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(section);
      section->setGraphicsEffect(effect);
    }
    effect->setOpacity(t);
    // The list rises from below, the other sections come down from above.
    const int shift = int(std::round((1.0 - t) * 30));
    if (indices[i] == 2) {
      section->setContentsMargins(0, shift, 0, 0);
    } else {
      section->setContentsMargins(0, 0, 0, shift);
    }
  }
}

QWidget* OrdersPage::_buildQuillonHeader(bool, bool large) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("orders_header"));
  QVBoxLayout* column = ordersColumn(header, 4);
  QuillonTextLine* title = ordersText(l10n.orders(), large ? 40 : 34, 800, 1.0);
  title->setObjectName(QStringLiteral("orders_title"));
  column->addWidget(title);
  QuillonTextLine* subtitle = ordersText(l10n.manageYourIncomingOrders(), 15, 500, 0.5);
  subtitle->setObjectName(QStringLiteral("orders_subtitle"));
  column->addWidget(subtitle);
  return header;
}

QWidget* OrdersPage::_buildRevenueSummary(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* summary = new QWidget();
  QVBoxLayout* column = ordersColumn(summary, 8);
  auto* labelRow = new QWidget();
  QHBoxLayout* label = ordersRow(labelRow, 6);
  label->addWidget(ordersText(l10n.totalRevenue(), 14, 500, 0.55));
  label->addWidget(new OrdersGlyph(QuillonGlyph::BarChart, 15, 0.55));
  label->addStretch(1);
  column->addWidget(labelRow);
  QuillonTextLine* amount = ordersText(_settings->formatCurrency(_totalRevenue), 46, 800, 1.0);
  amount->setObjectName(QStringLiteral("orders_revenue"));
  column->addWidget(amount);

  auto* countRow = new QWidget();
  QHBoxLayout* count = ordersRow(countRow, 6);
  QuillonTextLine* number = ordersText(QString::number(_totalOrders), 16, 700, 1.0);
  number->setObjectName(QStringLiteral("orders_count"));
  count->addWidget(number);
  count->addWidget(ordersText(l10n.orders(), 16, 500, 0.7));
  count->addStretch(1);
  count->addWidget(new OrdersGlyph(QuillonGlyph::ChevronRight, 16, 0.45));
  column->addWidget(
      new QuillonCard(countRow, QuillonCardOptions{.padding = QMargins(16, 14, 16, 14),
                                                   .color = QuillonTheme::fillColor(this),
                                                   .borderRadius = 16}));
  auto* tap = new QuillonTap(
      summary, QuillonTapOptions{.onTap = [this, isLight] { _showRevenueChart(isLight); }});
  tap->setObjectName(QStringLiteral("orders_summary"));
  return tap;
}

QWidget* OrdersPage::_buildFilterChips() {
  const int needsInfo = orders::needsInfoCount(_orders);
  auto* strip = new QScrollArea();
  strip->setObjectName(QStringLiteral("orders_chips"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setAutoFillBackground(false);
  strip->viewport()->setAutoFillBackground(false);
  auto* rowHost = new QWidget();
  rowHost->setAutoFillBackground(false);
  QHBoxLayout* row = ordersRow(rowHost, 8);
  QWidget* selectedChip = nullptr;
  for (const orders::FilterSpec& filter : orders::filters()) {
    const QString key = QString::fromLatin1(filter.key);
    const bool selected = key == _selectedFilter;
    auto* chip = new QWidget();
    QHBoxLayout* line = ordersRow(chip, 6, QMargins(16, 9, 16, 9));
    QuillonTextLine* label =
        new QuillonTextLine(QString::fromLatin1(filter.label), [selected](const QWidget* w) {
          return QuillonTextStyle{
              14, selected ? 600 : 400, std::nullopt,
              selected ? QuillonTheme::surfaceColor(w) : QuillonTheme::hintColor(w, 0.55)};
        });
    line->addWidget(label);
    if (key == QLatin1String("needs_info") && needsInfo >= 1) {
      OrdersPill* badge = ordersPill(
          QString::number(needsInfo), 11, 700,
          [selected](const QWidget* w) {
            const QColor ink =
                selected ? QuillonTheme::surfaceColor(w) : QuillonTheme::textColor(w);
            return std::pair(ink, QuillonTheme::withAlpha(ink, selected ? 0.25 : 0.15));
          },
          QMargins(7, 1, 7, 1));
      badge->setObjectName(QStringLiteral("needs_info_badge"));
      line->addWidget(badge);
    }
    auto* card =
        new QuillonCard(chip, QuillonCardOptions{.padding = QMargins(),
                                                 .color = selected ? QuillonTheme::textColor(this)
                                                                   : QuillonTheme::fillColor(this),
                                                 .borderRadius = 20});
    auto* tap = new QuillonTap(card, QuillonTapOptions{.onTap = [this, key] {
                                 QuillonHaptics::selectionClick();
                                 setSelectedFilter(key);
                               }});
    tap->setObjectName(QStringLiteral("filter_chip_") + key);
    // The strip scrolls sideways: a narrow column must not squeeze the chips into cut labels.
    tap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(tap);
    if (selected) selectedChip = tap;
  }
  row->addStretch(1);
  strip->setWidget(rowHost);
  strip->setFixedHeight(rowHost->sizeHint().height() + 2);
  // The strip is built anew on each selection: scroll the chosen chip back into view once laid out.
  if (selectedChip) {
    QTimer::singleShot(0, strip,
                       [strip, selectedChip] { strip->ensureWidgetVisible(selectedChip, 16, 0); });
  }
  return strip;
}

QWidget* OrdersPage::_buildFilteredOrdersOrEmpty(bool isLight) {
  const std::vector<int> shown = shownOrderIndices();
  if (shown.empty()) return _buildEmptyState(isLight);
  return _buildOrdersList(isLight, shown);
}

QWidget* OrdersPage::_buildOrdersList(bool isLight, const std::vector<int>& shown) {
  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("orders_list"));
  QVBoxLayout* column = ordersColumn(list, 10);
  // A rebuild keeps as many cards as the user had scrolled through, so the place holds.
  const int kept = _rows && _scroll->verticalScrollBar()->value() > 0 ? _rows->built() : 0;
  _rows = new IncrementalRows(
      column, _scroll->verticalScrollBar(),
      {.count = int(shown.size()),
       .first = std::max(kOrdersFirstRows, kept),
       .batch = kOrdersFirstRows},
      [this, shown, isLight](int row) { return _buildOrderRow(shown[size_t(row)], isLight); });
  return list;
}

QWidget* OrdersPage::_buildOrderRow(int index, bool isLight) {
  const Json& order = _orders[size_t(index)];
  const QString id = orders::orderIdText(order);
  const bool pinned = _pinnedOrderIds.contains(id);
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("order_row"));
  row->setProperty("orderId", id);
  QVBoxLayout* rowColumn = ordersColumn(row, 0);
  QuillonSwipeSpec pin;
  pin.icon = QuillonIcon{QuillonGlyph::Pin};
  pin.label = QStringLiteral("Pin");
  pin.alternateIcon = QuillonIcon{QuillonGlyph::Close};
  pin.alternateLabel = AppLocalizations::ofOrEnglish(this).unpin();
  pin.useAlternate = pinned;
  pin.iconRotation = -0.5;
  pin.onTrigger = [this, id] { togglePin(id); };
  auto* swipe = new QuillonSwipeAction(
      _buildOrderCardContent(index, isLight, pinned),
      QuillonSwipeActionOptions{.leading = pin, .onTap = [this, index] { openOrder(index); }});
  swipe->setObjectName(QStringLiteral("order_swipe"));
  rowColumn->addWidget(swipe);

  const std::optional<QString> strip = orders::payStripText(
      order, [this](double amount) { return _settings->formatCurrency(amount); });
  if (strip) {
    auto* stripHost = new QWidget();
    QHBoxLayout* line = ordersRow(stripHost, 8, QMargins(16, 10, 16, 10));
    const QColor orange(0xFFFF9800);
    line->addWidget(new OrdersGlyph(QuillonGlyph::CreditCard, 16, 1.0, QColor(Qt::white)));
    QuillonTextLine* text = ordersText(*strip, 14, 700, 1.0, QColor(Qt::white));
    text->setObjectName(QStringLiteral("pay_strip_text"));
    line->addWidget(text, 1);
    line->addWidget(new OrdersGlyph(QuillonGlyph::ChevronRight, 14, 1.0, QColor(Qt::white)));
    auto* card = new QuillonCard(
        stripHost, QuillonCardOptions{.padding = QMargins(), .color = orange, .borderRadius = 12});
    const Json copy = order;
    auto* tap = new QuillonTap(card, QuillonTapOptions{.onTap = [this, copy, isLight] {
                                 QuillonHaptics::mediumImpact();
                                 _payDriverShipping(copy, isLight);
                               }});
    tap->setObjectName(QStringLiteral("pay_strip"));
    rowColumn->addSpacing(4);
    rowColumn->addWidget(tap);
  }
  return row;
}

QWidget* OrdersPage::_buildOrderCardContent(int index, bool, bool pinned) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const Json& order = _orders[size_t(index)];
  const bool unread = orders::isUnread(order, _readOrderIds);
  const orders::CardStatus status = orders::cardStatus(order);

  auto* content = new QWidget();
  QHBoxLayout* row = ordersRow(content, 14, QMargins(16, 14, 16, 14));
  row->addWidget(new OrdersDot(status.color, 10), 0, Qt::AlignVCenter);

  auto* texts = new QWidget();
  QVBoxLayout* lines = ordersColumn(texts, 4);
  auto* firstHost = new QWidget();
  QHBoxLayout* first = ordersRow(firstHost, 6);
  if (pinned) {
    auto* pin = new OrdersGlyph(QuillonGlyph::Pin, 13, 0.8, std::nullopt, -0.5);
    pin->setObjectName(QStringLiteral("card_pin"));
    first->addWidget(pin);
  }
  QuillonTextLine* customer =
      ordersText(orders::customerText(order, l10n.customer()), 16, unread ? 700 : 600, 1.0);
  customer->setObjectName(QStringLiteral("card_customer"));
  customer->setMinimumWidth(40);
  first->addWidget(customer, 0);
  if (unread) {
    OrdersPill* badge = ordersPill(
        QStringLiteral("NEW"), 10, 700,
        [](const QWidget*) { return std::pair(QColor(Qt::white), QColor(Qt::black)); },
        QMargins(6, 1, 6, 1));
    badge->setObjectName(QStringLiteral("card_new"));
    first->addWidget(badge);
  }
  if (orders::sellerInfoDotShown(order)) {
    auto* dot = new OrdersDot(QColor(0xFFFF9800), 8);
    dot->setObjectName(QStringLiteral("card_info_dot"));
    first->addWidget(dot, 0, Qt::AlignVCenter);
  }
  first->addStretch(1);
  lines->addWidget(firstHost);

  auto* secondHost = new QWidget();
  QHBoxLayout* second = ordersRow(secondHost, 6);
  QuillonTextLine* number =
      ordersText(QLatin1Char('#') + orders::displayOrderNumberFor(order), 13, 500, 0.5);
  number->setObjectName(QStringLiteral("card_number"));
  second->addWidget(number);
  second->addWidget(ordersText(QStringLiteral("•"), 13, 500, 0.3));
  const QString statusText = status.key.isEmpty() ? status.english : l10n.tr(status.key);
  // Black outside the table: shown readable on a dark card too.
  const QColor statusColor = status.key.isEmpty() ? QuillonTheme::textColor(this) : status.color;
  QuillonTextLine* statusLine = ordersText(statusText, 13, 600, 1.0, statusColor);
  statusLine->setObjectName(QStringLiteral("card_status"));
  second->addWidget(statusLine, 1);
  lines->addWidget(secondHost);
  row->addWidget(texts, 1);

  auto* endHost = new QWidget();
  QVBoxLayout* end = ordersColumn(endHost, 4);
  QuillonTextLine* amount =
      ordersText(_settings->formatCurrency(orders::orderAmount(order)), 16, 700, 1.0);
  amount->setObjectName(QStringLiteral("card_amount"));
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  end->addWidget(amount);
  if (const std::optional<QString> date = orders::orderDateText(order)) {
    QuillonTextLine* dateLine = ordersText(_formatDate(date), 13, 500, 0.5);
    dateLine->setObjectName(QStringLiteral("card_date"));
    dateLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    end->addWidget(dateLine);
  }
  row->addWidget(endHost);
  row->addWidget(new OrdersGlyph(QuillonGlyph::ChevronRight, 16, 0.4));

  auto* card = new QuillonCard(content, QuillonCardOptions{.padding = QMargins(),
                                                           .color = QuillonTheme::fillColor(this),
                                                           .borderRadius = 18});
  card->setObjectName(QStringLiteral("order_card"));
  return card;
}

QWidget* OrdersPage::_buildEmptyState(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("orders_empty"));
  QVBoxLayout* column = ordersColumn(empty, 8, QMargins(0, 48, 0, 48));
  column->addWidget(new OrdersGlyph(QuillonGlyph::Box, 64, 0.3), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  QString title = l10n.noOrdersYet();
  if (_firstLoadFailed) {
    title = l10n.failedToLoadOrders();
  } else if (!_orders.empty()) {
    title = l10n.noOrdersFound();
  }
  QuillonTextLine* heading = ordersText(title, 18, 600, 1.0);
  heading->setObjectName(QStringLiteral("empty_title"));
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  QuillonTextLine* hint = ordersText(l10n.yourOrdersWillAppearHere(), 14, 400, 0.5);
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);
  return empty;
}

QString OrdersPage::_formatDate(const std::optional<QString>& text) const {
  return orders::formatOrderDate(text,
                                 [this](const QDate& date) { return _settings->formatDate(date); });
}

}  // namespace tellumo::app
