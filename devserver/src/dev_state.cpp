/*
 * Fills a fresh state from the loaded fixtures, accounts first and then each collection. Only a
 * bad users fixture makes it return false.
 */
#include "tellumo/devserver/dev_state.h"

#include "endpoints/endpoints.h"

namespace tellumo::devserver {

bool seedState(DevState& state, std::string* error) {
  if (Json* users = state.fixtures.find("users.json")) {
    // Must come before the seeders: seedLoginHistory looks its users up and skips entries whose
    // user is unknown.
    if (!state.users.load(*users, error)) return false;
  }
  endpoints::seedLoginHistory(state);
  endpoints::seedMovexaDriver(state);
  endpoints::seedMovexaMap(state);
  endpoints::seedMessenger(state);
  endpoints::seedDriverMessages(state);
  endpoints::seedBusinessOrders(state);
  endpoints::seedBusinessProducts(state);
  endpoints::seedMovexaBoard(state);
  endpoints::seedBusinessGroups(state);
  endpoints::seedNavigationScreen(state);
  // Seed further collections here, one block per fixture file.
  return true;
}

}  // namespace tellumo::devserver
