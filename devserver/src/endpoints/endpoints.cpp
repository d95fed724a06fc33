/*
 * Puts the backend's areas on a single router: addAll hands the same Router to one add function
 * after another, and each registers its own routes. An area declared in the header gets no routes
 * through addAll until its call stands here.
 */
#include "endpoints/endpoints.h"

namespace tellumo::devserver::endpoints {

void addAll(Router& router) {
  addHealth(router);
  addAuth(router);
  addAccountSecurity(router);
  addLegalPages(router);
  addTiles(router);
  addRouting(router);
  addIban(router);
  addRegistration(router);
  addMovexaDriver(router);
  addBusinessDashboard(router);
  addBusinessAccount(router);
  addBusinessGroups(router);
  addDriverRegistration(router);
  addMovexaMap(router);
  addMessenger(router);
  addDriverMessages(router);
  addBusinessOrders(router);
  addBusinessProducts(router);
  addMovexaBoard(router);
  addMovexaAccount(router);
  addNavigationExtras(router);
  addNavigationStops(router);
  addMovexaVehicles(router);
  addWallet(router);
  addMovexaEarnings(router);
  addIdentityCapture(router);
  addMovexaProfile(router);
  addNavigationScreen(router);
}

}  // namespace tellumo::devserver::endpoints
