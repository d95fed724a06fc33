target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/tile_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/tile_image.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/tiles_endpoints.cpp)
# Generated tiles are PNG files; zlib does their compression.
find_package(ZLIB REQUIRED)
target_link_libraries(devserver_core PRIVATE ZLIB::ZLIB)
