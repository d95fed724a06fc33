#pragma once

#include <QWidget>

namespace tellumo::app {

struct SplitBidInfo {
  QString amountText;  // the bid, as currency
  QString title;       // "New auction #88" or "New split order #7 · Auction #88"
  QString detail;      // "2.5 t · Available for other drivers"
  bool light = true;
};

// The confirmation of a bid on the driver's part of a split auction.
class SplitBidSheet final : public QWidget {
  Q_OBJECT

 public:
  explicit SplitBidSheet(SplitBidInfo info, QWidget* parent = nullptr);
  [[nodiscard]] const SplitBidInfo& info() const { return _info; }
  [[nodiscard]] QString messageText() const;

 private:
  SplitBidInfo _info;
};

}  // namespace tellumo::app
