#!/usr/bin/env bash
# Builds the browser build's C and C++ libraries with emscripten from Debian's own source packages
# (its ports would download, and cannot here). Each library is built once into a cache outside the
# clone, keyed by the source package's version, the compiler and the flags, so later builds and CI
# only relink. Prints the merged prefix (include/, lib/) as its last line.
#
#   tools/web/build-deps.sh            build what is missing, print the prefix
#   DELVE_WEB_CACHE=DIR                the cache (default ${XDG_CACHE_HOME:-~/.cache}/delve-web)
#   JOBS=N                             compile jobs (default 4)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CACHE=${DELVE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/delve-web}
JOBS=${JOBS:-4}
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# The same compiles in several clones and CI runs hit ccache.
if command -v ccache >/dev/null; then export EM_COMPILER_WRAPPER=ccache; fi

# Flags every library is built with; part of every cache key.
DEP_CFLAGS="-O2 -fno-stack-protector"
# The whole output is read (no `head`): under pipefail, emcc killed by a closed pipe would end the
# script here without a word.
EMCC_VERSION=$(emcc --version 2>/dev/null | sed -n '1s/.*) \([0-9.]*\).*/\1/p' || true)
[ -n "$EMCC_VERSION" ] || { echo "build-deps: emcc not found (install Debian's emscripten)" >&2; exit 1; }

SRC_DIR=$CACHE/src
mkdir -p "$SRC_DIR" "$CACHE/pkg"
log() { echo "build-deps: $*" >&2; }

# apt-get source needs a deb-src line for the archive the binary packages come from.
ensure_deb_src() {
  if apt-get source --print-uris zlib >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/delve-deb-src.sources
  log "no deb-src entry for the package archive: adding $list (same URIs and suites as the deb entries)"
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$list" ] && continue
    # Only Debian's own archive: other entries (vendor repositories) have no sources to give.
    grep -q 'debian' "$f" || continue
    awk 'BEGIN{RS=""; ORS="\n\n"} /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | grep debian | sed 's/^deb /deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && $SUDO cp "$tmp.list" /etc/apt/sources.list.d/delve-deb-src.list
  fi
  [ -s "$tmp" ] && $SUDO cp "$tmp" "$list"
  rm -f "$tmp" "$tmp.list"
  $SUDO apt-get update -qq
}

# The version apt would fetch for a source package (the candidate of the newest binary it builds).
src_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}

# fetch NAME [VERSION] -> prints the unpacked source folder.
fetch() {
  local name=$1 version=${2:-$(src_version "$1")}
  local dir=$SRC_DIR/$name-${version#*:}
  if [ ! -f "$dir/.unpacked" ]; then
    local tmp=$dir.tmp
    rm -rf "$dir" "$tmp"
    mkdir -p "$tmp"
    (cd "$tmp" && apt-get source -qq --download-only "$name=$version" >&2) || return 1
    local orig
    orig=$(ls "$tmp"/*.orig.tar.* | sed -n 1p)
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
    rm -rf "$tmp"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# The archive here serves recastnavigation's .dsc but not its tarballs: fall back to the same
# upstream commit kept beside the project, checked against its recorded checksum.
RECAST_FALLBACK=${DELVE_RECAST_TARBALL:-/work/shared/web-deps/recastnavigation_1.5.1+git20210215.e75adf8.orig.tar.gz}
RECAST_SHA256=af88bff260d588237010750c2ac71bd007b712f515eb1e9592ce65338d830a9b
fetch_recast() {
  local version
  version=$(src_version recastnavigation)
  local dir=$SRC_DIR/recastnavigation-${version#*:}
  if [ -f "$dir/.unpacked" ]; then echo "$dir"; return; fi
  if fetch recastnavigation "$version" 2>/dev/null; then return; fi
  log "apt-get source recastnavigation=$version failed (the archive lacks its tarball):" \
    "using the same upstream commit from $RECAST_FALLBACK"
  echo "$RECAST_SHA256  $RECAST_FALLBACK" | sha256sum -c --quiet - >&2 ||
    { log "$RECAST_FALLBACK: checksum mismatch"; exit 1; }
  rm -rf "$dir"; mkdir -p "$dir"
  tar -xf "$RECAST_FALLBACK" -C "$dir" --strip-components=1
  touch "$dir/.unpacked"
  echo "$dir"
}

# build NAME VERSION FUNCTION: runs FUNCTION SRC PREFIX once per key; prints the prefix.
build() {
  local name=$1 version=$2 fn=$3
  # No epoch in paths: a colon upsets make and the linker's search paths.
  # The key: the compiler, the flags and the recipe itself (editing a recipe rebuilds only that).
  local key
  key=$(printf '%s|%s|%s' "$EMCC_VERSION" "$DEP_CFLAGS" "$(declare -f "$fn" cmake_lib)" |
    sha256sum | cut -c1-10)
  local prefix=$CACHE/pkg/$name-${version#*:}-$key work=$CACHE/work/$name
  if [ -f "$prefix/.done" ]; then echo "$prefix"; return; fi
  local src
  if [ "$name" = recastnavigation ]; then src=$(fetch_recast); else src=$(fetch "$name" "$version"); fi
  log "building $name $version (key $key)"
  local start=$SECONDS
  rm -rf "$prefix" "$work"
  mkdir -p "$prefix" "$work"
  (cd "$work" && "$fn" "$src" "$prefix") >"$prefix.log" 2>&1 ||
    { log "$name failed; see $prefix.log"; tail -30 "$prefix.log" >&2; exit 1; }
  touch "$prefix/.done"
  log "built $name in $((SECONDS - start)) s"
  echo "$prefix"
}

cmake_lib() {
  local src=$1 prefix=$2; shift 2
  emcmake cmake -G Ninja -S "$src" -B . -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$DEP_CFLAGS" -DCMAKE_CXX_FLAGS="$DEP_CFLAGS" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build . -j "$JOBS"
  cmake --install .
}

build_zlib() {
  # Its CMake build needs win32/zlib1.rc, which the dfsg tarball drops.
  cp -r "$1"/. .
  CFLAGS="$DEP_CFLAGS" emconfigure ./configure --static --prefix="$2"
  emmake make -j "$JOBS" libz.a
  emmake make install-libLTLIBRARIES install-data 2>/dev/null || {
    mkdir -p "$2/lib" "$2/include"; cp libz.a "$2/lib/"; cp zlib.h zconf.h "$2/include/"; }
}

build_sdl2() {
  cmake_lib "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_PTHREADS=OFF
}

build_sdl2_mixer() {
  local sdl=$SDL2_PREFIX
  # WAV and the bundled stb_vorbis only: the game's sounds are synthesised or WAV.
  cmake_lib "$1" "$2" -DCMAKE_PREFIX_PATH="$sdl" -DCMAKE_FIND_ROOT_PATH="$sdl" -DSDL2_DIR="$sdl/lib/cmake/SDL2" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
}

build_bullet() {
  cmake_lib "$1" "$2" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
    -DBULLET2_MULTITHREADING=OFF -DUSE_GLUT=OFF
}

build_recast() {
  cmake_lib "$1" "$2" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_pugixml() { cmake_lib "$1" "$2" -DPUGIXML_BUILD_TESTS=OFF; }

build_sqlite() {
  # The amalgamation is generated with the host's tclsh and compiler, then compiled for wasm.
  "$1/configure" --disable-tcl --disable-readline >/dev/null
  make sqlite3.c sqlite3.h
  # Exclusive locking: the write-ahead log keeps its index in memory instead of a shared mapping
  # of a -shm file, which the browser's file system cannot give; one tab holds the data anyway.
  emcc $DEP_CFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_DEFAULT_LOCKING_MODE=1 \
    -DSQLITE_OMIT_DEPRECATED -c sqlite3.c -o sqlite3.o
  emar rcs libsqlite3.a sqlite3.o
  mkdir -p "$2/lib" "$2/include"
  cp libsqlite3.a "$2/lib/"
  cp sqlite3.h "$1/src/sqlite3ext.h" "$2/include/" 2>/dev/null || cp sqlite3.h "$2/include/"
}

build_sodium() {
  cp -r "$1"/. .
  autoreconf -fi
  CFLAGS="$DEP_CFLAGS" emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$2" \
    --disable-shared --enable-static --without-pthreads --disable-asm --disable-ssp \
    --disable-dependency-tracking
  emmake make -j "$JOBS"
  emmake make install
}

command -v apt-get >/dev/null || { log "needs apt-get (Debian)"; exit 1; }
ensure_deb_src

# bookworm-security's zlib source answers 404 here; bookworm's own release downloads.
ZLIB_VERSION=${DELVE_ZLIB_VERSION:-1:1.2.13.dfsg-1}
declare -a PREFIXES
PREFIXES+=("$(build zlib "$ZLIB_VERSION" build_zlib)")
SDL2_PREFIX=$(build libsdl2 "$(src_version libsdl2)" build_sdl2)
PREFIXES+=("$SDL2_PREFIX")
PREFIXES+=("$(build libsdl2-mixer "$(src_version libsdl2-mixer)" build_sdl2_mixer)")
PREFIXES+=("$(build bullet "$(src_version bullet)" build_bullet)")
PREFIXES+=("$(build recastnavigation "$(src_version recastnavigation)" build_recast)")
PREFIXES+=("$(build sqlite3 "$(src_version sqlite3)" build_sqlite)")
PREFIXES+=("$(build pugixml "$(src_version pugixml)" build_pugixml)")
PREFIXES+=("$(build libsodium "$(src_version libsodium)" build_sodium)")

# One prefix of links to every library's, named after the set of keys: the build points at it.
MERGED_KEY=$(printf '%s\n' "${PREFIXES[@]}" | sha256sum | cut -c1-10)
MERGED=$CACHE/root-$MERGED_KEY
if [ ! -f "$MERGED/.done" ]; then
  rm -rf "$MERGED"; mkdir -p "$MERGED/include" "$MERGED/lib"
  for p in "${PREFIXES[@]}"; do
    cp -rs "$p/include/." "$MERGED/include/"
    cp -rs "$p/lib/." "$MERGED/lib/"
  done
  # Header-only libraries come straight from the host's -dev packages.
  for h in nlohmann glm stb; do ln -sfn "/usr/include/$h" "$MERGED/include/$h"; done
  touch "$MERGED/.done"
fi
echo "$MERGED"
