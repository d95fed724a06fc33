target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/driver_messages_endpoints.cpp)
