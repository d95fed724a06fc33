# Library of the map area: the tile map view and the distance helpers.
add_library(tellumo_app_map STATIC
  shared/utils/geo_distance.cpp
  shared/utils/geo_distance.h
  shared/widgets/map/geo_types.h
  shared/widgets/map/keyed_map_host.cpp
  shared/widgets/map/keyed_map_host.h
  shared/widgets/map/map_camera.cpp
  shared/widgets/map/map_camera.h
  shared/widgets/map/map_controller.cpp
  shared/widgets/map/map_controller.h
  shared/widgets/map/map_layers.h
  shared/widgets/map/marker_stamp.cpp
  shared/widgets/map/marker_stamp.h
  shared/widgets/map/polyline_cache.cpp
  shared/widgets/map/polyline_cache.h
  shared/widgets/map/round_line.cpp
  shared/widgets/map/round_line.h
  shared/widgets/map/tile_disk_cache.cpp
  shared/widgets/map/tile_disk_cache.h
  shared/widgets/map/tile_layer_options.cpp
  shared/widgets/map/tile_layer_options.h
  shared/widgets/map/tile_map_view.cpp
  shared/widgets/map/tile_map_view.h
  shared/widgets/map/tile_map_view_input.cpp
  shared/widgets/map/tile_map_view_paint.cpp
  shared/widgets/map/tile_store.cpp
  shared/widgets/map/tile_store.h
  shared/widgets/map/web_mercator.cpp
  shared/widgets/map/web_mercator.h
)
target_link_libraries(tellumo_app_map PUBLIC tellumo_app_core Qt6::Widgets Qt6::Network)
tellumo_target(tellumo_app_map PCH)
