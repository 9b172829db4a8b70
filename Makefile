# Delve: `make play` to play, `make test` to run every test.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)

DEB_PACKAGES := build-essential cmake ninja-build pkg-config \
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 \
  libbullet-dev librecast-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libstb-dev \
  zlib1g-dev libpugixml-dev libcurl4-openssl-dev libssl-dev fonts-dejavu-core libgtest-dev \
  libgmock-dev libbenchmark-dev

.PHONY: deps build play test bench clean

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

play: build
	$(BUILD_DIR)/app/delve $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x $$b ] && echo "== $$b" && $$b || exit 1; done

clean:
	rm -rf build
