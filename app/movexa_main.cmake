# Library of the driver frame: sidebar, page area, the shared notifiers, the AI order
# suggestions, the Account tab, and the tab pages that later screens fill.
add_library(tellumo_app_movexa_main STATIC
  modules/movexa/pages/movexa_account_page/account_groups.cpp
  modules/movexa/pages/movexa_account_page/account_loads.cpp
  modules/movexa/pages/movexa_account_page/account_record.cpp
  modules/movexa/pages/movexa_account_page/account_record.h
  modules/movexa/pages/movexa_account_page/account_rules.cpp
  modules/movexa/pages/movexa_account_page/account_rules.h
  modules/movexa/pages/movexa_account_page/account_sections.cpp
  modules/movexa/pages/movexa_account_page/account_settings_sheet.cpp
  modules/movexa/pages/movexa_account_page/account_sheets.cpp
  modules/movexa/pages/movexa_account_page/account_ui.cpp
  modules/movexa/pages/movexa_account_page/account_ui.h
  modules/movexa/pages/movexa_account_page/movexa_account_page.cpp
  modules/movexa/pages/movexa_account_page/movexa_account_page.h
  modules/movexa/pages/movexa_main_page/ai_suggestion_check.cpp
  modules/movexa/pages/movexa_main_page/ai_suggestion_rules.cpp
  modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h
  modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.cpp
  modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.h
  modules/movexa/pages/movexa_main_page/movexa_main_page.cpp
  modules/movexa/pages/movexa_main_page/movexa_main_page.h
  modules/movexa/pages/movexa_main_page/movexa_notifiers.cpp
  modules/movexa/pages/movexa_main_page/movexa_notifiers.h
  modules/movexa/pages/movexa_main_page/movexa_pager.cpp
  modules/movexa/pages/movexa_main_page/movexa_pager.h
  modules/movexa/pages/movexa_main_page/movexa_sidebar.cpp
  modules/movexa/pages/movexa_main_page/movexa_sidebar.h
  modules/movexa/pages/movexa_main_page/profile_rules.cpp
  modules/movexa/pages/movexa_main_page/profile_rules.h
  modules/movexa/pages/movexa_main_page/sidebar_avatar.cpp
  modules/movexa/pages/movexa_main_page/sidebar_avatar.h
  modules/movexa/pages/movexa_main_page/sidebar_model.cpp
  modules/movexa/pages/movexa_main_page/sidebar_model.h
  modules/movexa/pages/movexa_main_page/sidebar_resize_handle.cpp
  modules/movexa/pages/movexa_main_page/sidebar_resize_handle.h
  modules/movexa/pages/movexa_maps_page/auction_pill_painter.cpp
  modules/movexa/pages/movexa_maps_page/auction_pill_painter.h
  modules/movexa/pages/movexa_maps_page/maps_page_loads.cpp
  modules/movexa/pages/movexa_maps_page/movexa_maps_page.cpp
  modules/movexa/pages/movexa_maps_page/movexa_maps_page.h
  modules/movexa/pages/movexa_messages_page/movexa_messages_page.cpp
  modules/movexa/pages/movexa_messages_page/movexa_messages_page.h
  modules/movexa/pages/movexa_orders_page/movexa_orders_page.cpp
  modules/movexa/pages/movexa_orders_page/movexa_orders_page.h
  shared/utils/value_notifier.h
)
target_link_libraries(tellumo_app_movexa_main PUBLIC
  tellumo_app_movexa_home tellumo_app_movexa_maps tellumo_app_media tellumo_app_map
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_kit tellumo_app_sheets
  tellumo_app_small_controls QCoro6::Core QCoro6::Network Qt6::Widgets Qt6::Network)
tellumo_target(tellumo_app_movexa_main PCH)
