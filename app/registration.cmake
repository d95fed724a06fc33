# The wheel date picker of the kit, used by the registration's birth-date sheet.
add_library(tellumo_app_wheel_picker STATIC
  shared/widgets/quillon_wheel_date_picker.cpp
  shared/widgets/quillon_wheel_date_picker.h
)
target_link_libraries(tellumo_app_wheel_picker PUBLIC tellumo_app_kit Qt6::Widgets)
tellumo_target(tellumo_app_wheel_picker PCH)

# What the registration, splash and onboarding pages (listed in root.cmake) draw on.
target_link_libraries(tellumo_app_auth_pages PUBLIC
  tellumo_app_wheel_picker tellumo_app_kit tellumo_app_sheets tellumo_app_services)
