# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench clean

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

clean:
	rm -rf $(BUILD)
