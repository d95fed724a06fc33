# Library of the business shell: the seller's frame (sidebar, desktop tabs, split view, sheet
# panel) with its models under the widgets, the page factory and the pages later screens fill.
add_library(tellumo_app_business_shell STATIC
  modules/business/pages/main_navigation/business_page_factory.cpp
  modules/business/pages/main_navigation/business_page_factory.h
  modules/business/pages/main_navigation/business_shell_navigation.h
  modules/business/pages/main_navigation/desktop_page_area.cpp
  modules/business/pages/main_navigation/desktop_page_area.h
  modules/business/pages/main_navigation/desktop_tab_actions.cpp
  modules/business/pages/main_navigation/desktop_tab_actions.h
  modules/business/pages/main_navigation/desktop_tab_bar.cpp
  modules/business/pages/main_navigation/desktop_tab_bar.h
  modules/business/pages/main_navigation/desktop_tabs_model.cpp
  modules/business/pages/main_navigation/desktop_tabs_model.h
  modules/business/pages/main_navigation/main_navigation_page.cpp
  modules/business/pages/main_navigation/main_navigation_page.h
  modules/business/pages/main_navigation/main_navigation_user_data.cpp
  modules/business/pages/main_navigation/shell_assets.cpp
  modules/business/pages/main_navigation/shell_assets.h
  modules/business/pages/main_navigation/shell_profile.cpp
  modules/business/pages/main_navigation/shell_profile.h
  modules/business/pages/main_navigation/sidebar_widgets.cpp
  modules/business/pages/main_navigation/sidebar_widgets.h
  modules/business/pages/messenger_page/chat_view_page.cpp
  modules/business/pages/messenger_page/chat_view_page.h
  modules/business/pages/messenger_page/messenger_actions.cpp
  modules/business/pages/messenger_page/messenger_avatars.cpp
  modules/business/pages/messenger_page/messenger_avatars.h
  modules/business/pages/messenger_page/messenger_chat.cpp
  modules/business/pages/messenger_page/messenger_page.cpp
  modules/business/pages/messenger_page/messenger_page.h
  modules/business/pages/messenger_page/messenger_rules.cpp
  modules/business/pages/messenger_page/messenger_rules.h
  modules/business/pages/messenger_page/messenger_widgets.cpp
  modules/business/pages/messenger_page/messenger_widgets.h
  modules/business/pages/messenger_page/partner_profiles.cpp
  modules/business/pages/messenger_page/partner_profiles.h
  modules/business/pages/orders_page/business_live_location_modal.cpp
  modules/business/pages/orders_page/business_live_location_modal.h
  modules/business/pages/orders_page/contact_rules.cpp
  modules/business/pages/orders_page/contact_rules.h
  modules/business/pages/orders_page/contact_section.cpp
  modules/business/pages/orders_page/driver_live.cpp
  modules/business/pages/orders_page/driver_payment_sheet.cpp
  modules/business/pages/orders_page/driver_payment_sheet.h
  modules/business/pages/orders_page/driver_live_rules.cpp
  modules/business/pages/orders_page/driver_live_rules.h
  modules/business/pages/orders_page/driver_section.cpp
  modules/business/pages/orders_page/order_details_rules.cpp
  modules/business/pages/orders_page/order_details_rules.h
  modules/business/pages/orders_page/order_details_sheet.cpp
  modules/business/pages/orders_page/order_details_sheet.h
  modules/business/pages/orders_page/order_pickup_code.cpp
  modules/business/pages/orders_page/order_pickup_code.h
  modules/business/pages/orders_page/orders_actions.cpp
  modules/business/pages/orders_page/orders_card_list.cpp
  modules/business/pages/orders_page/orders_card_list.h
  modules/business/pages/orders_page/orders_card_row.cpp
  modules/business/pages/orders_page/orders_list_view.cpp
  modules/business/pages/orders_page/orders_page.cpp
  modules/business/pages/orders_page/orders_page.h
  modules/business/pages/orders_page/orders_rules.cpp
  modules/business/pages/orders_page/orders_rules.h
  modules/business/pages/orders_page/orders_widgets.h
  modules/business/pages/orders_page/payment_rules.cpp
  modules/business/pages/orders_page/payment_rules.h
  modules/business/pages/orders_page/revenue_chart_rules.cpp
  modules/business/pages/orders_page/revenue_chart_rules.h
  modules/business/pages/orders_page/revenue_chart_sheet.cpp
  modules/business/pages/orders_page/revenue_chart_sheet.h
  modules/business/pages/orders_page/seller_info_rules.cpp
  modules/business/pages/orders_page/seller_info_rules.h
  modules/business/pages/orders_page/seller_info_section.cpp
  modules/business/pages/products_page/multi_step_product_modal.cpp
  modules/business/pages/products_page/multi_step_product_modal.h
  modules/business/pages/products_page/product_editor_images.cpp
  modules/business/pages/products_page/product_editor_nutrition.cpp
  modules/business/pages/products_page/product_editor_pricing.cpp
  modules/business/pages/products_page/product_editor_review.cpp
  modules/business/pages/products_page/product_editor_rules.cpp
  modules/business/pages/products_page/product_editor_rules.h
  modules/business/pages/products_page/product_editor_save.cpp
  modules/business/pages/products_page/product_editor_shipping.cpp
  modules/business/pages/products_page/product_editor_variants.cpp
  modules/business/pages/products_page/product_image_drag.cpp
  modules/business/pages/products_page/product_image_drag.h
  modules/business/pages/products_page/product_list_rules.cpp
  modules/business/pages/products_page/product_list_rules.h
  modules/business/pages/products_page/product_ui.cpp
  modules/business/pages/products_page/product_ui.h
  modules/business/pages/products_page/products_gate.cpp
  modules/business/pages/products_page/products_page.cpp
  modules/business/pages/products_page/products_page.h
  modules/business/pages/products_page/products_page_widgets.cpp
)
target_link_libraries(tellumo_app_business_shell PUBLIC
  tellumo_app_business_account tellumo_app_business_home tellumo_app_chat_record
  tellumo_app_nubo_ai tellumo_app_media tellumo_app_kit tellumo_app_kit_periphery tellumo_app_sheets
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_small_controls
  tellumo_app_map tellumo_app_wheel_picker
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_business_shell PCH)
