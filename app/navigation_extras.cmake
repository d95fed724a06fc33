# Library of the navigation screen's extras: last-mile suggestions and their card, the quick
# bid sheet, the external map apps and the start of guidance. Components the screen's state
# drives through small inputs and callbacks.
add_library(tellumo_app_navigation_extras STATIC
  modules/movexa/navigation_modal/guidance_start.cpp
  modules/movexa/navigation_modal/guidance_start.h
  modules/movexa/navigation_modal/last_mile_card.cpp
  modules/movexa/navigation_modal/last_mile_card.h
  modules/movexa/navigation_modal/last_mile_check.cpp
  modules/movexa/navigation_modal/last_mile_check.h
  modules/movexa/navigation_modal/last_mile_rules.cpp
  modules/movexa/navigation_modal/last_mile_rules.h
  modules/movexa/navigation_modal/map_app_links.cpp
  modules/movexa/navigation_modal/map_app_links.h
  modules/movexa/navigation_modal/map_app_sheet.cpp
  modules/movexa/navigation_modal/map_app_sheet.h
  modules/movexa/navigation_modal/quick_bid_rules.cpp
  modules/movexa/navigation_modal/quick_bid_rules.h
  modules/movexa/navigation_modal/quick_bid_sheet.cpp
  modules/movexa/navigation_modal/quick_bid_sheet.h
  modules/movexa/navigation_modal/quick_bid_submit.cpp
  modules/movexa/navigation_modal/quick_bid_submit.h
)
target_link_libraries(tellumo_app_navigation_extras PUBLIC
  tellumo_app_movexa_home tellumo_app_map tellumo_app_services tellumo_app_settings
  tellumo_app_l10n tellumo_app_kit tellumo_app_sheets tellumo_app_small_controls
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_navigation_extras PCH)
