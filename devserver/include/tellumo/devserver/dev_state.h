#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tellumo/devserver/code_store.h"
#include "tellumo/devserver/fixtures.h"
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
  std::vector<Json> movexaMapOrders;
  std::vector<Json> movexaMapAuctions;
  std::vector<Json> movexaMapBids;
  std::map<std::string, Json> movexaProducts;
  // Acceptances of earlier runs the driver still carries (those made here are above).
  std::vector<Json> movexaMapAcceptances;
  // Driver groups: {"groupId", "name", "joinCode", "hostUserId", "hostName", "createdAt",
  // "groupImage", "members": [{"userId", "userName", "joinedAt", "isHost"}], "messages"}.
  std::vector<Json> movexaGroups;
};

// Fills the state from its fixtures; false with `error` set when they do not fit.
[[nodiscard]] bool seedState(DevState& state, std::string* error);

}  // namespace tellumo::devserver
