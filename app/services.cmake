# Backend services: the request helper, the sign-in calls, biometric and
# two-factor services and the driver's location ping.
add_library(tellumo_app_services STATIC
  shared/services/api_client.cpp
  shared/services/api_client.h
  shared/services/api_service.cpp
  shared/services/api_service.h
  shared/services/biometric_service.cpp
  shared/services/biometric_service.h
  shared/services/local_notifications.cpp
  shared/services/local_notifications.h
  shared/services/document_upload.cpp
  shared/services/document_upload.h
  shared/services/driver_location_service.cpp
  shared/services/driver_location_service.h
  shared/services/session_end.cpp
  shared/services/session_end.h
  shared/services/stored_token.cpp
  shared/services/stored_token.h
  shared/services/two_factor_service.cpp
  shared/services/two_factor_service.h
)
target_link_libraries(tellumo_app_services PUBLIC
  tellumo_app_core tellumo_app_settings Qt6::Network QCoro6::Core QCoro6::Network)
tellumo_target(tellumo_app_services PCH)
