/*
 * Computes what the Account tab needs without touching a widget: animation frames for its
 * sections, star fills and texts for reviews, and checked numbers for the waiting terms. Results
 * depend on the arguments alone; the current time, settings and translations are passed in. The
 * parsers return none for input they refuse, so a caller can tell a refusal from a valid 0.
 */
#include "modules/movexa/pages/movexa_account_page/account_rules.h"

#include <QEasingCurve>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"

namespace tellumo::app::account {

namespace {

constexpr double kAccountStagger = 0.08;
constexpr double kAccountTravel = 30.0;

}  // namespace

double entranceStart(int index) { return index * kAccountStagger; }

// The time left after the delayed start, so sections finish together at 1. The floor of 0.1 keeps
// the divisor in entranceFrame above zero for high indexes.
double entranceSpan(int index) { return std::clamp(1.0 - entranceStart(index), 0.1, 1.0); }

EntranceFrame entranceFrame(double value, int index, bool fromBelow) {
  const double s = std::clamp(value - entranceStart(index), 0.0, 1.0);
  // For index 2 at value 0.58: the start is 0.16 and the span 0.84, so t is 0.5, the eased value
  // 0.875, the offset 3.75 pixels and the scale 0.99375.
  const double t = s > 0 ? std::clamp(s / entranceSpan(index), 0.0, 1.0) : 0.0;
  const double e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  EntranceFrame frame;
  frame.dy = (fromBelow ? 1.0 : -1.0) * (1 - e) * kAccountTravel;
  frame.scale = 0.95 + 0.05 * e;
  frame.opacity = e;
  return frame;
}

bool averageStarFilled(int i, double average) { return i < std::round(average); }

// Not rounded, so a part of a star fills a whole one: 3.2 fills four stars here but three in
// averageStarFilled.
bool ratingStarFilled(int i, double rating) { return i < rating; }

QString reviewsSubtitle(bool loading, int count, const AppLocalizations& l10n) {
  if (loading) return l10n.loading();
  if (count > 0) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" review") : QStringLiteral(" reviews"));
  }
  return l10n.noReviewsYet();
}

std::optional<QDateTime> reviewDate(const Json* createdAt) {
  if (!createdAt || !createdAt->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(createdAt->get<std::string>());
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

QString reviewDateText(const Json* createdAt, const QDateTime& now, const AppSettings& settings,
                       const AppLocalizations& l10n) {
  if (!createdAt || createdAt->is_null()) return {};
  const std::optional<QDateTime> when = reviewDate(createdAt);
  if (!when) return QStringLiteral("Unknown date");
  // Counts full periods of 24 hours, not calendar days: 23 hours ago gives 0. Weeks below are cut
  // the same way, so 20 days read as 2 weeks.
  const qint64 days = when->msecsTo(now) / (24LL * 3600 * 1000);
  // A date ahead of the clock (a skewed server) reads as today.
  if (days <= 0) return l10n.todayLabel();
  if (days == 1) return l10n.yesterdayLabel();
  if (days < 7) return QString::number(days) + QStringLiteral(" days ago");
  if (days < 30) return QString::number(days / 7) + QStringLiteral(" weeks ago");
  return settings.formatDate(when->toLocalTime());
}

std::optional<int> parseFreeMinutes(const QString& trimmed) {
  bool ok = false;
  const int minutes = trimmed.toInt(&ok);
  if (!ok || minutes < 0 || minutes > 120) return std::nullopt;
  return minutes;
}

std::optional<double> parseWaitingRate(const QString& trimmed) {
  bool ok = false;
  const double rate = trimmed.toDouble(&ok);
  // The finite check is needed because NaN compares false with both bounds and would pass the
  // range test.
  if (!ok || !std::isfinite(rate) || rate < 0 || rate > 500) return std::nullopt;
  return rate;
}

}  // namespace tellumo::app::account
