# All libraries come from Debian's packages (see `make deps`).
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2 egl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

# Recast/Detour ship no pkg-config file.
add_library(recast_detour INTERFACE)
target_include_directories(recast_detour SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(recast_detour INTERFACE DetourTileCache DetourCrowd Detour Recast)

if(DELVE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(DELVE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
