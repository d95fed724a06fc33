/*
 * Converts the dates of a seller's form between what is displayed and what is sent, and builds the
 * body of a save. Date texts are tried as ISO first, then by dots, then by slashes, and a text
 * that fits none passes through unchanged. Other rules read the order itself to find an unpaid
 * waiting charge and to choose the status that the body carries.
 */
#include "modules/business/pages/orders_page/seller_info_rules.h"

#include <QDateTime>
#include <QStringList>

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// Pads month and day but does not check that they form a real date.
QString sellerInfoIso(int year, int month, int day) {
  return QStringLiteral("%1-%2-%3")
      .arg(year)
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(day, 2, 10, QLatin1Char('0'));
}

std::optional<int> sellerInfoInt(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<QDate> isoStatedDate(const QString& text) {
  const QString trimmed = text.trimmed();
  // The length test comes first so that index 4 exists.
  if (trimmed.size() < 10 || trimmed[4] != QLatin1Char('-')) return std::nullopt;
  QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(trimmed, Qt::ISODate);
  // The date is taken without conversion to local time: "2024-03-01T23:30:00Z" stays 1 March
  // everywhere.
  if (value.isValid()) return value.date();
  const QDate date = QDate::fromString(trimmed, Qt::ISODate);
  if (date.isValid()) return date;
  return std::nullopt;
}

QString displayDateToIso(const QString& text) {
  if (text.isEmpty()) return text;
  if (const auto date = isoStatedDate(text)) {
    return sellerInfoIso(date->year(), date->month(), date->day());
  }
  const QStringList dotted = text.split(QLatin1Char('.'));
  // Dotted dates put the day first: "5.3.2024" becomes "2024-03-05".
  if (dotted.size() == 3 && dotted[2].size() == 4) {
    const auto day = sellerInfoInt(dotted[0]);
    const auto month = sellerInfoInt(dotted[1]);
    const auto year = sellerInfoInt(dotted[2]);
    if (day && month && year) return sellerInfoIso(*year, *month, *day);
  }
  const QStringList slashed = text.split(QLatin1Char('/'));
  if (slashed.size() == 3) {
    // An unreadable part becomes 0 here, whereas the dotted form falls through.
    const int a = sellerInfoInt(slashed[0]).value_or(0);
    const int b = sellerInfoInt(slashed[1]).value_or(0);
    const int c = sellerInfoInt(slashed[2]).value_or(0);
    if (slashed[2].size() == 4) {
      // A first part up to 12 is taken as the month: "5/3/2024" gives 2024-05-03. Only a larger
      // one is a day, so "25/3/2024" gives 2024-03-25.
      return a <= 12 ? sellerInfoIso(c, a, b) : sellerInfoIso(c, b, a);
    }
    if (slashed[0].size() == 4) return sellerInfoIso(a, b, c);
  }
  return text;
}

QString formatDisplayDate(const std::optional<QString>& text,
                          const std::function<QString(const QDate&)>& formatDate) {
  if (!text || text->isEmpty()) return QStringLiteral("N/A");
  if (const auto date = isoCalendarDate(*text)) return formatDate(*date);
  return *text;
}

QString DateFieldValue::isoForBackend(
    const std::function<QString(const QDate&)>& formatDate) const {
  // The stored date holds only while the text is still its formatted form; once edited, the text
  // decides.
  if (date && date->isValid() && text == formatDate(*date)) return date->toString(Qt::ISODate);
  return displayDateToIso(text);
}

std::optional<double> blockingWaitingCharge(const Json& order) {
  const double charge = asDouble(json::first(order, {"seller_waiting_charges"}));
  if (!(charge > 0)) return std::nullopt;
  const Json* paid = json::first(order, {"waiting_charges_paid"});
  // Paid means true or the number 1.
  if (json::flag(paid, json::FlagTrue | json::FlagNumberOne)) return std::nullopt;
  return charge;
}

QString statusAfterSellerInfo(const Json& order) {
  const Json* movexa = json::first(order, {"movexa"});
  // Zero as a number counts as no service.
  const bool service = movexa && !(movexa->is_number() && movexa->get<double>() == 0.0);
  return service ? QStringLiteral("ready_for_pickup") : QStringLiteral("confirmed");
}

Json sellerInfoBody(const Json& order, const QString& bestBeforeIso, const QString& productionIso,
                    const QString& batch, const QString& notes) {
  Json body = Json::object();
  body["best_before_date"] = bestBeforeIso.toStdString();
  body["production_date"] = productionIso.toStdString();
  body["batch_number"] = batch.toStdString();
  body["seller_notes"] = notes.toStdString();
  body["status"] = statusAfterSellerInfo(order).toStdString();
  return body;
}

}  // namespace tellumo::app::orders
