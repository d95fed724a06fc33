# Localization: the text lookup, the compiled translation table and the locale catalogue.
# The table is generated at build time from one JSON file per language, English first.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TELLUMO_L10N_LANGUAGES en de es fr ru it pt nl pl)
set(_l10n_inputs)
foreach(lang IN LISTS TELLUMO_L10N_LANGUAGES)
  list(APPEND _l10n_inputs ${CMAKE_CURRENT_SOURCE_DIR}/l10n/${lang}.json)
endforeach()
set(_l10n_generator ${CMAKE_CURRENT_SOURCE_DIR}/l10n/generate_table.py)
set(_l10n_getters ${CMAKE_CURRENT_SOURCE_DIR}/l10n/getters.txt)
set(_l10n_out ${CMAKE_CURRENT_BINARY_DIR}/l10n_generated)

add_custom_command(
  OUTPUT ${_l10n_out}/translation_table_data.cpp ${_l10n_out}/app_localizations_getters.inc
  COMMAND Python3::Interpreter ${_l10n_generator} --getters ${_l10n_getters} --out-dir ${_l10n_out}
          ${_l10n_inputs}
  DEPENDS ${_l10n_generator} ${_l10n_getters} ${_l10n_inputs}
  COMMENT "Generating the translation table"
  VERBATIM)

add_library(tellumo_app_l10n STATIC
  shared/l10n/app_locales.cpp
  shared/l10n/app_locales.h
  shared/l10n/locale.cpp
  shared/l10n/locale.h
  shared/l10n/translation_table.cpp
  shared/l10n/translation_table.h
  shared/l10n/translation_table_data.h
  shared/services/app_localizations.cpp
  shared/services/app_localizations.h
  shared/services/app_localizations_delegate.cpp
  shared/services/app_localizations_delegate.h
  shared/services/app_localizations_scope.cpp
  shared/services/app_localizations_scope.h
  ${_l10n_out}/app_localizations_getters.inc
  ${_l10n_out}/translation_table_data.cpp
)
target_include_directories(tellumo_app_l10n PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${_l10n_out})
target_link_libraries(tellumo_app_l10n PUBLIC tellumo_app_core)
tellumo_target(tellumo_app_l10n PCH)
# Plain data: the Qt header would only slow it down.
set_source_files_properties(${_l10n_out}/translation_table_data.cpp PROPERTIES
  SKIP_PRECOMPILE_HEADERS ON)
