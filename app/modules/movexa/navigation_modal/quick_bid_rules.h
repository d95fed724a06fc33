#pragma once

#include <QString>

#include <optional>

#include "tellumo/engine/json.h"

// The quick bid sheet's rules, apart from the sheet: the keypad, the addresses of the snapshot,
// reading the auction lookup, the amounts and the request bodies.
namespace tellumo::app::quickbid {

// Whole cents of the display currency have at most this many digits: a key that would pass it
// leaves the amount as it is.
inline constexpr int kMaxDigits = 9;
inline constexpr qint64 kMaxCents = 999'999'999;

enum class Key {
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  DoubleZero,
  Zero,
  Backspace
};

// The twelve keys in keypad order: rows 1 2 3, 4 5 6, 7 8 9, 00 0 ⌫.
inline constexpr Key kKeypad[12] = {Key::Digit1, Key::Digit2,     Key::Digit3, Key::Digit4,
                                    Key::Digit5, Key::Digit6,     Key::Digit7, Key::Digit8,
                                    Key::Digit9, Key::DoubleZero, Key::Zero,   Key::Backspace};

[[nodiscard]] QString keyLabel(Key key);
// The new amount in cents after `key`.
[[nodiscard]] qint64 applyKey(qint64 cents, Key key);

// "12.50": the cents as units with two decimals (the symbol follows in the sheet).
[[nodiscard]] QString amountText(qint64 cents);

// The snapshot's addresses, with countries; empty when there is nothing to show.
[[nodiscard]] QString sheetPickupAddress(const Json& suggestion);
[[nodiscard]] QString sheetDeliveryAddress(const Json& suggestion);

// The suggestion's order id as text ("" when it has none).
[[nodiscard]] QString orderIdText(const Json& suggestion);

// What the active-auctions lookup answered for the order.
struct AuctionLookup {
  enum class Outcome {
    Auction,    // the order is on auction: bid on `auctionId`
    NoAuction,  // a readable 200 without the order: take the order directly
    Failed,     // another status, or a reply that cannot be read: nothing is sent
  };
  Outcome outcome = Outcome::Failed;
  qint64 auctionId = 0;
};
[[nodiscard]] AuctionLookup readAuctionLookup(int status, const Json& body, const QString& orderId);

// A display-currency amount (units) in US dollars at the fixed `rate` (US dollars times rate
// give the display amount), to the cent.
[[nodiscard]] double displayAmountToUsd(double displayAmount, double rate);

[[nodiscard]] Json bidBody(qint64 driverId, const QString& userName, double amountUsd,
                           const QString& message);
[[nodiscard]] Json acceptBody(qint64 driverId, double amountUsd);

}  // namespace tellumo::app::quickbid
