# The wagon (vehicle body) type catalogue and its label and class rules.
add_library(tellumo_app_catalog STATIC
  shared/constants/wagon_types.cpp
  shared/constants/wagon_types.h
  utils/wagon_catalog.cpp
  utils/wagon_catalog.h
)
target_include_directories(tellumo_app_catalog PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tellumo_app_catalog PUBLIC tellumo_app_core tellumo_app_l10n)
tellumo_target(tellumo_app_catalog PCH)
