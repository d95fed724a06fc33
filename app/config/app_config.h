#pragma once

#include <QString>
#include <QStringList>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// Every host and service address the program talks to. Read once from the JSON
// file named by TELLUMO_CONFIG, over built-in defaults; hosts the product
// leaves open default to names under the reserved ".example" domain, and the
// development backends to loopback only.
struct AppConfig {
  QString defaultBackendUrl;
  QString secondBackendUrl;
  // Probed in order after the two hosted backends, and only with `developmentDiscovery`: they
  // are plain http, and whatever answers there would receive the next sign-in's password.
  QStringList developmentBackendUrls;
  bool developmentDiscovery = false;
  QString driverLocationBaseUrl;
  QString objectStoreUrl;
  QString secondObjectStoreUrl;
  QString bucketPath;
  QString userContentImageUrl;
  // Parts of addresses older chat messages stored on hosts that no longer serve them: image
  // addresses and PDF addresses containing one are moved to the backend.
  QStringList imageLegacyHostMarkers;
  QStringList pdfLegacyHostMarkers;
  // Host (with port) that avatar URLs naming the loopback host are rewritten to; empty: none.
  QString developmentHost;
  // The local development server's origin, removed from stored document addresses that name it
  // so they resolve against the backend in use.
  QString devServerOrigin;
  QString tileUrlTemplate;
  QString tileUrlTemplateDark;
  QString routingUrl;
  QString geocodingUrl;
  // The web address of the directions page a map link falls back to in the browser.
  QString mapsWebUrl;
  QString ibanServiceUrl;
  QString generativeAiUrl;
  QString generativeAiModel;
  // No built-in value: without a key every presence check answers no.
  QString generativeAiKey;
  // Where camera pictures come from: "system" (the device's cameras) or "files", the pictures
  // of `cameraFilesDir` (a relative folder lies beside the configuration file).
  QString cameraSource;
  QString cameraFilesDir;
  QString googleOAuthClientId;
  QString googleOAuthRedirectUrl;
  QString googleOAuthAuthorizeUrl;
  QString legalPagesUrl;
  QString helpUrl;
  // The operator's contact data, shown in the driver registration's legal sheets.
  QString operatorName;
  QString operatorStreetLine;
  QString operatorCityLine;
  QString emergencyHotline;
  QString driverSupportEmail;
  QString technicalSupportEmail;
  QString privacyEmail;
  QString dataProtectionEmail;
  QString contractsEmail;
  QString legalEmail;
  // The driver's map, as "latitude,longitude" texts: where it opens without a position, where
  // orders without a pickup position are drawn, and the point (with its town) auctions without
  // one are spread around.
  QString mapDefaultCentre;
  QString mapDefaultPickup;
  QString auctionFallbackPosition;
  QString auctionFallbackTown;
  // The address the seller's account shows while no real profile has arrived.
  QString placeholderAccountEmail;
  // The domain of the address a payment customer gets when the profile names no e-mail.
  QString customerEmailDomain;

  // The configuration in force for this process.
  static const AppConfig& current();
  // Reads TELLUMO_CONFIG again (tests change it between cases).
  static void reload();
  // Built-in defaults overlaid with the members of `overrides`.
  static AppConfig fromJson(const Json& overrides);
  // The JSON member names, in the order of the fields above.
  static QStringList keys();
};

}  // namespace tellumo::app
