# Library of the driver frame: sidebar, page area, the shared notifiers, the AI order
# suggestions, the Account tab, and the tab pages that later screens fill.
add_library(tellumo_app_movexa_main STATIC
  modules/movexa/pages/movexa_account_page/account_group_chat.cpp
  modules/movexa/pages/movexa_account_page/account_group_create.cpp
  modules/movexa/pages/movexa_account_page/account_group_join.cpp
  modules/movexa/pages/movexa_account_page/account_group_rules.cpp
  modules/movexa/pages/movexa_account_page/account_group_rules.h
  modules/movexa/pages/movexa_account_page/account_group_settings.cpp
  modules/movexa/pages/movexa_account_page/account_group_sheets.h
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
  modules/movexa/pages/movexa_maps_page/cluster_sheet.cpp
  modules/movexa/pages/movexa_maps_page/cluster_sheet.h
  modules/movexa/pages/movexa_maps_page/map_controls.cpp
  modules/movexa/pages/movexa_maps_page/map_controls.h
  modules/movexa/pages/movexa_maps_page/map_filter_sheet.cpp
  modules/movexa/pages/movexa_maps_page/map_filter_sheet.h
  modules/movexa/pages/movexa_maps_page/map_settings_sheet.cpp
  modules/movexa/pages/movexa_maps_page/map_settings_sheet.h
  modules/movexa/pages/movexa_maps_page/map_sheet_chip.cpp
  modules/movexa/pages/movexa_maps_page/map_sheet_chip.h
  modules/movexa/pages/movexa_maps_page/maps_page_loads.cpp
  modules/movexa/pages/movexa_maps_page/maps_page_markers.cpp
  modules/movexa/pages/movexa_maps_page/maps_page_view.cpp
  modules/movexa/pages/movexa_maps_page/movexa_maps_page.cpp
  modules/movexa/pages/movexa_maps_page/movexa_maps_page.h
  modules/movexa/pages/movexa_maps_page/order_marker_view.cpp
  modules/movexa/pages/movexa_maps_page/order_marker_view.h
  modules/movexa/pages/movexa_messages_page/movexa_messages_page.cpp
  modules/movexa/pages/movexa_messages_page/movexa_messages_page.h
  modules/movexa/navigation_modal/navigation_modal.cpp
  modules/movexa/navigation_modal/navigation_modal.h
  modules/movexa/pages/movexa_orders_page/board_pager.cpp
  modules/movexa/pages/movexa_orders_page/board_pager.h
  modules/movexa/pages/movexa_orders_page/movexa_orders_page.cpp
  modules/movexa/pages/movexa_orders_page/movexa_orders_page.h
  modules/movexa/pages/movexa_orders_page/order_board_rules.cpp
  modules/movexa/pages/movexa_orders_page/order_board_rules.h
  modules/movexa/pages/movexa_orders_page/orders_page_cards.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_certificate.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_loads.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_navigation.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_reports.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_sheets.cpp
  modules/movexa/pages/movexa_orders_page/orders_page_timing.h
  shared/utils/value_notifier.h
)
target_link_libraries(tellumo_app_movexa_main PUBLIC
  tellumo_app_movexa_home tellumo_app_movexa_maps tellumo_app_media tellumo_app_map
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_kit tellumo_app_sheets
  tellumo_app_small_controls tellumo_app_kit_periphery tellumo_app_chat_record QCoro6::Core QCoro6::Network Qt6::Widgets Qt6::Network)
tellumo_target(tellumo_app_movexa_main PCH)
