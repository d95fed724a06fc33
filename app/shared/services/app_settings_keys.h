#pragma once

#include <span>

#include "tellumo/engine/json.h"

// Every stored key that the settings own, with its store, type and the value
// that stands for an absent key.
namespace tellumo::app::settings_keys {

// Session (preference store unless noted).
inline constexpr const char* kIsLoggedIn = "is_logged_in";
inline constexpr const char* kUserType = "user_type";
inline constexpr const char* kUserId = "user_id";
inline constexpr const char* kUserName = "user_name";
inline constexpr const char* kUserEmail = "user_email";
inline constexpr const char* kAuthToken = "auth_token";  // secure store
inline constexpr const char* kAuthMethod = "auth_method";
inline constexpr const char* kLastApp = "last_app";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kLastUsedAccount = "last_used_account";
inline constexpr const char* kStoredAccounts = "stored_accounts";
inline constexpr const char* kOnboardingCompleted = "onboarding_completed";

// Display and unit preferences.
inline constexpr const char* kMotionDockEnabled = "motion_dock_enabled";
inline constexpr const char* kSelectedTheme = "selected_theme";
inline constexpr const char* kSelectedTextSize = "selected_text_size";
inline constexpr const char* kSelectedLanguage = "selected_language";
inline constexpr const char* kSelectedDateFormat = "selected_date_format";
inline constexpr const char* kDistanceUnit = "movexa_distance_unit";
inline constexpr const char* kWeightUnit = "movexa_weight_unit";
inline constexpr const char* kCurrency = "movexa_currency";
inline constexpr const char* kTemperatureUnit = "movexa_temperature_unit";
inline constexpr const char* kNumberFormat = "movexa_number_format";
inline constexpr const char* kMovexaTextSize = "movexa_text_size";
inline constexpr const char* kLastMileEnabled = "last_mile_enabled";
inline constexpr const char* kAiSuggestionRadiusKm = "ai_suggestion_radius_km";

// Owned here, written by the biometric service, the two-factor flows and nobody.
inline constexpr const char* kBiometricEnabled = "biometric_enabled";
inline constexpr const char* kTwoFactorCode = "two_factor_code";  // secure store
inline constexpr const char* kDriverLocationBaseUrl = "driver_location_base_url";

enum class Store { Preferences, Secure };
enum class Type { Bool, Text, Real, TextList };

struct KeyInfo {
  const char* key;
  Store store;
  Type type;
  // The value an absent key stands for; null for none. The default of
  // driver_location_base_url comes from the configuration and is null here.
  const char* defaultJson;
};

// The whole table, in the order above.
[[nodiscard]] std::span<const KeyInfo> all();
[[nodiscard]] const KeyInfo* find(const char* key);
// defaultJson parsed.
[[nodiscard]] Json defaultValue(const KeyInfo& info);

}  // namespace tellumo::app::settings_keys
