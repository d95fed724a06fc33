# Library of the driver's Map tab rules: the merge and filters of orders and auctions, the
# auction time texts and positions, and the wagon match of vehicles.
add_library(tellumo_app_movexa_maps STATIC
  modules/movexa/pages/movexa_maps_page/bid_rules.cpp
  modules/movexa/pages/movexa_maps_page/bid_rules.h
  modules/movexa/pages/movexa_maps_page/capacity_rules.cpp
  modules/movexa/pages/movexa_maps_page/capacity_rules.h
  modules/movexa/pages/movexa_maps_page/geodesic_rules.cpp
  modules/movexa/pages/movexa_maps_page/geodesic_rules.h
  modules/movexa/pages/movexa_maps_page/map_auction_rules.cpp
  modules/movexa/pages/movexa_maps_page/map_cluster_rules.cpp
  modules/movexa/pages/movexa_maps_page/map_cluster_rules.h
  modules/movexa/pages/movexa_maps_page/map_auction_rules.h
  modules/movexa/pages/movexa_maps_page/map_order_rules.cpp
  modules/movexa/pages/movexa_maps_page/map_order_rules.h
  modules/movexa/pages/movexa_maps_page/map_settings_rules.cpp
  modules/movexa/pages/movexa_maps_page/map_settings_rules.h
  modules/movexa/pages/movexa_maps_page/map_sheet_rules.cpp
  modules/movexa/pages/movexa_maps_page/map_sheet_rules.h
  modules/movexa/pages/movexa_maps_page/order_marker_rules.cpp
  modules/movexa/pages/movexa_maps_page/order_marker_rules.h
  modules/movexa/pages/movexa_maps_page/wagon_match_rules.cpp
  modules/movexa/pages/movexa_maps_page/wagon_match_rules.h
)
target_link_libraries(tellumo_app_movexa_maps PUBLIC
  tellumo_app_core tellumo_app_catalog tellumo_app_services tellumo_app_map Qt6::Core)
tellumo_target(tellumo_app_movexa_maps PCH)
