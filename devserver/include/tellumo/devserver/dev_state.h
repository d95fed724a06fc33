#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tellumo/devserver/code_store.h"
#include "tellumo/devserver/fixtures.h"
#include "tellumo/devserver/login_history.h"
#include "tellumo/devserver/session_store.h"
#include "tellumo/devserver/user_store.h"

namespace tellumo::devserver {

// Everything the stand-in remembers, in memory only. Endpoints that need collections of
// their own (orders, products, ...) add a member here and seed it in seedState().
struct DevState {
  bool demoData = false;
  Fixtures fixtures;
  UserStore users;
  SessionStore sessions;
  CodeStore codes;
  // Every sign-in, and the password checks of signed-in users (wrong tries lock them a while).
  LoginHistory loginHistory;
  struct PasswordChecks {
    int failures = 0;
    std::int64_t lockedUntil = 0;  // seconds since the epoch
  };
  std::map<std::int64_t, PasswordChecks> passwordChecks;
  // When each session looked up a group join code lately (seconds since the epoch, oldest
  // first), by the digest of its token: a few a minute, so codes cannot be run through.
  std::map<std::string, std::deque<std::int64_t>> joinCodeProbes;
  // The last position each driver reported, by driver id: {"lat", "lng", "updated_at"}.
  std::map<std::int64_t, Json> driverLocations;
  // The stand-in's own origin while it serves ("http://127.0.0.1:3006").
  std::string origin;
  // DevServerOptions::oauthRedirectUris.
  std::vector<std::string> oauthRedirectUris;
  // The driver area: per driver {"user_id", "profile", "stats", "monthly", "vehicles",
  // "occupied_sections" by vehicle id}; open last-mile orders and auctions; what was bid and
  // accepted; order ids no longer open.
  std::vector<Json> movexaDrivers;
  std::vector<Json> movexaOpportunities;
  std::vector<Json> movexaAuctions;
  std::vector<Json> movexaBids;
  std::vector<Json> movexaAcceptances;
  std::set<std::string> movexaTakenOrders;
  // The stand-in of the payment processor's tax forms: accounts by id, and the form pages
  // (by their random session part) that fill them in.
  struct TaxAccount {
    std::string email;
    bool completed = false;
  };
  std::map<std::string, TaxAccount> taxAccounts;
  std::map<std::string, std::string> taxFormSessions;
  // The Map tab: open orders, active auctions, bids on them, products' pickup {"lat", "lng"}
  // by product id.
  // The public route service: geometry points per kilometre of road it answers with.
  double routingPointsPerKm = 8;
  // When above 0, roads run on a street grid of blocks this long: a staircase of north-south and
  // east-west runs with a turn at every corner.
  double routingStreetGridMetres = 0;
  std::vector<Json> movexaMapOrders;
  std::vector<Json> movexaMapAuctions;
  std::vector<Json> movexaMapBids;
  std::map<std::string, Json> movexaProducts;
  // Acceptances of earlier runs the driver still carries (those made here are above).
  std::vector<Json> movexaMapAcceptances;
  // Where drivers started a leg: {"order_id", "driver_id", "driver_start_latitude",
  // "driver_start_longitude", "distance_to_pickup", "timestamp"}, oldest first.
  std::vector<Json> movexaStartLocations;
  // The messenger: every chat message (sent ones appended), and blocked users, each entry with
  // the `user_id` of the one who blocked.
  std::vector<Json> messengerMessages;
  std::vector<Json> messengerBlocked;
  // The seller's account: profile members changed during the run, by user id, and the logos
  // uploaded, by their path under /uploads/.
  std::map<std::int64_t, Json> accountProfiles;
  struct AccountUpload {
    std::string contentType;
    std::string bytes;
  };
  std::map<std::string, AccountUpload> accountUploads;
  // Followers a seller removed, by seller id: their user names.
  std::map<std::int64_t, std::set<std::string>> accountRemovedFollowers;
  // The sellers' orders, each with the `seller_id` it belongs to; the demo adds to them while the
  // stand-in runs.
  std::vector<Json> businessOrders;
  // Pings of a driver on the way, each {"lat", "lng"}: the position follows them in turn.
  std::vector<Json> businessDemoRoute;
  std::int64_t businessDemoStartMs = 0;
  int businessDemoOrdersAdded = 0;
  int businessDemoAcceptances = 0;
  // Payment methods saved by each seller, by user id.
  std::map<std::int64_t, std::vector<Json>> businessPaymentMethods;
  std::map<std::int64_t, double> businessWallets;
  // Each seller's earnings, payouts, earnings history, waiting charges, wallet transactions and
  // shipping default, from wallet.json on first use.
  std::map<std::int64_t, Json> walletAccounts;
  // Ids of fixture payment methods each seller deleted or replaced with a new bank account.
  std::map<std::int64_t, std::set<std::string>> walletHiddenMethods;
  std::int64_t walletSerial = 5000;
  // The messages sellers sent to buyers and drivers; send-message answers 201 when set.
  std::vector<Json> businessMessages;
  bool businessMessagesAnswerCreated = false;
  // The sellers' catalogue: {"id", "seller_id", "publish_status", "variants", "open_orders"},
  // and the profile records the add-product gate reads ({"user_id", "user"}).
  std::vector<Json> businessProducts;
  std::int64_t nextBusinessProductId = 1;
  std::vector<Json> businessProfiles;
  // The Orders tab: the drivers' accepted orders (full records with `driver_id`), the request
  // inbox rows (`driver_id`, `handled_by`, `appears_after_polls`) and how often each driver
  // polled it, pricing and saved navigation runs by user id, reports, order messages and the
  // uploaded certificate images by file name.
  std::vector<Json> movexaBoardOrders;
  std::vector<Json> movexaBoardRequests;
  std::map<std::int64_t, int> movexaRequestPolls;
  std::map<std::int64_t, Json> movexaPricing;
  // Saved navigation runs of each driver (by user id), oldest first, one per `order_id`; and the
  // stop records the navigation screen sent (waiting, loading, check-in times, statuses,
  // picked-up and delivery-start records), each {"route", "order_id", "driver", "body"}.
  std::map<std::int64_t, std::vector<Json>> movexaNavigationSessions;
  std::vector<Json> navigationStopRecords;
  std::vector<Json> movexaReports;
  std::vector<Json> movexaOrderMessages;
  struct StoredFile {
    std::string contentType;
    std::string bytes;
  };
  std::map<std::string, StoredFile> movexaCertificates;
  // Driver groups: {"groupId", "name", "joinCode", "hostUserId", "hostName", "createdAt",
  // "groupImage", "members": [{"userId", "userName", "joinedAt", "isHost"}], "messages"}.
  std::vector<Json> movexaGroups;
  // Sellers' team groups: {"id", "name", "code", "description", "website", "profileImage",
  // "createdAt", "members": [{"userId" (the user name), "username", "firstname", "lastname",
  // "email", "role" ("owner", "admin", "operator" or "member"), "profilePic", "joinedAt"}]}.
  std::vector<Json> businessGroups;
  // The stand-in of the generative-AI service: the key it accepts, answers scripted by tests
  // (taken in order; then "yes" with demo data, else "no"), and the requests it saw, newest
  // last, each {"model", "contentType", "keyAccepted", "authorization", "body"}.
  struct GenerativeAi {
    std::string key = "AIzaStandInKeyForLoopbackOnly0000000000";
    std::vector<Json> script;
    std::vector<Json> requests;
  };
  GenerativeAi generativeAi;
  // Identity documents uploaded during a registration (never served back), by their URL.
  std::map<std::string, std::string> identityDocuments;
  // What verify-document and verify-face answer (tests change them), and their outcomes by
  // the front image URL: complete-registration reads only these.
  struct IdentityScript {
    int documentStatus = 200;
    bool documentVerified = true;
    int faceStatus = 200;
    Json faceReply = Json{{"match", true}, {"confidence", 0.93}};
    // When set, a registration upload answers this status and body as they are.
    int uploadStatus = 0;
    Json uploadBody;
  };
  IdentityScript identityScript;
  struct IdentityOutcome {
    bool documentVerified = false;
    bool faceMatched = false;
  };
  std::map<std::string, IdentityOutcome> identityOutcomes;
  // The verification requests seen, newest last: {"path", "body"} for verify-document,
  // {"path", "fields" (names of the form's parts), "idImageUrl"} for verify-face.
  std::vector<Json> identityRequests;
  // The navigation screen's stops: arrival, delivered and run reports ({"kind", "driver_id",
  // "body"}), oldest first, and what the backend's order list adds to the drivers' records
  // (pickup positions, departments), by order id.
  std::vector<Json> navigationStopReports;
  std::map<std::string, Json> navigationOrderDetails;
};

// Fills the state from its fixtures; false with `error` set when they do not fit.
[[nodiscard]] bool seedState(DevState& state, std::string* error);

}  // namespace tellumo::devserver
