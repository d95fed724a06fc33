target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/movexa_account_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/movexa_groups_endpoints.cpp)
