#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

// The earnings section's rules as plain functions over the records, so they are table-tested
// apart from the widgets.
namespace tellumo::app::earnings {

// The monthly payout day: today on the 1st, else the 1st of the next month.
[[nodiscard]] QDate nextPayoutDate(const QDate& today);

struct GroupBanner {
  bool host = false;
  QString text;
};
// Shown only for a map whose isInGroup is true.
[[nodiscard]] std::optional<GroupBanner> groupBanner(const Json& aggregation);

// An ISO-8601 date or date-time; a stated offset or "Z" gives the UTC day, as the backend's
// values are read everywhere else, and a plain one its own day.
[[nodiscard]] std::optional<QDate> isoDate(const Json& value);
// dd.MM.yyyy.
[[nodiscard]] QString dottedDate(const QDate& date);

// Waiting seconds of a credit at pickup (seller) or delivery (buyer), truncated; 0 when absent.
[[nodiscard]] qint64 waitingSeconds(const Json& record, const char* key);
// ⌈(S + B) / 60⌉.
[[nodiscard]] qint64 waitingMinutes(const Json& record);
[[nodiscard]] QString sellerName(const Json& record, const AppLocalizations& t);
[[nodiscard]] double amountOf(const Json& record, const char* key);
[[nodiscard]] QString orderIdText(const Json& record);
// "Seller:" + " " + name + " • " + minutes + " Min".
[[nodiscard]] QString compensationLine(const Json& record, const AppLocalizations& t);
[[nodiscard]] double totalCharges(const Json& records);

// 1h 2m, 2m 5s, 59s.
[[nodiscard]] QString fmtSec(qint64 seconds);
// The receipt's rows in their order, label and value.
// A record without a readable `order_date` shows "—" as its date.
[[nodiscard]] QList<std::pair<QString, QString>> receiptRows(const Json& record,
                                                             const AppSettings& settings,
                                                             const AppLocalizations& t);
[[nodiscard]] bool isPaid(const Json& record);

// --- Payout history -------------------------------------------------------------------
struct PayoutStatus {
  QString label;
  QuillonGlyph glyph = QuillonGlyph::Question;
  QColor color;
};
[[nodiscard]] PayoutStatus payoutStatus(const Json& record, bool light, const AppLocalizations& t);
// `id` as text, else `payout_id` as text; none when neither has a text.
[[nodiscard]] std::optional<QString> payoutId(const Json& record);
// "5 MAR", else the text of `naValue`.
[[nodiscard]] QString payoutDateLabel(const Json& record, const AppLocalizations& t);
// "1 delivery", "0 deliveries".
[[nodiscard]] QString deliveriesLine(const Json& record);
// Payout_{id}.pdf with every character a file name cannot hold made "_": one plain name.
[[nodiscard]] QString invoiceFileName(const QString& id);

}  // namespace tellumo::app::earnings
