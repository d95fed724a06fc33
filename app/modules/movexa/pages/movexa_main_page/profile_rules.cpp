/*
 * Works out whose profile the sidebar asks for and which driver entry may stand for it. The
 * functions keep no state: driverListOf yields the array that driverEntryByEmail searches, and
 * mayAdoptDriverEntry judges a single entry by its user name.
 */
#include "modules/movexa/pages/movexa_main_page/profile_rules.h"

#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

ProfileLookup profileLookupFrom(const PreferenceStore& prefs,
                                const std::optional<QString>& settingsName) {
  ProfileLookup lookup;
  lookup.userName = prefs.getString(QStringLiteral("username"));
  // A fallback runs only while the optional is unset; an empty string held in it still stops the
  // chain.
  if (!lookup.userName) lookup.userName = prefs.getString(QStringLiteral("movexa_username"));
  if (!lookup.userName) lookup.userName = settingsName;
  lookup.email = prefs.getString(QStringLiteral("email"));
  if (!lookup.email) lookup.email = prefs.getString(QStringLiteral("userEmail"));
  return lookup;
}

std::optional<Json> driverListOf(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  for (const char* name : {"data", "users"}) {
    const auto it = body.find(name);
    // A null member counts as missing, so a null `data` beside a filled `users` gives `users`,
    // while an object in `data` ends the search.
    if (it == body.end() || it->is_null()) continue;
    if (!it->is_array()) return std::nullopt;
    return *it;
  }
  return Json::array();
}

// The result points into `list` and is valid only while that list lives unchanged.
const Json* driverEntryByEmail(const Json& list, const QString& email) {
  if (!list.is_array()) return nullptr;
  const QString wanted = email.toLower();
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const auto it = entry.find("email");
    if (it == entry.end()) continue;
    if (json::text(*it).value_or(QStringLiteral("null")).toLower() == wanted) return &entry;
  }
  return nullptr;
}

bool mayAdoptDriverEntry(const Json& entry, const std::optional<QString>& signedInUserName) {
  if (!signedInUserName || signedInUserName->isEmpty() || !entry.is_object()) return false;
  const auto it = entry.find("username");
  if (it == entry.end()) return false;
  const std::optional<QString> name = json::text(*it);
  // Compared exactly, letter case included, unlike the e-mail match.
  return name && *name == *signedInUserName;
}

}  // namespace tellumo::app
