# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
# `make windows` cross-builds the Windows engine with mingw-w64 into build-windows.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench windows clean

all: build

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# The engine alone: needs no GoogleTest.
build:
	$(CONFIGURE) -DKESTRIN_REQUIRE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kestrin

run: build
	./$(BUILD)/kestrin

test:
	$(CONFIGURE) -DKESTRIN_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

windows:
	# The toolchain through the environment: CMake reads it only for a new build directory,
	# and as a -D it would be reported unused on every later run.
	CMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake cmake -S . -B $(WINDOWS_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
