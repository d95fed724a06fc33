# Library of the kit area: the theme and the painted controls every screen is built from.
add_library(tellumo_app_kit STATIC
  shared/widgets/page_indicator.cpp
  shared/widgets/page_indicator.h
  shared/widgets/quillon_activity_spinner.cpp
  shared/widgets/quillon_activity_spinner.h
  shared/widgets/quillon_animated_value.cpp
  shared/widgets/quillon_animated_value.h
  shared/widgets/quillon_blur.cpp
  shared/widgets/quillon_blur.h
  shared/widgets/quillon_button.cpp
  shared/widgets/quillon_button.h
  shared/widgets/quillon_card.cpp
  shared/widgets/quillon_card.h
  shared/widgets/quillon_divider.cpp
  shared/widgets/quillon_divider.h
  shared/widgets/quillon_focus_ring.cpp
  shared/widgets/quillon_focus_ring.h
  shared/widgets/quillon_gesture_tracker.cpp
  shared/widgets/quillon_gesture_tracker.h
  shared/widgets/quillon_haptics.cpp
  shared/widgets/quillon_haptics.h
  shared/widgets/quillon_hover_tint.cpp
  shared/widgets/quillon_hover_tint.h
  shared/widgets/quillon_icons.cpp
  shared/widgets/quillon_icons.h
  shared/widgets/quillon_icons_delivery.cpp
  shared/widgets/quillon_icons_delivery.h
  shared/widgets/quillon_list_tile.cpp
  shared/widgets/quillon_list_tile.h
  shared/widgets/quillon_scale_effect.cpp
  shared/widgets/quillon_scale_effect.h
  shared/widgets/quillon_section_header.cpp
  shared/widgets/quillon_section_header.h
  shared/widgets/quillon_switch.cpp
  shared/widgets/quillon_switch.h
  shared/widgets/quillon_tap.cpp
  shared/widgets/quillon_tap.h
  shared/widgets/quillon_text_field.cpp
  shared/widgets/quillon_text_field.h
  shared/widgets/quillon_text_field_factories.cpp
  shared/widgets/quillon_text_line.cpp
  shared/widgets/quillon_text_line.h
  shared/widgets/quillon_theme.cpp
  shared/widgets/quillon_theme.h
)
target_link_libraries(tellumo_app_kit PUBLIC tellumo_app_core tellumo_app_small_controls Qt6::Widgets)
tellumo_target(tellumo_app_kit PCH)
