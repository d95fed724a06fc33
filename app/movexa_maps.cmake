# Library of the driver's Map tab rules: the merge and filters of orders and auctions, the
# auction time texts and positions, the wagon match of vehicles, the route preview's rules and
# the client of the public route and address-search services.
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
  modules/movexa/pages/movexa_maps_page/route_preview_rules.cpp
  modules/movexa/pages/movexa_maps_page/route_preview_rules.h
  modules/movexa/services/routing_client.cpp
  modules/movexa/services/routing_client.h
)
target_link_libraries(tellumo_app_movexa_maps PUBLIC
  tellumo_app_core tellumo_app_catalog tellumo_app_services tellumo_app_map Qt6::Core Qt6::Network
  QCoro6::Core QCoro6::Network)
tellumo_target(tellumo_app_movexa_maps PCH)
