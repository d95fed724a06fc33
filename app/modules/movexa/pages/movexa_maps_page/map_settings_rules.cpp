/*
 * Reads two kinds of settings the map page depends on: whether a driver's profile holds a usable
 * payout account, and the configured map points. Payout fields are reduced to trimmed lower-case
 * text before they are judged. Coordinate settings fall back to built-in points when they can't be
 * read.
 */
#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"

#include <QStringList>

#include <cmath>

#include "config/app_config.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::movexamap {

namespace {

// Lower-casing lets payoutUsable catch "NULL" and "Null" with one comparison.
QString payoutText(const Json& user, std::initializer_list<std::string_view> keys) {
  const Json* value = json::first(user, keys);
  return value ? json::text(*value).value_or(QString()).trimmed().toLower() : QString();
}

// The length is measured after trimming, so padding can't lift a short value over the minimum.
bool payoutUsable(const Json& user, std::initializer_list<std::string_view> keys,
                  int minLength = 4) {
  const QString text = payoutText(user, keys);
  return !text.isEmpty() && text != QStringLiteral("null") && !text.contains(u'*') &&
         !text.contains(QChar(0x2022)) && text.size() >= minLength;
}

}  // namespace

bool payoutAccountConfigured(const Json& user) {
  if (!user.is_object()) return false;
  const QString holder = payoutText(user, {"account_holder_name", "accountHolderName"});
  const bool holderKnown = !holder.isEmpty() && holder != QStringLiteral("null");
  const bool processor = payoutUsable(user, {"stripe_bank_account_id", "stripeBankAccountId"});
  const bool us = payoutUsable(user, {"routing_number"}, 6) &&
                  payoutUsable(user, {"account_number"}, 6) && holderKnown;
  const bool sepa =
      payoutUsable(user, {"iban"}, 15) && payoutUsable(user, {"swift_bic"}, 8) && holderKnown;
  // No route counts without a holder name; a processor id alone is not enough.
  return (processor && holderKnown) || us || sepa;
}

LatLng latLngSetting(const QString& text, LatLng fallback) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 2) return fallback;
  bool latOk = false;
  bool lngOk = false;
  const double lat = parts[0].trimmed().toDouble(&latOk);
  const double lng = parts[1].trimmed().toDouble(&lngOk);
  // Latitude must lie within ±90 and longitude within ±180, limits included. "52.37, 4.89" is
  // accepted, while "95,4.89" and "52.37" give the fallback.
  if (!latOk || !lngOk || std::abs(lat) > 90 || std::abs(lng) > 180) return fallback;
  return {lat, lng};
}

LatLng defaultMapCentre() {
  return latLngSetting(AppConfig::current().mapDefaultCentre, {52.3731, 4.8922});
}

LatLng defaultPickupPosition() {
  return latLngSetting(AppConfig::current().mapDefaultPickup, {52.3702, 4.8952});
}

}  // namespace tellumo::app::movexamap
