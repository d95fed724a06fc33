# Warnings, sanitizers and the precompiled Qt header, applied per target.

set(TELLUMO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

if(TELLUMO_SANITIZE)
  # vptr checks misfire across the dlopen'd application module.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

set(TELLUMO_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/tellumo_pch.h)

# tellumo_target(target [PCH]): warnings for every target; the precompiled Qt
# header only where a target has enough sources to pay for building it.
function(tellumo_target target)
  cmake_parse_arguments(T "PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TELLUMO_WARNINGS})
  if(T_PCH)
    target_precompile_headers(${target} PRIVATE ${TELLUMO_PCH_HEADER})
  endif()
endfunction()

# One Qt Test suite: tellumo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...])
function(tellumo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  tellumo_target(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TELLUMO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TELLUMO_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
