# Front door: `make play` builds and starts the game, `make test` builds and
# runs every test (once plain, once with AddressSanitizer + UBSan).
BUILD      ?= build
ASAN_BUILD ?= build-asan
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build play test test-plain test-asan bench fuzz preview-assets clean format

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGULPO_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/gulpo/gulpo

test: test-plain test-asan

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGULPO_SANITIZE=ON -DGULPO_WERROR=$(WERROR) -DGULPO_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Every fuzz target for FUZZ_SECONDS each, in parallel (clang, libFuzzer).
fuzz: deps
	@tools/fuzz.sh

preview-assets: build
	@cmake --build $(BUILD) --target asset-preview -j $(JOBS)
	$(BUILD)/tools/preview/asset-preview --assets assets --out $(BUILD)/preview

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
