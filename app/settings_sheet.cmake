# The app-settings sheet both account pages open, its option sheets and the language list.
add_library(tellumo_app_settings_sheet STATIC
  shared/widgets/app_settings_sheet/app_settings_rows.cpp
  shared/widgets/app_settings_sheet/app_settings_rows.h
  shared/widgets/app_settings_sheet/app_settings_sheet.cpp
  shared/widgets/app_settings_sheet/app_settings_sheet.h
  shared/widgets/app_settings_sheet/settings_option_sheets.cpp
  shared/widgets/app_settings_sheet/settings_option_sheets.h
)
# The kit's plain text and panel views draw its rows.
target_link_libraries(tellumo_app_settings_sheet PUBLIC
  tellumo_app_kit tellumo_app_sheets tellumo_app_settings tellumo_app_l10n
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_settings_sheet PCH)
