# The navigation screen itself: the page that owns and draws the run, its start, both restores,
# the multi-order set-up, arrivals and waiting, the delivery hand-over, the status sync and the
# end of a run, Go! and the extras wired in. Members of the screen's state join its library.
target_sources(tellumo_app_movexa_navigation PRIVATE
  modules/movexa/navigation_modal/navigation_delivery_sheet.cpp
  modules/movexa/navigation_modal/navigation_modal.cpp
  modules/movexa/navigation_modal/navigation_modal.h
  modules/movexa/navigation_modal/navigation_screen_arrival.cpp
  modules/movexa/navigation_modal/navigation_screen_go.cpp
  modules/movexa/navigation_modal/navigation_screen_multi_order.cpp
  modules/movexa/navigation_modal/navigation_screen_restore.cpp
  modules/movexa/navigation_modal/navigation_screen_rules.cpp
  modules/movexa/navigation_modal/navigation_screen_rules.h
  modules/movexa/navigation_modal/navigation_screen_start.cpp
  modules/movexa/navigation_modal/navigation_screen_status.cpp
  modules/movexa/navigation_modal/navigation_screen_view.cpp
  modules/movexa/navigation_modal/navigation_screen_view.h
  modules/movexa/navigation_modal/navigation_screen_widgets.cpp
  modules/movexa/navigation_modal/navigation_screen_widgets.h
)
target_link_libraries(tellumo_app_movexa_navigation PUBLIC tellumo_app_navigation_extras)
