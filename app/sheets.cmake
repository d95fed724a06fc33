# Library of the sheets area: the one sheet entry point (side sheet or desktop tab), the desktop
# sheet stack with its panel, and the top banners.
add_library(tellumo_app_sheets STATIC
  shared/widgets/desktop_sheet_stack.cpp
  shared/widgets/desktop_sheet_stack.h
  shared/widgets/desktop_sheet_stack_panel.cpp
  shared/widgets/desktop_sheet_stack_panel.h
  shared/widgets/desktop_sheet_stack_tabs.cpp
  shared/widgets/desktop_sheet_stack_tabs.h
  shared/widgets/pushed_page_route.cpp
  shared/widgets/pushed_page_route.h
  shared/widgets/quillon_bottom_sheet.cpp
  shared/widgets/quillon_bottom_sheet.h
  shared/widgets/quillon_bottom_sheet_buttons.cpp
  shared/widgets/quillon_bottom_sheet_buttons.h
  shared/widgets/quillon_bottom_sheet_chrome.cpp
  shared/widgets/quillon_bottom_sheet_chrome.h
  shared/widgets/quillon_bottom_sheet_easing.cpp
  shared/widgets/quillon_bottom_sheet_easing.h
  shared/widgets/quillon_bottom_sheet_geometry.cpp
  shared/widgets/quillon_bottom_sheet_geometry.h
  shared/widgets/quillon_bottom_sheet_maximized.cpp
  shared/widgets/quillon_bottom_sheet_maximized.h
  shared/widgets/quillon_bottom_sheet_result.cpp
  shared/widgets/quillon_bottom_sheet_result.h
  shared/widgets/quillon_bottom_sheet_scope.cpp
  shared/widgets/quillon_bottom_sheet_scope.h
  shared/widgets/quillon_bottom_sheet_side.cpp
  shared/widgets/quillon_bottom_sheet_side.h
  shared/widgets/top_notification.cpp
  shared/widgets/top_notification.h
  shared/widgets/top_notification_widget.cpp
  shared/widgets/top_notification_widget.h
)
target_link_libraries(tellumo_app_sheets PUBLIC
  tellumo_app_kit tellumo_app_small_controls tellumo_app_settings tellumo_app_l10n QCoro6::Core
  Qt6::Widgets)
tellumo_target(tellumo_app_sheets PCH)
