// The visible face of the Orders tab, drawn again from the page's state on every change; of a
// long list only the cards in reach of the scroll position are built, and a card whose order
// looks the same is kept.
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

#include "modules/business/pages/orders_page/orders_card_list.h"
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

constexpr int kOrdersMaxWidth = 1080;
// About two window heights of cards.
constexpr int kOrdersFirstRows = 24;

// Fast at first and slow at the end: half the time gives 1 - 0.5³ = 0.875 of the way.
double ordersEaseOutCubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }

// The entrance of section `index` at controller value `value`: 0..1.
double ordersEntranceT(double value, int index) {
  // Each section starts 0.15 later than the one before and has its remaining time stretched to a
  // full run, so all are done at value 1. For index 2 the delay is 0.3 and the span 0.7: at value
  // 0.65 the progress is 0.35 / 0.7 = 0.5, eased to 0.875.
  const double delay = 0.15 * index;
  const double span = std::clamp(1.0 - delay, 0.1, 1.0);
  double progress = std::clamp(value - delay, 0.0, 1.0);
  if (progress > 0) progress = std::clamp(progress / span, 0.0, 1.0);
  return ordersEaseOutCubic(progress);
}

}  // namespace

// The frame is made once and the header once per look, the summary and the chips are made anew
// each time, and the list widget is kept while there are orders to show. New sections have neither
// entrance state nor a place in the Tab order, so both are set at the end.
void OrdersPage::_rebuild() {
  const bool isLight = _settings->isLightMode(this);
  // Must be set before the sections are built: the list's callbacks read it when they stamp, build
  // and update cards.
  _builtLight = isLight;
  if (!_content) {
    _content = new QWidget();
    _content->setObjectName(QStringLiteral("orders_content"));
    _content->setAutoFillBackground(false);
    QHBoxLayout* centre = ordersRow(_content, 0);
    auto* body = new QWidget(_content);
    body->setObjectName(QStringLiteral("orders_body"));
    body->setMaximumWidth(kOrdersMaxWidth);
    centre->addStretch(1);
    // Against the stretches of 1 on each side the body takes nearly all the width until it meets
    // its maximum; the rest is then shared by the sides. A 1400 pixel view leaves 160 on each side
    // of the 1080.
    centre->addWidget(body, 1000);
    centre->addStretch(1);
    _column = ordersColumn(body, 24);
    // Stays behind the sections, which are inserted before it, and keeps a short page at the top.
    _column->addStretch(1);
    _scroll->setWidget(_content);
  }
  // A width of 0 means the page has not been laid out yet, and gets the wide margins.
  const bool compact = width() > 0 && width() < 560;
  const int side = compact ? 16 : 32;
  _column->setContentsMargins(side, 24, side, 80);

  // The header shows nothing of the orders, so it is made again only when it is missing or the
  // look has changed.
  if (_sections.isEmpty() || !_sections[0] || _headerLook != _look) {
    _setSection(0, _buildQuillonHeader(isLight, true));
    _headerLook = _look;
  }
  // On the first build the sections must be set in rising order, since each is inserted into the
  // column at its own index.
  _setSection(1, _buildRevenueSummary(isLight));
  _setSection(2, _buildFilterChips());
  _setSection(3, _buildFilteredOrdersOrEmpty(isLight));
  _applyEntrance();
  _chainTabOrder();
}

void OrdersPage::_restyle() {
  // The new number differs from the one kept for the header and from those in the stamps of the
  // cards, so the rebuild replaces the header and builds the shown cards anew.
  ++_look;
  _rebuild();
}

void OrdersPage::_setSection(int index, QWidget* section) {
  while (_sections.size() <= index) _sections << QPointer<QWidget>();
  QWidget* old = _sections[index];
  // The list comes back as the same widget after an update; returning here keeps it in place
  // instead of having it deleted below.
  if (old == section) return;
  if (old) {
    // replaceWidget hands back the old layout item, which the caller must delete. The old widget
    // is not deleted with it and is still a child of the body.
    delete _column->replaceWidget(old, section);
    // Out of the tree at once, deleted once the event that asked for the build has ended.
    ordersReleaseFocus(old);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  } else {
    _column->insertWidget(index, section);
  }
  section->show();
  _sections[index] = section;
}

void OrdersPage::_chainTabOrder() {
  // Sections and cards built at different times sit in the window's focus chain in the order
  // they were made: Tab must still go down the page as it is drawn.
  QWidget* previous = nullptr;
  // Links the widgets under one root that take Tab focus behind the last one seen. `previous` is
  // shared by all calls, which joins the end of one section to the start of the next.
  const auto chain = [&previous](QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the root itself, and a section can be a tap area that takes the
    // focus.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
      if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
      if (previous) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  };
  for (const QPointer<QWidget>& section : _sections) {
    if (!section) continue;
    // The cards are asked of the list, which gives them top first as they are shown.
    if (section.data() == _list.data()) {
      for (QWidget* card : _list->cards()) chain(card);
    } else {
      chain(section);
    }
  }
}

void OrdersPage::_applyEntrance() {
  // The entrance step of each section: the header and the summary come in together, then the
  // chips, then the list or the empty state.
  static const int indices[] = {0, 0, 1, 2};
  for (int i = 0; i < _sections.size() && i < 4; ++i) {
    QWidget* section = _sections[i];
    if (!section) continue;
    const double t = ordersEntranceT(_contentProgress, indices[i]);
    // Once a section has arrived, its effect is removed, not just set to full opacity, because a
    // widget with an effect is painted through an extra buffer.
    if (t >= 1.0) {
      section->setGraphicsEffect(nullptr);
      section->setContentsMargins(0, 0, 0, 0);
      continue;
    }
    // The effect is kept from one step of the entrance to the next; the section owns it, and
    // setting null above deletes it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(section->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(section);
      section->setGraphicsEffect(effect);
    }
    effect->setOpacity(t);
    // The list rises from below, the other sections come down from above.
    const int shift = int(std::round((1.0 - t) * 30));
    // The shift falls from 30 pixels at t = 0 to none at 1; at 0.875 it is 3.75, rounded to 4. It
    // is made with margins, as a position set by hand would be undone by the column's layout.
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

// Label, amount and order count form one tap area that opens the revenue chart. The totals are
// read while building, so they change on screen only with the next rebuild.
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
  // Counted over all loaded orders, not those the chosen filter shows, so the badge does not
  // change when another chip is picked.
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
    // Fixed for the life of the chip: the style closures hold a copy, and a new selection shows
    // once the strip is built again.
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
    // The badge belongs to this one filter and is left out at zero.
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
    // The chosen chip is drawn inverted: its card has the text colour, and its label and badge the
    // surface colour.
    auto* card =
        new QuillonCard(chip, QuillonCardOptions{.padding = QMargins(),
                                                 .color = selected ? QuillonTheme::textColor(this)
                                                                   : QuillonTheme::fillColor(this),
                                                 .borderRadius = 20});
    // The key is captured by value because the tap comes long after the loop has ended.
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
  // Both scroll bars are off, so the strip is made as high as its row, or chips could be cut with
  // no way to reach the rest.
  strip->setFixedHeight(rowHost->sizeHint().height() + 2);
  // The strip is built anew on each selection: scroll the chosen chip back into view once laid out.
  if (selectedChip) {
    // The strip is the timer's context: if another rebuild deletes it first, the call is dropped,
    // and the chip inside it is not touched either.
    QTimer::singleShot(0, strip,
                       [strip, selectedChip] { strip->ensureWidgetVisible(selectedChip, 16, 0); });
  }
  return strip;
}

QWidget* OrdersPage::_buildFilteredOrdersOrEmpty(bool isLight) {
  // These are indices into _orders, not copies of the orders, and hold only until the orders are
  // replaced.
  const std::vector<int> shown = shownOrderIndices();
  if (shown.empty()) {
    // The list leaves with its cards when the empty state takes its place.
    _list = nullptr;
    return _buildEmptyState(isLight);
  }
  return _buildOrdersList(isLight, shown);
}

QWidget* OrdersPage::_buildOrdersList(bool, const std::vector<int>& shown) {
  // A rebuild keeps as many cards as the user had scrolled through, so the place holds.
  const int kept = _list && _scroll->verticalScrollBar()->value() > 0 ? _list->built() : 0;
  // With the view at the top `kept` is 0 and the list goes back to its first 24 cards. Scrolled
  // down with 72 built, it keeps 72, or 60 if only 60 orders are left to show.
  if (!_list) {
    // The callbacks read the page's state when called, not when the list was made. The list also
    // builds cards later, while scrolling, from the indices it was last given, so it must get new
    // ones after each change of _orders.
    _list = new OrdersCardList(
        _scroll->verticalScrollBar(), kOrdersFirstRows, kOrdersFirstRows,
        {.key = [this](int order) { return orders::orderIdText(_orders[size_t(order)]); },
         .stamp =
             [this](int order) {
               const Json& record = _orders[size_t(order)];
               // The stamp holds a copy of the record, so that it can still be compared after
               // _orders has been replaced by a new load.
               return OrdersCardStamp{
                   .record = record,
                   .pinned = _pinnedOrderIds.contains(orders::orderIdText(record)),
                   .unread = orders::isUnread(record, _readOrderIds),
                   .light = _builtLight,
                   .look = _look};
             },
         .build =
             [this](int order, std::shared_ptr<int> slot) {
               return _buildOrderRow(order, _builtLight, std::move(slot));
             },
         .update = [this](QWidget* card, int order) { _applyOrderRow(card, order, _builtLight); }});
  }
  // Runs for a new list and a kept one alike; a list that has just been made has no cards until
  // this call.
  _list->setShown(shown, kept);
  return _list;
}

QWidget* OrdersPage::_buildEmptyState(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("orders_empty"));
  QVBoxLayout* column = ordersColumn(empty, 8, QMargins(0, 48, 0, 48));
  column->addWidget(new OrdersGlyph(QuillonGlyph::Box, 64, 0.3), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  // Three cases in order of weight: a failed first load goes first, then orders that exist but are
  // hidden by the filter, and only with neither is the seller told that there are no orders yet.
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
  // The rules turn the text into a date and take the user's date format from the settings through
  // this callback.
  return orders::formatOrderDate(text,
                                 [this](const QDate& date) { return _settings->formatDate(date); });
}

}  // namespace tellumo::app
