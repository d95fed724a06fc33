# Warnings, sanitizers, hardening and the shared precompiled headers, applied per target.

set(TELLUMO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

if(TELLUMO_SANITIZE)
  # vptr checks misfire across the dlopen'd application module.
  # The first error ends the program (the tests also set halt_on_error): code that need not go
  # on after a report is about half the size, and compiles in about half the time. Memory
  # checks call the runtime instead of being inlined at each access: the same checks, far less
  # code to compile, slower only at run time.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=all --param=asan-instrumentation-with-call-threshold=0)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# Hardening for every binary: stack protector, checked libc calls, read-only relocations bound
# at start, position-independent executables.
add_compile_options(-fstack-protector-strong)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
if(TELLUMO_SANITIZE)
  # The CI build is a Debug build at -O1: fortified calls need optimisation, which it has.
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()
add_link_options(-Wl,-z,relro,-z,now)
# lld links the large sanitizer executables several times faster than the default linker, and
# with far less kernel time.
if(TELLUMO_LLD)
  find_program(TELLUMO_LLD_PROGRAM ld.lld)
  if(TELLUMO_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
# Every object is position-independent code, libraries and executables alike, so one precompiled
# header serves both (GCC refuses a header built with other -fpic/-fpie settings); executables
# are still linked as PIE, all but the test executables: they never ship, and as PIE each of them
# carried about a third of its size in sanitizer-metadata relocations, applied at every suite start.
add_compile_options(-fPIC)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<IF:$<BOOL:$<TARGET_PROPERTY:TELLUMO_TEST_EXECUTABLE>>,-no-pie,-pie>>)


# The precompiled headers, each built once and reused by every target of its kind: Qt targets
# (test executables among them) and the Qt-free stand-in. Qt Test stays out of the header: it
# defines the test target's own folder, which differs from target to target. A target that reuses one links its
# anchor library, which brings the compile definitions the header was built with.
function(tellumo_create_pch_targets)
  set(_anchor ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_anchor.cpp)
  add_library(tellumo_pch_qt STATIC ${_anchor})
  target_link_libraries(tellumo_pch_qt PUBLIC Qt6::Widgets nlohmann_json::nlohmann_json)
  # The header includes the coroutine task type: its headers, not its library, which the start
  # module must not load.
  target_include_directories(tellumo_pch_qt PUBLIC
                             $<TARGET_PROPERTY:QCoro6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
  # Named by the include path, not by an absolute path, so the generated header reads the same
  # in every clone and the compiler cache serves the header and all that use it.
  target_include_directories(tellumo_pch_qt PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_precompile_headers(tellumo_pch_qt PRIVATE "<tellumo_pch.h>")

  add_library(tellumo_pch_server STATIC ${_anchor})
  target_link_libraries(tellumo_pch_server PUBLIC nlohmann_json::nlohmann_json PkgConfig::HTTPLIB)
  target_include_directories(tellumo_pch_server PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_precompile_headers(tellumo_pch_server PRIVATE "<tellumo_server_pch.h>")
  foreach(t tellumo_pch_qt tellumo_pch_server)
    set_target_properties(${t} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
  endforeach()
endfunction()

# tellumo_target(target [PCH|TEST|SERVER]): warnings for every target, and the shared precompiled
# header of its kind: PCH for Qt libraries and programs, TEST for test executables (the same
# header), SERVER for the Qt-free stand-in.
function(tellumo_target target)
  cmake_parse_arguments(T "PCH;TEST;SERVER" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TELLUMO_WARNINGS})
  if(T_PCH)
    set(_pch tellumo_pch_qt)
  elseif(T_TEST)
    set(_pch tellumo_pch_qt)
  elseif(T_SERVER)
    set(_pch tellumo_pch_server)
  endif()
  if(_pch)
    target_link_libraries(${target} PRIVATE ${_pch})
    target_precompile_headers(${target} REUSE_FROM ${_pch})
    # Loading the large header costs a unit several seconds (most of it instantiating what the
    # header's inline code uses), more than the moc file's own includes take to parse; and most
    # moc files are empty, their moc output included by the sources.
    get_target_property(_automoc ${target} AUTOMOC)
    if(_automoc)
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# Test suites of one area share one executable, so a test area costs one link, not one per
# suite. The area is the directory the suite is declared in, or TELLUMO_TEST_AREA when a parent
# directory sets it for its subdirectories. Each suite stays a CTest entry of its own: the
# executable runs the suite named by its first argument.
#
# tellumo_add_test(NAME name SOURCES ... LIBS ... [INCLUDES ...] [DEFINES ...] [DEPENDS ...]
#                  [LABELS ...] [ENV ...] [OWN_EXECUTABLE])
# OWN_EXECUTABLE gives the suite an executable of its own (named after it).
function(tellumo_test_area_target out)
  if(DEFINED TELLUMO_TEST_AREA)
    set(${out} tests_${TELLUMO_TEST_AREA} PARENT_SCOPE)
  else()
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" _rel "${_rel}")
    set(${out} tests_${_rel} PARENT_SCOPE)
  endif()
endfunction()

# The command line that runs one suite, for tests registered by hand (e.g. under xvfb-run).
function(tellumo_test_command suite out)
  get_property(_exe GLOBAL PROPERTY TELLUMO_SUITE_TARGET_${suite})
  set(${out} $<TARGET_FILE:${_exe}> ${suite} PARENT_SCOPE)
endfunction()

function(_tellumo_finish_test_target target)
  get_property(_sources GLOBAL PROPERTY TELLUMO_TEST_SOURCES_${target})
  get_property(_libs GLOBAL PROPERTY TELLUMO_TEST_LIBS_${target})
  get_property(_includes GLOBAL PROPERTY TELLUMO_TEST_INCLUDES_${target})
  get_property(_defines GLOBAL PROPERTY TELLUMO_TEST_DEFINES_${target})
  get_property(_depends GLOBAL PROPERTY TELLUMO_TEST_DEPENDS_${target})
  list(REMOVE_DUPLICATES _sources)
  list(REMOVE_DUPLICATES _libs)
  add_executable(${target} ${_sources})
  set_target_properties(${target} PROPERTIES TELLUMO_TEST_EXECUTABLE ON)
  # Where unity builds are on, suites compile in batches: most of a suite's compile time goes to
  # the Qt, JSON and coroutine templates every suite instantiates, which a batch emits once.
  # File-local helpers therefore carry names that differ from suite to suite. Half the libraries'
  # batch: a suite's unit takes about twice the memory of a library's.
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_link_libraries(${target} PRIVATE tellumo_test_main Qt6::Test ${_libs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${_includes})
  if(_defines)
    target_compile_definitions(${target} PRIVATE ${_defines})
  endif()
  if(_depends)
    add_dependencies(${target} ${_depends})
  endif()
  tellumo_target(${target} TEST)
endfunction()

function(tellumo_add_test)
  cmake_parse_arguments(T "OWN_EXECUTABLE" "NAME" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS;LABELS;ENV" ${ARGN})
  if(T_OWN_EXECUTABLE)
    set(_target ${T_NAME})
  else()
    tellumo_test_area_target(_target)
  endif()
  set(_sources)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(_abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _sources ${_abs})
  endforeach()
  get_property(_known GLOBAL PROPERTY TELLUMO_TEST_TARGETS)
  if(NOT _target IN_LIST _known)
    set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_TARGETS ${_target})
    # The executable is made once every suite of the area is known: at the end of the
    # directory that declares the area.
    # A deferred call expands its arguments when it runs: the name goes in as a literal.
    if(DEFINED TELLUMO_TEST_AREA_DIR AND NOT T_OWN_EXECUTABLE)
      cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${TELLUMO_TEST_AREA_DIR}]] CALL _tellumo_finish_test_target [[${_target}]])")
    else()
      cmake_language(EVAL CODE "cmake_language(DEFER CALL _tellumo_finish_test_target [[${_target}]])")
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_SOURCES_${_target} ${_sources})
  set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_LIBS_${_target} ${T_LIBS})
  set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_INCLUDES_${_target} ${CMAKE_CURRENT_SOURCE_DIR} ${T_INCLUDES})
  set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_DEFINES_${_target} ${T_DEFINES})
  set_property(GLOBAL APPEND PROPERTY TELLUMO_TEST_DEPENDS_${_target} ${T_DEPENDS})
  set_property(GLOBAL PROPERTY TELLUMO_SUITE_TARGET_${T_NAME} ${_target})

  add_test(NAME ${T_NAME} COMMAND ${_target} ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TELLUMO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TELLUMO_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# A parent directory whose subdirectories form one test area:
# tellumo_test_area(name) before its add_subdirectory calls.
macro(tellumo_test_area name)
  set(TELLUMO_TEST_AREA ${name})
  set(TELLUMO_TEST_AREA_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endmacro()

# Every target that runs moc runs it through a wrapper that leaves out the include folders (see
# the wrapper for why). Called once at the end of the top-level file, when every target exists.
function(tellumo_moc_own_file_only)
  get_target_property(TELLUMO_REAL_MOC Qt6::moc IMPORTED_LOCATION)
  set(_wrapper ${CMAKE_BINARY_DIR}/moc_own_file_only.sh)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/moc_own_file_only.sh.in ${_wrapper}
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
      get_target_property(_automoc ${_target} AUTOMOC)
      if(_automoc)
        set_target_properties(${_target} PROPERTIES AUTOMOC_EXECUTABLE ${_wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
