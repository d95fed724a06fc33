#pragma once

namespace tellumo::devserver {
class Router;
struct DevState;
}  // namespace tellumo::devserver

// One function per area of the backend; each file adds the routes of its area.
namespace tellumo::devserver::endpoints {

void addHealth(Router& router);
void addAuth(Router& router);          // sign-in, sessions, user settings, driver location
void addTiles(Router& router);         // generated raster map tiles
void addIban(Router& router);          // the IBAN lookup service
void addRegistration(Router& router);  // seller sign-up and its e-mailed code
void addDriverRegistration(Router& router);  // driver sign-up, its tax form and e-mailed code
void addMovexaMap(Router& router);     // the Map tab: orders, active auctions, products
void addMovexaDriver(Router& router);  // the driver frame and Home tab, AI suggestions
void addBusinessDashboard(Router& router);  // the seller's profile, figures, charts, pictures
void addMovexaAccount(Router& router);  // the driver's Account tab: earnings, reviews, terms

// Fills the driver area's collections from its fixture.
void seedMovexaDriver(DevState& state);
void seedMovexaMap(DevState& state);

// Every area, in the order above. A new area adds its function here and in endpoints.cpp.
void addAll(Router& router);

}  // namespace tellumo::devserver::endpoints
