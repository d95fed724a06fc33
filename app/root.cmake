# Library of the root area: the root view, its themes and start screen, the router of "/main"
# and the placeholder pages of the routes that later screens fill.

# The sign-in and registration pages the routes lead to; their screens extend this list.
add_library(tellumo_app_auth_pages STATIC
  auth/pages/auto_login_modal_content.cpp
  auth/pages/auto_login_modal_content.h
  auth/pages/auto_login_page.cpp
  auth/pages/auto_login_page.h
  auth/pages/google_sign_in_service.cpp
  auth/pages/google_sign_in_service.h
  auth/pages/login_page.cpp
  auth/pages/login_page.h
  auth/pages/login_two_factor_sheet.cpp
  auth/pages/login_two_factor_sheet.h
  auth/pages/password_reset_sheets.cpp
  auth/pages/password_reset_sheets.h
  auth/pages/sign_in_layout.cpp
  auth/pages/sign_in_layout.h
  auth/pages/sign_in_session.cpp
  auth/pages/sign_in_session.h
  auth/pages/register/availability_check.cpp
  auth/pages/register/availability_check.h
  auth/pages/register/register_controls.cpp
  auth/pages/register/register_controls.h
  auth/pages/register/register_countries.cpp
  auth/pages/register/register_countries.h
  auth/pages/register/register_format.cpp
  auth/pages/register/register_format.h
  auth/pages/register/register_pager.cpp
  auth/pages/register/register_pager.h
  auth/pages/register/register_picker_sheets.cpp
  auth/pages/register/register_picker_sheets.h
  auth/pages/register/register_widgets.cpp
  auth/pages/register/register_widgets.h
  auth/pages/register_page.cpp
  auth/pages/register_page.h
  auth/pages/register_page_code.cpp
  auth/pages/register_page_pickers.cpp
  onboarding_page.cpp
  onboarding_page.h
  onboarding_step_view.cpp
  splash_screen.cpp
  splash_screen.h
)
target_link_libraries(tellumo_app_auth_pages PUBLIC
  tellumo_app_core tellumo_app_l10n tellumo_app_settings tellumo_app_small_controls
  tellumo_app_services tellumo_app_kit tellumo_app_sheets)
tellumo_target(tellumo_app_auth_pages PCH)

add_library(tellumo_app_root STATIC
  app_router.cpp
  app_router.h
  app_themes.cpp
  app_themes.h
  desktop_scroll_behavior.cpp
  desktop_scroll_behavior.h
  my_app.cpp
  my_app.h
  start_screen.cpp
  start_screen.h
)
target_link_libraries(tellumo_app_root PUBLIC
  tellumo_app_core tellumo_app_l10n tellumo_app_settings tellumo_app_small_controls
  tellumo_app_auth_pages tellumo_app_business_shell tellumo_app_driver_registration
  tellumo_app_movexa_main QCoro6::Core
  Qt6::Widgets)
tellumo_target(tellumo_app_root PCH)
