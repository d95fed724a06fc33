# Library of the root area: the root view, its themes and start screen, the router of "/main"
# and the placeholder pages of the routes that later screens fill.

# The sign-in and registration pages the routes lead to; their screens extend this list.
add_library(tellumo_app_auth_pages STATIC
  auth/pages/auto_login_page.cpp
  auth/pages/auto_login_page.h
  auth/pages/login_page.cpp
  auth/pages/login_page.h
  auth/pages/register_page.cpp
  auth/pages/register_page.h
  onboarding_page.cpp
  onboarding_page.h
  splash_screen.cpp
  splash_screen.h
)
target_link_libraries(tellumo_app_auth_pages PUBLIC
  tellumo_app_core tellumo_app_l10n tellumo_app_settings tellumo_app_small_controls)
tellumo_target(tellumo_app_auth_pages PCH)

add_library(tellumo_app_root STATIC
  app_router.cpp
  app_router.h
  app_themes.cpp
  app_themes.h
  auth/pages/driver_registration/driver_registration_main.cpp
  auth/pages/driver_registration/driver_registration_main.h
  desktop_scroll_behavior.cpp
  desktop_scroll_behavior.h
  modules/business/pages/main_navigation.cpp
  modules/business/pages/main_navigation.h
  modules/movexa/pages/movexa_home_page.cpp
  modules/movexa/pages/movexa_home_page.h
  modules/movexa/pages/movexa_main_page.cpp
  modules/movexa/pages/movexa_main_page.h
  my_app.cpp
  my_app.h
  start_screen.cpp
  start_screen.h
)
target_link_libraries(tellumo_app_root PUBLIC
  tellumo_app_core tellumo_app_l10n tellumo_app_settings tellumo_app_small_controls
  tellumo_app_auth_pages QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_root PCH)
