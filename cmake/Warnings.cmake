add_library(delve_warnings INTERFACE)
target_compile_options(delve_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
                       -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(DELVE_WERROR)
  target_compile_options(delve_warnings INTERFACE -Werror)
endif()
target_compile_definitions(delve_warnings INTERFACE GLM_FORCE_CTOR_INIT GLM_ENABLE_EXPERIMENTAL
                           GLM_FORCE_XYZW_ONLY)

# delve_library(NAME SOURCES... [DEPS ...]): one static library per folder.
function(delve_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE delve_warnings)
  if(name MATCHES "^engine_")
    set_property(GLOBAL APPEND PROPERTY DELVE_ENGINE_LIBS ${name})
  elseif(name MATCHES "^game_")
    set_property(GLOBAL APPEND PROPERTY DELVE_GAME_LIBS ${name})
  endif()
endfunction()

# delve_test(NAME SOURCES... DEPS ...): a GoogleTest program registered with CTest.
function(delve_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main delve_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "DELVE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
