/*
 * Looks up conversation partners on the backend and keeps one profile record per name. A request
 * marks the name as running and starts a coroutine, which asks the driver endpoint first and the
 * business endpoint second, stores the outcome and emits a signal. Reading and requesting both
 * compare the current account with the stored owner first, so records of another account are
 * dropped before use. A generation counter ties each lookup to the records it was started for.
 */
#include "modules/business/pages/messenger_page/partner_profiles.h"

#include <QPointer>

#include "config/api_config.h"
#include "modules/business/pages/messenger_page/messenger_avatars.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"

namespace tellumo::app {

namespace {

// Whose records they are: the account signed in on the backend it was found on.
QString partnerProfilesOwner() {
  const AppSettings& settings = AppSettings::instance();
  if (!settings.isLoggedIn()) return {};
  return ApiConfig::baseUrl() + QLatin1Char('|') + settings.userType() + QLatin1Char('|') +
         settings.userId().value_or(QString());
}

}  // namespace

PartnerProfiles& PartnerProfiles::instance() {
  static auto* profiles = new PartnerProfiles();
  return *profiles;
}

PartnerProfiles::PartnerProfiles() : _owner(partnerProfilesOwner()) {
  connect(&AppSettings::instance(), &AppSettings::changed, this, [this] { followSession(); });
}

void PartnerProfiles::followSession() {
  const QString owner = partnerProfilesOwner();
  // Other settings changes also end up here; the records survive as long as backend, user type and
  // user id stay the same.
  if (owner == _owner) return;
  _owner = owner;
  clear();
}

const QHash<QString, Json>& PartnerProfiles::profiles() {
  followSession();
  return _profiles;
}

bool PartnerProfiles::contains(const QString& name) { return profiles().contains(name); }

void PartnerProfiles::clear() {
  _profiles.clear();
  _running.clear();
  // Lookups still under way belong to the records just dropped.
  ++_generation;
}

void PartnerProfiles::request(const QString& name) {
  followSession();
  if (_profiles.contains(name) || _running.contains(name)) return;
  _running.insert(name);
  (void)lookUp(name, _generation);
}

QCoro::Task<void> PartnerProfiles::lookUp(QString name, quint64 generation) {
  QPointer<PartnerProfiles> self(this);
  const QString base = messenger::publicImageBase();
  // This blank record is what gets stored when neither endpoint succeeds, so a failed lookup also
  // counts as known and is not repeated until a clear.
  Json profile = messenger::emptyProfileRecord();
  ApiRequest driver;
  driver.path = QStringLiteral("/api/driver/user-data/") + ApiClient::segment(name);
  const ApiResponse asDriver = co_await ApiClient::send(std::move(driver));
  // A clear during the wait raised the generation. Leave without touching _running, since the same
  // name may already be running again for the new generation.
  if (!self || generation != _generation) co_return;
  if (asDriver.status == 200 && asDriver.success()) {
    profile = messenger::driverProfileRecord(asDriver.member("data"), base);
  } else {
    ApiRequest business;
    business.path = QStringLiteral("/api/business/profile/") + ApiClient::segment(name);
    const ApiResponse asBusiness = co_await ApiClient::send(std::move(business));
    if (!self || generation != _generation) co_return;
    if (asBusiness.status == 200 && asBusiness.success()) {
      profile = messenger::businessProfileRecord(asBusiness.member("data"), base);
    }
  }
  // Both containers are updated before the signal, so a slot that calls contains() already finds
  // the name.
  _running.remove(name);
  _profiles.insert(name, profile);
  emit profileFound(name, profile);
}

}  // namespace tellumo::app

#include "moc_partner_profiles.cpp"
