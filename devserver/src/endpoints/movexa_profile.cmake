target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/movexa_profile_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/upload_images.h)
