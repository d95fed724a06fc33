/*
 * Picks the point the run is heading for and hands it to a map application.
 * destinationForCurrentPhase chooses the point, the link functions write it in each application's
 * own form, and launchExternalMapApp selects the link, asks the system whether it can be opened
 * and opens it. The opening steps are coroutines, so the screen may vanish between them and is
 * held by a guarded pointer.
 */
#include "modules/movexa/navigation_modal/map_app_links.h"

#include <QUrl>
#include <QUrlQuery>

#include "config/app_config.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app::mapapps {

namespace {

template <typename T>
bool phaseIndexInside(const std::vector<T>& list, int index) {
  // For three stops 0 to 2 pass; -1 and 3 do not, and an empty list has no valid index. The
  // unchecked element access in destinationForCurrentPhase relies on this.
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

QString linkPair(LatLng destination) {
  return coordinateText(destination.latitude) + QLatin1Char(',') +
         coordinateText(destination.longitude);
}

}  // namespace

LatLng destinationForCurrentPhase(const DestinationInput& input) {
  if (input.multiOrderMode) {
    if (input.phase == GuidancePhase::MultiOrderPickups &&
        phaseIndexInside(input.pickupPositions, input.currentPickupIndex)) {
      return input.pickupPositions[static_cast<std::size_t>(input.currentPickupIndex)];
    }
    if (input.phase == GuidancePhase::MultiOrderDeliveries &&
        phaseIndexInside(input.deliveryPositions, input.currentDeliveryIndex)) {
      return input.deliveryPositions[static_cast<std::size_t>(input.currentDeliveryIndex)];
    }
  }
  // Also reached in a multi-order phase whose index is outside its list; every phase but
  // ToDelivery then gives the single pickup position.
  return input.phase == GuidancePhase::ToDelivery ? input.deliveryPosition : input.pickupPosition;
}

QString coordinateText(double degrees) {
  return json::text(Json(degrees)).value_or(QStringLiteral("0.0"));
}

QString googleAppLink(LatLng destination) {
  return QStringLiteral("comgooglemaps://?daddr=") + linkPair(destination) +
         QStringLiteral("&directionsmode=driving");
}

QString googleWebLink(LatLng destination) {
  QUrl url(AppConfig::current().mapsWebUrl);
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  // Slashes at the end of the configured path are gone by now, so "/base/" becomes
  // "/base/maps/dir/" without a double slash.
  url.setPath(path + QStringLiteral("/maps/dir/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
  query.addQueryItem(QStringLiteral("destination"), linkPair(destination));
  query.addQueryItem(QStringLiteral("travelmode"), QStringLiteral("driving"));
  // Replaces a query the configured address may carry.
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

QString wazeLink(LatLng destination) {
  return QStringLiteral("waze://?ll=") + linkPair(destination) + QStringLiteral("&navigate=yes");
}

QString appleLink(LatLng destination) {
  return QStringLiteral("maps://?daddr=") + linkPair(destination) + QStringLiteral("&dirflg=d");
}

QCoro::Task<Availability> availableMapApps() {
  const UrlLauncher launcher;
  Availability found;
  QCoro::Task<bool> google = launcher.canLaunch(QStringLiteral("comgooglemaps://"));
  found.google = co_await std::move(google);
  QCoro::Task<bool> waze = launcher.canLaunch(QStringLiteral("waze://"));
  found.waze = co_await std::move(waze);
  co_return found;
}

namespace {

// Opens `link` when the system can; false when it cannot open such links at all.
QCoro::Task<bool> openIfPossible(QString link, QString chosenMapApp) {
  const UrlLauncher launcher;
  QCoro::Task<bool> asking = launcher.canLaunch(link);
  const bool possible = co_await std::move(asking);
  if (!possible) co_return false;
  QCoro::Task<bool> opening = launcher.launch(link, UrlLauncher::Mode::ExternalApplication);
  const bool opened = co_await std::move(opening);
  if (!opened) consoleLine(QStringLiteral("❌ Could not open map app: ") + chosenMapApp);
  // True also after a failed launch: the system said it can open the link, so the caller tries no
  // other link and shows no banner.
  co_return true;
}

}  // namespace

QCoro::Task<void> launchExternalMapApp(QPointer<QWidget> screen, QString chosenMapApp,
                                       LatLng destination) {
  QString link;
  if (chosenMapApp == QLatin1String(kGoogle)) {
    // The app comes first; the web link is used only when the system cannot open the app's scheme.
    QCoro::Task<bool> app = openIfPossible(googleAppLink(destination), chosenMapApp);
    const bool done = co_await std::move(app);
    if (done) co_return;
    link = googleWebLink(destination);
  } else if (chosenMapApp == QLatin1String(kWaze)) {
    link = wazeLink(destination);
  } else if (chosenMapApp == QLatin1String(kApple)) {
    link = appleLink(destination);
  } else {
    co_return;
  }
  QCoro::Task<bool> opening = openIfPossible(link, chosenMapApp);
  const bool done = co_await std::move(opening);
  // The screen is needed for the banner alone, so a launch still goes ahead when it is gone and
  // only the message is dropped.
  if (done || !screen) co_return;
  TopNotification::error(
      screen, AppLocalizations::ofOrEnglish(screen).tr(QStringLiteral("noNavigationAppAvailable")));
}

}  // namespace tellumo::app::mapapps
