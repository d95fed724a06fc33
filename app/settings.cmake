# The settings object, the preference store and the small shared helpers
# (JSON reading, the clock, decimal formatting) that the screens build on.
add_library(tellumo_app_settings STATIC
  shared/services/app_settings.cpp
  shared/services/app_settings.h
  shared/services/app_settings_accounts.cpp
  shared/services/app_settings_accounts.h
  shared/services/app_settings_display.cpp
  shared/services/app_settings_keys.cpp
  shared/services/app_settings_keys.h
  shared/services/app_settings_number_format.cpp
  shared/services/app_settings_number_format.h
  shared/services/app_settings_rules.cpp
  shared/services/app_settings_rules.h
  shared/services/app_settings_username.cpp
  shared/services/cache_file.cpp
  shared/services/cache_file.h
  shared/services/preference_store.cpp
  shared/services/preference_store.h
  shared/utils/bank_checks.cpp
  shared/utils/bank_checks.h
  shared/utils/clock.cpp
  shared/utils/clock.h
  shared/utils/task_deadline.h
  shared/utils/decimal_format.cpp
  shared/utils/decimal_format.h
  shared/utils/document_kind.cpp
  shared/utils/document_kind.h
  shared/utils/iso_date_time.cpp
  shared/utils/iso_date_time.h
  shared/utils/json_read.cpp
  shared/utils/task_time_limit.h
  shared/utils/json_read.h
)
target_include_directories(tellumo_app_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# l10n for the locale catalogue behind the language settings.
target_link_libraries(tellumo_app_settings PUBLIC tellumo_app_core tellumo_app_l10n)
tellumo_target(tellumo_app_settings PCH)
