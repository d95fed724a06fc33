# Library of the small controls area: the navigator, the small shared controls and the spinner.
add_library(tellumo_app_small_controls STATIC
  shared/navigation/navigator.cpp
  shared/navigation/navigator.h
  shared/widgets/drag_handle.cpp
  shared/widgets/drag_handle.h
  shared/widgets/frame_scheduler.cpp
  shared/widgets/frame_scheduler.h
  shared/widgets/keyboard_toolbar.cpp
  shared/widgets/keyboard_toolbar.h
  shared/widgets/navigation_visibility.cpp
  shared/widgets/navigation_visibility.h
  shared/widgets/schedule_after_pointer_update.cpp
  shared/widgets/schedule_after_pointer_update.h
  shared/widgets/tellumo_desktop_layout.cpp
  shared/widgets/tellumo_desktop_layout.h
  shared/widgets/tellumo_loading_indicator.cpp
  shared/widgets/tellumo_loading_indicator.h
  shared/widgets/tellumo_sliver_refresh_control.cpp
  shared/widgets/tellumo_sliver_refresh_control.h
  shared/widgets/window_buttons_corner.cpp
  shared/widgets/window_buttons_corner.h
)
target_link_libraries(tellumo_app_small_controls PUBLIC tellumo_app_core QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_small_controls PCH)
