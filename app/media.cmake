# Library of the media area: pictures that records carry or point to (the strict Base64 decoder,
# the network image view with its memory cache), shared by the seller and the driver screens.
add_library(tellumo_app_media STATIC
  shared/utils/base64_image.cpp
  shared/utils/base64_image.h
  shared/widgets/network_image_view.cpp
  shared/widgets/network_image_view.h
)
target_link_libraries(tellumo_app_media PUBLIC
  tellumo_app_kit tellumo_app_services tellumo_app_core QCoro6::Core QCoro6::Network Qt6::Widgets
  Qt6::Network)
tellumo_target(tellumo_app_media PCH)
