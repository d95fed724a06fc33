#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tellumo/devserver/http.h"

namespace tellumo::devserver {
class Router;
struct DevState;
struct Identity;
}  // namespace tellumo::devserver

// One function per area of the backend; each file adds the routes of its area.
namespace tellumo::devserver::endpoints {

void addHealth(Router& router);
void addAuth(Router& router);                // sign-in, sessions, user settings, driver location
// Login history and sessions, sign-out, password check and change, closing the account.
void addAccountSecurity(Router& router);
void seedLoginHistory(DevState& state);
// The maker's legal and help pages.
void addLegalPages(Router& router);
void addTiles(Router& router);               // generated raster map tiles
void addRouting(Router& router);             // the public route and address-search services
void addIban(Router& router);                // the IBAN lookup service
void addRegistration(Router& router);        // seller sign-up and its e-mailed code
void addDriverRegistration(Router& router);  // driver sign-up, its tax form and e-mailed code
void addMovexaMap(Router& router);           // the Map tab: orders, active auctions, products
void addMovexaDriver(Router& router);        // the driver frame and Home tab, AI suggestions
void addBusinessDashboard(Router& router);   // the seller's profile, figures, charts, pictures
void addMessenger(Router& router);  // chat messages, partner avatars, blocked users, assistant
void addBusinessAccount(Router& router);  // the seller's account: profile, logo, payment
void addBusinessGroups(Router& router);   // the sellers' team groups
void seedBusinessGroups(DevState& state);

// A logo uploaded during the run, as /uploads/<path> serves it; none for another path.
[[nodiscard]] std::optional<Reply> accountUploadedFile(const DevState& state,
                                                       const std::string& path);

// Whether the seller removed the follower of that user name during the run.
[[nodiscard]] bool accountFollowerRemoved(const DevState& state, std::int64_t sellerId,
                                          const std::string& follower);
void addBusinessOrders(Router& router);    // the seller's orders, drivers' positions, payments
void addBusinessProducts(Router& router);  // the seller's catalogue and the gate's profile
void addMovexaBoard(Router& router);       // the Orders tab: acceptances, inbox, reports, chat
void addMovexaAccount(Router& router);     // the driver's Account tab: earnings, reviews, terms
void addMovexaGroups(Router& router);      // driver groups: members, codes, picture, chat
void addNavigationExtras(Router& router);  // a leg's start position, the directions page
void addNavigationStops(Router& router);   // saved runs, the stop's times, scans and statuses
// Removes every saved navigation run of the user; how many there were.
std::size_t navigationStopsClearRuns(DevState& state, std::int64_t userId);
void addMovexaVehicles(Router& router);    // the driver's vehicles and monthly odometer readings
void addMovexaEarnings(Router& router);    // credits, payout history and invoices, instant payout
void addIdentityCapture(Router& router);   // generateContent, document and face verification
// A registration's document upload, made without a token: the four identity document sides
// only.
Reply uploadRegistrationDocument(const Request& request, DevState& state);
// Whether verify-document and verify-face both passed for the identity card of this URL.
[[nodiscard]] bool identityVerified(const DevState& state, const Json& frontImageUrl);
// The driver's profile edit and photo, account settings and sign-ins.
void addMovexaProfile(Router& router);
// The caller's own full driver record when `key` names the caller (a driver); none otherwise.
[[nodiscard]] std::optional<Reply> ownDriverUserData(const Request& request, DevState& state,
                                                     const std::string& key);
void addNavigationScreen(Router& router);  // arrivals, deliveries, active orders, buyer scans
void seedNavigationScreen(DevState& state);
// The caller's orders as the backend's order list sends them (with `delivery` coordinates).
[[nodiscard]] Json navigationOrderListEntries(const DevState& state, const Identity& me);

// Fills the driver area's collections from its fixture.
void seedMovexaDriver(DevState& state);
void seedMovexaMap(DevState& state);
void seedMessenger(DevState& state);
// "2026-12-01T10:00:00.000Z" for a moment `secondsAgo` before now.
[[nodiscard]] std::string messengerStamp(double secondsAgo);
void addDriverMessages(Router& router);  // the driver's Messages tab: summaries, profiles, blocks
void seedDriverMessages(DevState& state);
// A driver chat's uploaded attachment ("chat-attachments/<name>"), or none.
std::optional<Reply> driverAttachmentFile(const DevState& state, const std::string& path);
// A chat attachment under "/uploads/" (the path after it), or none.
std::optional<Reply> messengerUpload(const DevState& state, const std::string& path);
void seedBusinessOrders(DevState& state);
// The saved methods the seller pays drivers with (of the run; the fixture's come on top), and
// the seller's wallet balance (US dollars), shared by the orders' and the wallet's shipping
// payments.
std::vector<Json>& businessSavedMethods(DevState& state, std::int64_t sellerId);
double& businessWalletBalance(DevState& state, std::int64_t sellerId);
void addWallet(Router& router);  // earnings, waiting charges, wallet, payouts, bank and cards
// The caller's saved methods as the payment-methods route lists them: the account fixture's
// (less those deleted or replaced), then the ones of the run.
std::vector<Json> walletSavedMethods(DevState& state, std::int64_t userId);
void seedBusinessProducts(DevState& state);
void seedMovexaBoard(DevState& state);
// A driver's message in an order's chat (the Orders tab's body: order_id, sender_type "driver",
// recipient_type), served under the messenger's send route.
Reply boardSendOrderMessage(const Request& request, DevState& state);
// The caller's accepted order `id` (404 for an unknown one, 403 for another driver's), and an
// order record's `order_id`, else its `id`.
Json& movexaOwnOrder(DevState& state, const Identity& me, const std::string& id);
Json movexaOrderId(const Json& record);

// Every area, in the order above. A new area adds its function here and in endpoints.cpp.
void addAll(Router& router);

}  // namespace tellumo::devserver::endpoints
