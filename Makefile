# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
# `make windows` cross-builds the Windows engine with mingw-w64 into build-windows.
# `make profile-build` builds build-pgo/kestrin from a profile of pgo/train.txt (ARCH=native or
# ARCH=x86-64-v2 for -march, PGO_CXX=g++ or clang++); `make profile-test` tests that build.
# `make wasm` builds build-wasm/kestrin.js and kestrin.wasm with Debian's emscripten; `make web`
# builds it and serves the page (web/) on localhost.
# `make arm64` and `make armv7` cross-build static ARM Linux engines into build-arm64 and
# build-armv7 with Debian's cross compilers. `make install` puts the engine and its README under
# PREFIX (/usr/local) below DESTDIR; `make uninstall` takes away what it put there.
# The distributed testers' convention: `make EXE=path [CXX=compiler]` leaves the engine at path.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
WASM_BUILD ?= build-wasm
PGO_GEN ?= build-pgo-gen
PGO_BUILD ?= build-pgo
ARM64_BUILD ?= build-arm64
ARMV7_BUILD ?= build-armv7
ARCH ?=
# clang's profile build measured faster than g++'s (README, Speed); g++ when clang is missing.
PGO_CXX ?= $(if $(shell command -v clang++ && command -v llvm-profdata),clang++,g++)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench windows wasm web arm64 armv7 install uninstall profile-build profile-test profile-engine profile-signature clean

all: build

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
# A compiler named on the command line or in the environment, not make's default: CMake starts
# a build directory afresh for another compiler, so it is given only when asked for.
ifneq ($(filter command line environment,$(origin CXX)),)
CONFIGURE += -DCMAKE_CXX_COMPILER=$(CXX)
endif

# The engine alone: needs no GoogleTest.
build:
	$(CONFIGURE) -DKESTRIN_REQUIRE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kestrin
ifneq ($(EXE),)
	cp $(BUILD)/kestrin "$(EXE)"
endif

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

# Static, so that the binary runs on any ARM Linux whatever C library it has (an Android
# GUI's engine folder has none); no Fathom, since Debian ships it for the build machine only.
ARM_CONFIGURE = -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
arm64:
	CMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake cmake -S . -B $(ARM64_BUILD) $(ARM_CONFIGURE)
	cmake --build $(ARM64_BUILD) -j $(JOBS) --target kestrin

armv7:
	CMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/arm-linux-gnueabihf.cmake cmake -S . -B $(ARMV7_BUILD) $(ARM_CONFIGURE)
	cmake --build $(ARMV7_BUILD) -j $(JOBS) --target kestrin

# install records what it put there in the doc folder, the folders it had to make too, and
# uninstall removes exactly that, newest first; a folder stays while anything else is in it.
PREFIX ?= /usr/local
DESTDIR ?=
INSTALLED = $(PREFIX)/share/doc/kestrin/installed.txt
# missing PATH: the folders of PATH not there yet below DESTDIR, outermost first.
MISSING = missing() { [ "$$1" = / ] || [ "$$1" = . ] || [ -d "$(DESTDIR)$$1" ] || \
  { missing "$$(dirname "$$1")"; printf '%s\n' "$$1"; }; }
install: build
	@set -e; $(MISSING); \
	bin=$$(missing "$(PREFIX)/bin"); mkdir -p "$(DESTDIR)$(PREFIX)/bin"; \
	doc=$$(missing "$(PREFIX)/share/doc/kestrin"); mkdir -p "$(DESTDIR)$(PREFIX)/share/doc/kestrin"; \
	install -m 755 $(BUILD)/kestrin "$(DESTDIR)$(PREFIX)/bin/kestrin"; \
	install -m 644 README.md "$(DESTDIR)$(PREFIX)/share/doc/kestrin/README.md"; \
	{ cat "$(DESTDIR)$(INSTALLED)" 2>/dev/null || true; \
	  for dirs in "$$bin" "$$doc"; do [ -z "$$dirs" ] || printf '%s\n' "$$dirs"; done; \
	  printf '%s\n' "$(PREFIX)/bin/kestrin" "$(PREFIX)/share/doc/kestrin/README.md" "$(INSTALLED)"; \
	} | awk '!seen[$$0]++' > "$(DESTDIR)$(INSTALLED).new"; \
	mv "$(DESTDIR)$(INSTALLED).new" "$(DESTDIR)$(INSTALLED)"; \
	echo "installed $(DESTDIR)$(PREFIX)/bin/kestrin and $(DESTDIR)$(PREFIX)/share/doc/kestrin/README.md"

uninstall:
	@set -e; [ -f "$(DESTDIR)$(INSTALLED)" ] || { echo "no $(DESTDIR)$(INSTALLED): nothing installed there"; exit 1; }; \
	tac "$(DESTDIR)$(INSTALLED)" | while IFS= read -r path; do \
	  if [ -d "$(DESTDIR)$$path" ]; then rmdir "$(DESTDIR)$$path" 2>/dev/null || true; else rm -f "$(DESTDIR)$$path"; fi; \
	done; \
	echo "removed Kestrin from $(DESTDIR)$(PREFIX)"

# The page on http://localhost:8080/ (PORT=...), its npm packages as package-lock.json pins them.
PORT ?= 8080
web: wasm
	cd web && npm ci --no-audit --no-fund
	node web/serve.js $(PORT)

# What the profile-guided build makes beside the engine: its tests and benchmarks by default.
PGO_USE ?= -DKESTRIN_REQUIRE_TESTS=ON
PGO_TARGET ?=
PGO_CONFIGURE = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(PGO_CXX) -DKESTRIN_ARCH=$(ARCH) \
  -DKESTRIN_PROFILE_DIR=$(CURDIR)/$(PGO_GEN)/profile
# Both directories start afresh: stale counts would add to the new ones, and CMake does not
# know that the objects depend on the profile.
profile-build:
	rm -rf $(PGO_GEN) $(PGO_BUILD)
	cmake -S . -B $(PGO_GEN) $(PGO_CONFIGURE) -DKESTRIN_PROFILE=generate -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
	cmake --build $(PGO_GEN) -j $(JOBS) --target kestrin
	pgo/train.sh $(PGO_GEN)/kestrin $(PGO_GEN)/profile
	cmake -S . -B $(PGO_BUILD) $(PGO_CONFIGURE) -DKESTRIN_PROFILE=use $(PGO_USE)
	cmake --build $(PGO_BUILD) -j $(JOBS) $(PGO_TARGET)

# The suite without the wall-clock and the long tests, and the bench signature.
profile-test: profile-build
	cd $(PGO_BUILD) && ctest --output-on-failure -j $(JOBS) -LE "timed|slow"
	@$(MAKE) --no-print-directory profile-signature

# The profile-guided engine alone and its bench signature: what CI checks of it, in about half
# of profile-test's time on two cores.
profile-engine:
	@$(MAKE) --no-print-directory profile-build PGO_USE="-DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF" PGO_TARGET="--target kestrin"
	@$(MAKE) --no-print-directory profile-signature

profile-signature:
	@expected=$$(cat bench/signature); \
	nodes=$$($(PGO_BUILD)/kestrin bench | tail -n 1 | cut -d ' ' -f 1); \
	echo "bench: $$nodes nodes, signature $$expected"; test "$$nodes" = "$$expected"

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WASM_BUILD) $(PGO_GEN) $(PGO_BUILD) $(ARM64_BUILD) $(ARMV7_BUILD)
