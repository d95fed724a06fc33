# Library of the driver's Home tab: statistics, earnings, vehicle loading, fuel and emissions.
add_library(tellumo_app_movexa_home STATIC
  modules/movexa/pages/movexa_home_page/dashboard_rules.cpp
  modules/movexa/pages/movexa_home_page/dashboard_rules.h
  modules/movexa/pages/movexa_home_page/fuel_emissions_rules.cpp
  modules/movexa/pages/movexa_home_page/fuel_emissions_rules.h
  modules/movexa/pages/movexa_home_page/fuel_emissions_section.cpp
  modules/movexa/pages/movexa_home_page/home_dashboard_views.cpp
  modules/movexa/pages/movexa_home_page/home_data_rules.cpp
  modules/movexa/pages/movexa_home_page/home_data_rules.h
  modules/movexa/pages/movexa_home_page/home_entrance.cpp
  modules/movexa/pages/movexa_home_page/home_entrance.h
  modules/movexa/pages/movexa_home_page/home_list_sheet.cpp
  modules/movexa/pages/movexa_home_page/home_list_sheet.h
  modules/movexa/pages/movexa_home_page/home_loaders.cpp
  modules/movexa/pages/movexa_home_page/home_sheets.cpp
  modules/movexa/pages/movexa_home_page/home_sheets.h
  modules/movexa/pages/movexa_home_page/movexa_home_page.cpp
  modules/movexa/pages/movexa_home_page/movexa_home_page.h
  modules/movexa/pages/movexa_home_page/vehicle_loading_rules.cpp
  modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h
  modules/movexa/pages/movexa_home_page/vehicle_loading_views.cpp
)
target_link_libraries(tellumo_app_movexa_home PUBLIC
  tellumo_app_core tellumo_app_settings tellumo_app_l10n tellumo_app_catalog tellumo_app_services
  tellumo_app_small_controls tellumo_app_kit tellumo_app_sheets tellumo_app_kit_periphery
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_movexa_home PCH)
