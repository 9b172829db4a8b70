# The browser build's libraries: built from Debian's source packages by tools/web/build-deps.sh
# into one prefix (DELVE_WEB_DEPS), under the same target names the desktop build uses, so the
# engine's and the game's CMake files name their dependencies once for both.
if(NOT DELVE_WEB_DEPS OR NOT EXISTS ${DELVE_WEB_DEPS}/include/SDL2/SDL.h)
  message(FATAL_ERROR "DELVE_WEB_DEPS='${DELVE_WEB_DEPS}': no built libraries there "
                      "(tools/web/build-deps.sh prints the folder; `make web` runs it)")
endif()
set(web_inc ${DELVE_WEB_DEPS}/include)
set(web_lib ${DELVE_WEB_DEPS}/lib)

function(delve_web_lib name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
  endif()
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    if(NOT EXISTS ${web_lib}/lib${lib}.a)
      message(FATAL_ERROR "${web_lib}/lib${lib}.a is missing: rerun tools/web/build-deps.sh")
    endif()
    list(APPEND libs ${web_lib}/lib${lib}.a)
  endforeach()
  if(libs OR ARG_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${ARG_OPTIONS}")
  endif()
endfunction()

delve_web_lib(PkgConfig::SDL2 INCLUDES ${web_inc}/SDL2 LIBS SDL2)
delve_web_lib(PkgConfig::SDL2_MIXER INCLUDES ${web_inc}/SDL2 LIBS SDL2_mixer)
delve_web_lib(PkgConfig::BULLET INCLUDES ${web_inc}/bullet
              LIBS BulletDynamics BulletCollision LinearMath)
delve_web_lib(PkgConfig::GLES)  # WebGL 2 through emscripten's own GL library
delve_web_lib(PkgConfig::STB INCLUDES ${web_inc}/stb)
delve_web_lib(PkgConfig::PUGIXML INCLUDES ${web_inc} LIBS pugixml)
delve_web_lib(SQLite::SQLite3 INCLUDES ${web_inc} LIBS sqlite3)
delve_web_lib(nlohmann_json::nlohmann_json INCLUDES ${web_inc})
delve_web_lib(glm::glm INCLUDES ${web_inc})
delve_web_lib(Threads::Threads)  # the page runs one thread
delve_web_lib(ZLIB::ZLIB INCLUDES ${web_inc} LIBS z)
delve_web_lib(sodium INCLUDES ${web_inc} LIBS sodium)
add_library(recast_detour INTERFACE)
target_include_directories(recast_detour SYSTEM INTERFACE ${web_inc}/recastnavigation)
target_link_libraries(recast_detour INTERFACE ${web_lib}/libDetourTileCache.a
                      ${web_lib}/libDetourCrowd.a ${web_lib}/libDetour.a ${web_lib}/libRecast.a)

# stb's implementations, compiled once from the -dev package's headers (the desktop links libstb).
add_library(delve_stb_impl STATIC ${PROJECT_SOURCE_DIR}/web/StbImplementation.c)
target_include_directories(delve_stb_impl SYSTEM PRIVATE ${web_inc}/stb)
set_property(TARGET PkgConfig::STB APPEND PROPERTY INTERFACE_LINK_LIBRARIES delve_stb_impl)

# What this toolchain's C++ library lacks (<coroutine>, floating-point from_chars), in one place.
add_compile_options(-isystem ${PROJECT_SOURCE_DIR}/web/shim -Wno-deprecated-experimental-coroutine
                    -fexceptions)
add_link_options(-fexceptions)
