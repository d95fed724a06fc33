#include "modules/business/pages/orders_page/orders_card_list.h"

#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/widgets/incremental_rows.h"

namespace tellumo::app {

OrdersCardList::OrdersCardList(QScrollBar* bar, int first, int batch, Source source,
                               QWidget* parent)
    : QWidget(parent),
      _column(new QVBoxLayout(this)),
      _first(first),
      _batch(std::max(batch, 1)),
      _source(std::move(source)),
      _watch(new ScrollEndWatch(
          this, bar, false, [this] { return _cards.size() < _shown.size(); },
          [this] { buildUpTo(int(_cards.size()) + _batch); }, this)) {
  setObjectName(QStringLiteral("orders_list"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(10);
}

std::vector<QWidget*> OrdersCardList::cards() const {
  std::vector<QWidget*> out;
  out.reserve(_cards.size());
  for (const Card& card : _cards) out.push_back(card.widget);
  return out;
}

OrdersCardList::Card OrdersCardList::cardFor(int order, std::vector<Card>& previous,
                                             QHash<QString, int>& unused) {
  Card card{_source.key(order), _source.stamp(order), nullptr, nullptr};
  const auto it = unused.find(card.key);
  if (it != unused.end()) {
    Card& old = previous[size_t(it.value())];
    unused.erase(it);
    const bool sameLook = card.stamp.look == old.stamp.look && card.stamp.light == old.stamp.light;
    if (old.widget && (sameLook || old.stamp == card.stamp)) {
      card.widget = old.widget;
      card.slot = std::move(old.slot);
      *card.slot = order;
      old.widget.clear();
      if (!(old.stamp == card.stamp)) _source.update(card.widget, order);
      return card;
    }
  }
  card.slot = std::make_shared<int>(order);
  card.widget = _source.build(order, card.slot);
  return card;
}

void OrdersCardList::setShown(std::vector<int> shown, int keep) {
  _shown = std::move(shown);
  std::vector<Card> previous = std::move(_cards);
  _cards.clear();
  QHash<QString, int> unused;
  unused.reserve(qsizetype(previous.size()));
  // Of the cards of one identity only the first can be kept, for the first order that has it.
  for (int i = int(previous.size()) - 1; i >= 0; --i) {
    unused.insert(previous[size_t(i)].key, i);
  }
  const int target = std::min(int(_shown.size()), std::max(_first, keep));
  _cards.reserve(size_t(target));
  for (int i = 0; i < target; ++i) _cards.push_back(cardFor(_shown[size_t(i)], previous, unused));

  bool inPlace = _column->count() == int(_cards.size());
  for (int i = 0; inPlace && i < int(_cards.size()); ++i) {
    inPlace = _column->itemAt(i)->widget() == _cards[size_t(i)].widget;
  }
  std::vector<QWidget*> fresh;
  if (!inPlace) {
    // From the end: a box layout moves every later item when one is taken from its start.
    for (int i = _column->count() - 1; i >= 0; --i) delete _column->takeAt(i);
    for (const Card& card : _cards) {
      _column->addWidget(card.widget);
      // The list's children in the order drawn, as a list built anew has them.
      card.widget->raise();
      if (card.widget->isHidden()) fresh.push_back(card.widget);
    }
  }
  // Out of the tree at once, deleted once the event that asked for the list has ended (a card's
  // own tap may be running).
  for (Card& card : previous) {
    if (!card.widget) continue;
    ordersReleaseFocus(card.widget);
    card.widget->hide();
    card.widget->setParent(nullptr);
    card.widget->deleteLater();
  }
  showFresh(fresh);
  _watch->schedule();
}

void OrdersCardList::showFresh(const std::vector<QWidget*>& fresh) {
  if (fresh.empty()) return;
  // New cards take their places while still hidden and then appear. A hidden card keeps its
  // room in the column, so showing one moves no other; and a card shown at its final place lays
  // out its parts once, where a visible one moved and resized lays them out at every step.
  for (QWidget* card : fresh) {
    QSizePolicy policy = card->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    card->setSizePolicy(policy);
  }
  if (isVisible()) {
    const int height = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    if (height != this->height()) resize(width(), height);
    _column->activate();
  }
  for (QWidget* card : fresh) card->show();
}

void OrdersCardList::buildUpTo(int count) {
  const int target = std::min(count, int(_shown.size()));
  std::vector<QWidget*> fresh;
  while (int(_cards.size()) < target) {
    const int order = _shown[_cards.size()];
    Card card{_source.key(order), _source.stamp(order), nullptr, std::make_shared<int>(order)};
    card.widget = _source.build(order, card.slot);
    _column->addWidget(card.widget);
    fresh.push_back(card.widget);
    _cards.push_back(std::move(card));
  }
  showFresh(fresh);
}

}  // namespace tellumo::app
