#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "tellumo/engine/json.h"

class QScrollBar;
class QVBoxLayout;

namespace tellumo::app {

class ScrollEndWatch;

// Everything a card is drawn from: a card whose stamp is the same is the card that would be built.
struct OrdersCardStamp {
  Json record;
  bool pinned = false;
  bool unread = false;
  bool light = false;
  // Raised by the page when the theme, the settings or the language change.
  quint64 look = 0;

  bool operator==(const OrdersCardStamp& other) const {
    return pinned == other.pinned && unread == other.unread && light == other.light &&
           look == other.look && record == other.record;
  }
};

// The cards of the Orders tab's list, in the order the list shows them. Only the first ones are
// built, the next batch whenever the scroll bar comes within a page of the end. A new list keeps
// the card of an order: unchanged when its stamp is the same, brought up to date in place when
// only its record, pin or read state changed, built anew after a change of look. A poll or a
// chip switch so builds only the cards of orders the list did not show.
class OrdersCardList final : public QWidget {
 public:
  struct Source {
    // The order's identity in the list; orders of one identity share no card.
    std::function<QString(int order)> key;
    std::function<OrdersCardStamp(int order)> stamp;
    // A new card; `slot` holds the index of the order it shows, kept up to date for its taps.
    std::function<QWidget*(int order, std::shared_ptr<int> slot)> build;
    // Makes a card built for another stamp of the same look show `order`.
    std::function<void(QWidget* card, int order)> update;
  };

  OrdersCardList(QScrollBar* bar, int first, int batch, Source source, QWidget* parent = nullptr);

  // Shows the orders `shown` (indices), with at least `keep` cards built.
  void setShown(std::vector<int> shown, int keep);
  [[nodiscard]] int built() const { return int(_cards.size()); }
  // The built cards, top first.
  [[nodiscard]] std::vector<QWidget*> cards() const;

 private:
  struct Card {
    QString key;
    OrdersCardStamp stamp;
    QPointer<QWidget> widget;
    std::shared_ptr<int> slot;
  };
  Card cardFor(int order, std::vector<Card>& previous, QHash<QString, int>& unused);
  void buildUpTo(int count);
  void showFresh(const std::vector<QWidget*>& fresh);

  QVBoxLayout* _column;
  int _first;
  int _batch;
  Source _source;
  std::vector<int> _shown;
  std::vector<Card> _cards;
  ScrollEndWatch* _watch;
};

}  // namespace tellumo::app
