#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDateTime;

#include "tellumo/engine/json.h"

// The bid's money entry, its request body and the auction sheet's text rules.
namespace tellumo::app::movexamap {

// "1234567" -> "1,234,567": a comma before every group of three that does not start the text.
[[nodiscard]] QString addCommas(const QString& digits);
// Whatever was typed, as an amount: at most the first 9 digits, the last two as cents
// ("12a3" -> "1.23"); the empty text when no digit was typed.
[[nodiscard]] QString formatCentsInput(const QString& typed);
// 0 -> "", 5 -> "0.05", 123456 -> "1,234.56".
[[nodiscard]] QString formatCents(qint64 cents);
// The digits of `text` as a whole number of cents (0 when there are none).
[[nodiscard]] qint64 centsFromText(const QString& text);

// What the price sheet sends: `displayRate` display-currency units per US dollar turns the
// typed amount (in cents of the display currency) into US dollars, to the cent.
[[nodiscard]] double centsToUsd(qint64 displayCents, double displayRate);

struct BidRequest {
  qint64 driverId = 0;
  QString driverUsername;
  double bidAmount = 0;
  QString priceMode = QStringLiteral("total");
  QString vehicleType;
  std::optional<double> cleaningCertificatePrice;
  std::optional<qint64> vehicleId;
  std::optional<qint64> sectionIndex;
  std::optional<QString> sectionName;
};
// The members in the backend's order; amounts stay reals even when whole (1.0).
[[nodiscard]] Json bidRequestBody(const BidRequest& bid);
// An auction's `id` as an integer, from a number or a text holding one.
[[nodiscard]] std::optional<qint64> auctionIdOf(const Json& auction);
// `user_id` as stored ("2001"): none when missing or no whole number.
[[nodiscard]] std::optional<qint64> storedDriverId(const std::optional<QString>& text);

// A member that is an object (or a list), or the JSON text of one; none otherwise.
// `error` receives why a text could not be read.
[[nodiscard]] std::optional<Json> lenientObject(const Json& value, QString* error = nullptr);
[[nodiscard]] Json lenientList(const Json& value, QString* error = nullptr);
// The delivery row: `address`, else street, number, zip and city, blanks folded.
[[nodiscard]] QString deliveryAddressLine(const Json& address);
// The address search's query; `defaultCountry` stands in for a missing country.
[[nodiscard]] QString geocodingQuery(const Json& address, const QString& defaultCountry);
// One item by its name (`unknown` without one), several as "4 items"; empty for no cart.
[[nodiscard]] QString cartItemsText(const Json& cart, const QString& unknown);
// `created_at` as "date H:MM" in the value's own time; the raw text when it does not parse.
// `formatDate` writes the date part.
[[nodiscard]] QString submissionTimeText(const QString& createdAt,
                                         const std::function<QString(const QDateTime&)>& formatDate);
// The cleaning certificate counts as required when the member is 1 or true.
[[nodiscard]] bool cleaningRequired(const Json& auction);
// "Grain", "Liquid Food": the catalogue's English label of the normalised id.
[[nodiscard]] QString wagonTypeName(const QString& id);

}  // namespace tellumo::app::movexamap
