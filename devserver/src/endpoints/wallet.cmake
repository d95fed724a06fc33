target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/wallet_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/wallet_pdf.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/wallet_pdf.h)
