# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
# `make windows` cross-builds the Windows engine with mingw-w64 into build-windows.
# `make profile-build` builds build-pgo/kestrin from a profile of pgo/train.txt (ARCH=native or
# ARCH=x86-64-v2 for -march, PGO_CXX=g++ or clang++); `make profile-test` tests that build.
# `make wasm` builds build-wasm/kestrin.js and kestrin.wasm with Debian's emscripten; `make web`
# builds it and serves the page (web/) on localhost.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
WASM_BUILD ?= build-wasm
PGO_GEN ?= build-pgo-gen
PGO_BUILD ?= build-pgo
ARCH ?=
# clang's profile build measured faster than g++'s (README, Speed); g++ when clang is missing.
PGO_CXX ?= $(if $(shell command -v clang++ && command -v llvm-profdata),clang++,g++)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench windows wasm web profile-build profile-test clean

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

# Debian's emcc runs its optimizer under Node with Debian's acorn module.
wasm:
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} emcmake cmake -S . -B $(WASM_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} cmake --build $(WASM_BUILD) -j $(JOBS) --target kestrin

# The page on http://localhost:8080/ (PORT=...), its npm packages as package-lock.json pins them.
PORT ?= 8080
web: wasm
	cd web && npm ci --no-audit --no-fund
	node web/serve.js $(PORT)

# Both directories start afresh: stale counts would add to the new ones, and CMake does not
# know that the objects depend on the profile.
PGO_CONFIGURE = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(PGO_CXX) -DKESTRIN_ARCH=$(ARCH) \
  -DKESTRIN_PROFILE_DIR=$(CURDIR)/$(PGO_GEN)/profile
profile-build:
	rm -rf $(PGO_GEN) $(PGO_BUILD)
	cmake -S . -B $(PGO_GEN) $(PGO_CONFIGURE) -DKESTRIN_PROFILE=generate -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
	cmake --build $(PGO_GEN) -j $(JOBS) --target kestrin
	pgo/train.sh $(PGO_GEN)/kestrin $(PGO_GEN)/profile
	cmake -S . -B $(PGO_BUILD) $(PGO_CONFIGURE) -DKESTRIN_PROFILE=use -DKESTRIN_REQUIRE_TESTS=ON
	cmake --build $(PGO_BUILD) -j $(JOBS)

# The suite without the wall-clock and the long tests, and the bench signature.
profile-test: profile-build
	cd $(PGO_BUILD) && ctest --output-on-failure -j $(JOBS) -LE "timed|slow"
	@expected=$$(cat bench/signature); \
	nodes=$$($(PGO_BUILD)/kestrin bench | tail -n 1 | cut -d ' ' -f 1); \
	echo "bench: $$nodes nodes, signature $$expected"; test "$$nodes" = "$$expected"

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WASM_BUILD) $(PGO_GEN) $(PGO_BUILD)
