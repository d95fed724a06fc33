#pragma once

namespace tellumo::devserver {
class Router;
}

// The sign-in area's routes beyond the password sign-in, one file each; addAuth adds them.
namespace tellumo::devserver::endpoints {

void addPasswordReset(Router& router);  // forgot-password, verify-reset-code, reset-password
void addGoogleSignIn(Router& router);   // the authorization page stand-in and the code exchange

}  // namespace tellumo::devserver::endpoints
