/*
 * Holds the fixed strings by which plug-ins are registered and their channels addressed. There are
 * two lists of thirteen, one of plug-in names and one of channel names, and both follow the same
 * order. A new plug-in therefore needs an entry at the same place in each.
 */
#pragma once

// Registration names and channel names of the native plug-ins, in the order
// the runner registers them. The application's typed clients use the same names.
namespace tellumo::plugins {

// These are plain character pointers, so compare them by content, for example as std::string; ==
// on two of them compares addresses.
inline constexpr const char* kWebviewWindowPlugin = "WebviewWindowPlugin";
inline constexpr const char* kFileSelectorPlugin = "FileSelectorPlugin";
inline constexpr const char* kFirebaseAuthPlugin = "FirebaseAuthPlugin";
inline constexpr const char* kFirebaseCorePlugin = "FirebaseCorePlugin";
inline constexpr const char* kSecureStoragePlugin = "SecureStoragePlugin";
inline constexpr const char* kGeolocationPlugin = "GeolocationPlugin";
inline constexpr const char* kLocalAuthPlugin = "LocalAuthPlugin";
inline constexpr const char* kPermissionHandlerPlugin = "PermissionHandlerPlugin";
inline constexpr const char* kPrintingPlugin = "PrintingPlugin";
inline constexpr const char* kScreenInfoPlugin = "ScreenInfoPlugin";
inline constexpr const char* kUrlLauncherPlugin = "UrlLauncherPlugin";
inline constexpr const char* kWindowManagerPlugin = "WindowManagerPlugin";
inline constexpr const char* kWindowToFrontPlugin = "WindowToFrontPlugin";

// The messenger finds a handler by the exact channel string. If the two sides differ in a single
// letter, the call is not delivered and the caller gets the "no handler" answer.
inline constexpr const char* kWebviewWindowChannel = "tellumo/webview_window";
inline constexpr const char* kFileSelectorChannel = "tellumo/file_selector";
inline constexpr const char* kFirebaseAuthChannel = "tellumo/firebase_auth";
inline constexpr const char* kFirebaseCoreChannel = "tellumo/firebase_core";
inline constexpr const char* kSecureStorageChannel = "tellumo/secure_storage";
inline constexpr const char* kGeolocationChannel = "tellumo/geolocation";
inline constexpr const char* kLocalAuthChannel = "tellumo/local_auth";
inline constexpr const char* kPermissionHandlerChannel = "tellumo/permission_handler";
inline constexpr const char* kPrintingChannel = "tellumo/printing";
inline constexpr const char* kScreenInfoChannel = "tellumo/screen_info";
inline constexpr const char* kUrlLauncherChannel = "tellumo/url_launcher";
inline constexpr const char* kWindowManagerChannel = "tellumo/window_manager";
inline constexpr const char* kWindowToFrontChannel = "tellumo/window_to_front";

}  // namespace tellumo::plugins
