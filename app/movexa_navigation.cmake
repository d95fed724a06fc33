# Library of the navigation screen's state and of route guidance: the routes, the position loop,
# the instruction texts and the camera, on the public route service's client.
add_library(tellumo_app_movexa_navigation STATIC
  modules/movexa/navigation_modal/navigation_camera.cpp
  modules/movexa/navigation_modal/navigation_instruction.cpp
  modules/movexa/navigation_modal/navigation_location.cpp
  modules/movexa/navigation_modal/navigation_modal_state.cpp
  modules/movexa/navigation_modal/navigation_modal_state.h
  modules/movexa/navigation_modal/navigation_polylines.cpp
  modules/movexa/navigation_modal/navigation_previews.cpp
  modules/movexa/navigation_modal/navigation_progress.cpp
  modules/movexa/navigation_modal/navigation_route_build.cpp
  modules/movexa/navigation_modal/navigation_route_service.cpp
  modules/movexa/navigation_modal/navigation_types.cpp
  modules/movexa/navigation_modal/navigation_types.h
  modules/movexa/navigation_modal/route_geometry.cpp
  modules/movexa/navigation_modal/route_geometry.h
  modules/movexa/navigation_modal/route_instructions.cpp
  modules/movexa/navigation_modal/route_instructions.h
)
target_link_libraries(tellumo_app_movexa_navigation PUBLIC
  tellumo_app_movexa_maps tellumo_app_map tellumo_app_services tellumo_app_settings
  tellumo_app_l10n tellumo_app_kit tellumo_app_kit_periphery tellumo_app_small_controls
  QCoro6::Core QCoro6::Network Qt6::Widgets Qt6::Network)
tellumo_target(tellumo_app_movexa_navigation PCH)
