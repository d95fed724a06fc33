# Library of the seller's Home dashboard: the page, its period and chart sheets, and its rules
# (periods, counts, the change, how replies apply) as functions under the widgets.
add_library(tellumo_app_business_home STATIC
  modules/business/pages/business_home_page/business_home_page.cpp
  modules/business/pages/business_home_page/business_home_page.h
  modules/business/pages/business_home_page/business_home_widgets.cpp
  modules/business/pages/business_home_page/chart_modal_content.cpp
  modules/business/pages/business_home_page/chart_modal_content.h
  modules/business/pages/business_home_page/dashboard_rules.cpp
  modules/business/pages/business_home_page/dashboard_rules.h
  modules/business/pages/business_home_page/period_selection_sheet.cpp
  modules/business/pages/business_home_page/period_selection_sheet.h
)
target_link_libraries(tellumo_app_business_home PUBLIC
  tellumo_app_media tellumo_app_kit tellumo_app_kit_periphery tellumo_app_sheets
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_small_controls
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_business_home PCH)
