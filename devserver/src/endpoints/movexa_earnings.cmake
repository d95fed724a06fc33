target_sources(devserver_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/movexa_earnings_endpoints.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/pdf_text_page.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/endpoints/pdf_text_page.h)
