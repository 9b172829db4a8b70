add_library(delve_warnings INTERFACE)
target_compile_options(delve_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                       -Wno-missing-field-initializers)
# The same rule under both compilers: a local that hides another local (clang has no -Wshadow=local).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(delve_warnings INTERFACE -Wshadow=local)
else()
  target_compile_options(delve_warnings INTERFACE -Wshadow-uncaptured-local)
endif()
if(DELVE_WERROR)
  target_compile_options(delve_warnings INTERFACE -Werror)
endif()
target_compile_definitions(delve_warnings INTERFACE GLM_FORCE_CTOR_INIT GLM_ENABLE_EXPERIMENTAL
                           GLM_FORCE_XYZW_ONLY)

# A CMakeLists.txt that names a missing file is an error: skipping the target would silently drop
# a library or a whole test program.
function(delve_sources_present out)
  foreach(src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} names a missing source file: ${src}")
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# delve_library(NAME SOURCES... [DEPS ...]): one static library per folder.
function(delve_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  delve_sources_present(ok ${ARG_SOURCES})
  if(NOT ok OR NOT ARG_SOURCES)
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE delve_warnings)
  if(name MATCHES "^engine_")
    set_property(GLOBAL APPEND PROPERTY DELVE_ENGINE_LIBS ${name})
  elseif(name MATCHES "^game_")
    set_property(GLOBAL APPEND PROPERTY DELVE_GAME_LIBS ${name})
  endif()
endfunction()

# Extra compile options for the test programs' own code, after the build type's. CI compiles it at
# -O0: optimizing the bodies of the tests is a large part of a build from scratch, while their time
# goes into the libraries they drive, which keep the build type's flags.
set(DELVE_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test programs' sources")

# delve_test(NAME [GL] SOURCES... DEPS ...): a GoogleTest program registered with CTest. GL marks
# tests that open an OpenGL context (see tests/support/NoLeakCheck.cpp).
function(delve_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS" ${ARGN})
  delve_sources_present(ok ${ARG_SOURCES})
  if(NOT ok OR NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} delve_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main delve_warnings)
  target_compile_options(${name} PRIVATE ${DELVE_TEST_COMPILE_OPTIONS})
  if(ARG_GL)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/NoLeakCheck.cpp)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "DELVE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
