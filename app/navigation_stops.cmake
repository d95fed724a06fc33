# The stop workflow of the navigation screen: the session record and its clearing, the start-up
# helpers, the security code, the pickup sheet, the two scans with their timers, the hand-over
# and the painters. Members of the screen's state, so they join its library.
target_sources(tellumo_app_movexa_navigation PRIVATE
  modules/movexa/navigation_modal/navigation_clearing.cpp
  modules/movexa/navigation_modal/navigation_handover.cpp
  modules/movexa/navigation_modal/navigation_painters.cpp
  modules/movexa/navigation_modal/navigation_painters.h
  modules/movexa/navigation_modal/navigation_security_code.cpp
  modules/movexa/navigation_modal/navigation_scans.cpp
  modules/movexa/navigation_modal/navigation_session_save.cpp
  modules/movexa/navigation_modal/navigation_startup.cpp
  modules/movexa/navigation_modal/navigation_stop_rules.cpp
  modules/movexa/navigation_modal/navigation_stop_rules.h
  modules/movexa/navigation_modal/pickup_sheet.cpp
  modules/movexa/navigation_modal/pickup_sheet.h
  modules/movexa/navigation_modal/pickup_sheet_cards.cpp
)
target_link_libraries(tellumo_app_movexa_navigation PUBLIC
  tellumo_app_sheets tellumo_app_movexa_home)
