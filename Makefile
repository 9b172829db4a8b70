# Delve: `make play` to play, `make test` to run every test.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)

DEB_PACKAGES := build-essential cmake ninja-build pkg-config \
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 \
  libbullet-dev librecast-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libstb-dev \
  zlib1g-dev libpugixml-dev libcurl4-openssl-dev libssl-dev clang-format fonts-dejavu-core \
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev lld python3-matplotlib \
  strace heaptrack linux-perf

# The browser build: Debian's emscripten, the tools that build its libraries from Debian's source
# packages, and the headless browser its tests play in.
WEB_DEB_PACKAGES := emscripten dpkg-dev autoconf automake libtool tcl fonts-dejavu-core \
  chromium python3-websocket
WEB_BUILD := build/web-build
WEB_OUT := build/web
PORT ?= 8080
export NODE_PATH := /usr/share/nodejs

.PHONY: deps configure build build-game play test bench balance fuzz format format-check clean \
  deps-web web serve test-web bench-web

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps-web:
	@missing=$$(for p in $(WEB_DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

# build/web/: index.html, delve.js, delve.wasm, delve.data (assets), manifest, service worker.
# The libraries come from a cache outside the clone (tools/web/build-deps.sh); later builds relink.
# UNITY=ON compiles eight files as one (CI builds from scratch that way).
UNITY ?= OFF
web: deps-web
	@prefix=$$(JOBS=$(JOBS) tools/web/build-deps.sh) && \
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DDELVE_WEB_DEPS=$$prefix -DDELVE_BUILD_TESTS=OFF -DDELVE_BUILD_BENCH=OFF \
	  -DCMAKE_UNITY_BUILD=$(UNITY) >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS) --target delve_web
	tools/web/assemble.sh $(WEB_BUILD)/web $(WEB_OUT)

# Serves build/web on 127.0.0.1:PORT (HOST=0.0.0.0 for a phone on the same network).
HOST ?= 127.0.0.1
serve: web
	python3 tools/web/serve.py --host $(HOST) --port $(PORT) $(WEB_OUT)

# Plays the browser build in headless Chromium at phone sizes with touch (tests/web/). Skips, saying
# so, only where emscripten or chromium cannot be installed at all.
test-web:
	@if ! $(MAKE) --no-print-directory deps-web || ! command -v emcc >/dev/null || \
	  ! command -v chromium >/dev/null; then \
	  echo "test-web: SKIPPED: emscripten or chromium cannot be installed on this machine"; exit 0; fi; \
	$(MAKE) --no-print-directory web && /usr/bin/python3 tests/web/run_web_tests.py $(WEB_OUT)

# Figures of the browser build (download, first frame, frame times, memory): printed, not tested.
BENCH_SECONDS ?= 60
BENCH_CPUS ?= 10-13
# More page parameters for the benchmark, e.g. BENCH_PAGE='&instancing=native&pixels=100000'.
BENCH_PAGE ?=
bench-web: web
	/usr/bin/python3 tests/web/bench_web.py $(WEB_OUT) $(BENCH_SECONDS) $(BENCH_CPUS) '$(BENCH_PAGE)'

# Packages are checked and the build configured only when the build folder has no build files yet
# (or the presets changed); after that ninja re-runs CMake itself when a CMakeLists.txt changes, so
# a warm `make play` goes straight to the (no-op) build.
configure: $(BUILD_DIR)/build.ninja

$(BUILD_DIR)/build.ninja: CMakePresets.json
	@$(MAKE) --no-print-directory deps
	cmake --preset $(PRESET) >/dev/null
	@touch $@

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Only the program: no tests or benchmarks before the window opens.
build-game: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target delve

play: build-game
	$(BUILD_DIR)/app/delve $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The balance report: the autopilot plays every level for SEEDS seeds (BALANCE_ARGS adds flags
# such as --profile human or --levels 4-8) into BALANCE_OUT.
SEEDS ?= 10
BALANCE_OUT ?= build/balance
balance: build-game
	$(BUILD_DIR)/app/delve balance --seeds $(SEEDS) --jobs $(JOBS) $(BALANCE_ARGS) $(BALANCE_OUT)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x $$b ] && echo "== $$b" && $$b || exit 1; done

# clang-format (Google style, 100 columns: .clang-format) on the lines changed since FORMAT_BASE
# (default main), so nobody's untouched code is rewritten under them. format-check fails and shows
# the diff when a changed line is not formatted. FORMAT_BASE=--all formats (or checks) every tracked
# file, as CI does on a clean clone.
FORMAT_BASE ?= main

format:
ifeq ($(FORMAT_BASE),--all)
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
else
	@git clang-format --extensions cpp,h $(FORMAT_BASE) -- . || true
endif

format-check:
ifeq ($(FORMAT_BASE),--all)
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror || \
	  { echo "format-check: run 'make format FORMAT_BASE=--all'"; exit 1; }; \
	echo "format-check: every file formatted"
else
	@out=$$(git clang-format --diff --extensions cpp,h $(FORMAT_BASE) -- .); \
	if printf '%s\n' "$$out" | grep -q '^diff '; then printf '%s\n' "$$out"; \
	  echo "format-check: run 'make format'"; exit 1; fi; echo "format-check: formatted"
endif

# Each fuzz target for FUZZ_SECONDS (FUZZ_PARALLEL at a time, each in FUZZ_FORK processes when
# set), seeded from the shipped assets and fuzz/seeds, after replaying every kept seed.
FUZZ_SECONDS ?= 300
FUZZ_PARALLEL ?= 1
FUZZ_FORK ?= 0
fuzz:
	@$(MAKE) --no-print-directory configure PRESET=fuzz
	cmake --build --preset fuzz -j $(JOBS)
	tools/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_FORK)

clean:
	rm -rf build
