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
  modules/business/pages/messenger_page/messenger_page.cpp
  modules/business/pages/messenger_page/messenger_page.h
  modules/business/pages/orders_page/orders_page.cpp
  modules/business/pages/orders_page/orders_page.h
  modules/business/pages/products_page/products_page.cpp
  modules/business/pages/products_page/products_page.h
)
target_link_libraries(tellumo_app_business_shell PUBLIC
  tellumo_app_business_account tellumo_app_business_home tellumo_app_media tellumo_app_kit tellumo_app_sheets
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_small_controls
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_business_shell PCH)
