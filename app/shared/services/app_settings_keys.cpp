/*
 * Pairs each settings key with the store that holds it, its value type and the value an absent key
 * stands for, and answers lookups from that one constant table. all() exposes the whole table and
 * find() picks a row by name. A row then goes to defaultValue(), which parses its JSON text anew
 * on each call. Nothing here reads or writes a store.
 */
#include "shared/services/app_settings_keys.h"

#include <cstring>
#include "tellumo/engine/json_text.h"

namespace tellumo::app::settings_keys {

namespace {

// Defaults are JSON source, so a text default carries its own quotes: R"("System")" includes them
// and is a JSON string, while "null" is the JSON null.
constexpr KeyInfo kKeys[] = {
    {kIsLoggedIn, Store::Preferences, Type::Bool, "false"},
    {kUserType, Store::Preferences, Type::Text, R"("Business")"},
    {kUserId, Store::Preferences, Type::Text, "null"},
    {kUserName, Store::Preferences, Type::Text, "null"},
    {kUserEmail, Store::Preferences, Type::Text, "null"},
    {kAuthToken, Store::Secure, Type::Text, "null"},
    {kAuthMethod, Store::Preferences, Type::Text, "null"},
    {kLastApp, Store::Preferences, Type::Text, "null"},
    {kUsername, Store::Preferences, Type::Text, "null"},
    {kLastUsedAccount, Store::Preferences, Type::Text, "null"},
    {kStoredAccounts, Store::Preferences, Type::TextList, "[]"},
    {kOnboardingCompleted, Store::Preferences, Type::Bool, "false"},
    {kMotionDockEnabled, Store::Preferences, Type::Bool, "true"},
    {kSelectedTheme, Store::Preferences, Type::Text, R"("System")"},
    {kSelectedTextSize, Store::Preferences, Type::Text, R"("Medium")"},
    {kSelectedLanguage, Store::Preferences, Type::Text, R"("System")"},
    {kSelectedDateFormat, Store::Preferences, Type::Text, R"("System")"},
    {kDistanceUnit, Store::Preferences, Type::Text, R"("System")"},
    {kWeightUnit, Store::Preferences, Type::Text, R"("System")"},
    {kCurrency, Store::Preferences, Type::Text, R"("System")"},
    {kTemperatureUnit, Store::Preferences, Type::Text, R"("System")"},
    {kNumberFormat, Store::Preferences, Type::Text, R"("System")"},
    {kMovexaTextSize, Store::Preferences, Type::Text, R"("Medium")"},
    {kLastMileEnabled, Store::Preferences, Type::Bool, "true"},
    {kAiSuggestionRadiusKm, Store::Preferences, Type::Real, "10.0"},
    {kBiometricEnabled, Store::Preferences, Type::Bool, "false"},
    {kTwoFactorCode, Store::Secure, Type::Text, "null"},
    {kDriverLocationBaseUrl, Store::Preferences, Type::Text, "null"},
};

}  // namespace

std::span<const KeyInfo> all() { return kKeys; }

// Compares characters, not pointers, so the key may sit in any buffer but must not be null. The
// row found lives as long as the program.
const KeyInfo* find(const char* key) {
  for (const KeyInfo& info : kKeys) {
    if (std::strcmp(info.key, key) == 0) return &info;
  }
  return nullptr;
}

Json defaultValue(const KeyInfo& info) { return parseJsonValue(info.defaultJson); }

}  // namespace tellumo::app::settings_keys
