target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/business_account_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/business_groups_endpoints.cpp)
