target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/account_security.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/account_security_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/auth_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/legal_pages_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/auth_routes.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/reply_helpers.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/reply_helpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/google_sign_in_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/password_reset_endpoints.cpp)
