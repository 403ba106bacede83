# Front door: `make play` builds and starts the game, `make test` builds and
# runs every test (once plain, once with AddressSanitizer + UBSan).
BUILD      ?= build
ASAN_BUILD ?= build-asan
SOAK_BUILD ?= build-soak
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8080
SOAK_FRAMES ?= 216000
SOAK_SEED  ?= 7
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=

.PHONY: all deps configure build play install package test test-plain test-asan bench fuzz soak preview-assets clean format web web-serve test-web bench-web

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGULPO_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/gulpo/gulpo

# The game, and the libraries as CMake packages, under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The game's Debian package: $(BUILD)/gulpo_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

test: test-plain test-asan

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGULPO_SANITIZE=ON -DGULPO_WERROR=$(WERROR) -DGULPO_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The game for web browsers: one static folder, $(WEB_BUILD)/site/. The
# desktop build makes the asset library; emscripten (Debian's, offline)
# builds the program.
web: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gulpo_assets swginfo
	@GULPO_WEB_CMAKE_ARGS="$(CMAKE_ARGS)" tools/web/build-site.sh $(BUILD) $(WEB_BUILD) $(JOBS)
	@echo "The site is in $(WEB_BUILD)/site/"

web-serve: web
	node tools/web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The browser tests: headless Chromium plays the test site with real
# touches (tests/web/). puppeteer-core comes from the npm registry.
test-web: web
	@cd tests/web && npm ci --no-audit --no-fund --silent
	cd tests/web && GULPO_TEST_SITE=$(abspath $(WEB_BUILD))/test-site \
		GULPO_WEB_SHOTS=$(abspath $(WEB_BUILD))/screenshots node --test --test-concurrency=1 game.test.mjs

# The browser build's figures (docs/web.md).
bench-web: web
	@cd tests/web && npm ci --no-audit --no-fund --silent
	cd tests/web && GULPO_SITE=$(abspath $(WEB_BUILD))/site GULPO_TEST_SITE=$(abspath $(WEB_BUILD))/test-site node measure.mjs

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Every fuzz target for FUZZ_SECONDS each, in parallel (clang, libFuzzer).
fuzz: deps
	@tools/fuzz.sh

# An hour of play (SOAK_FRAMES) by the seeded random player, under
# AddressSanitizer + UBSan with optimisation, so the hour takes minutes.
soak: deps
	@cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGULPO_SANITIZE=ON -DGULPO_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(SOAK_BUILD) -j $(JOBS) --target gulpo-soak
	$(SOAK_BUILD)/tests/gulpo-soak --frames $(SOAK_FRAMES) --random-seed $(SOAK_SEED) --window 640x480 \
		--expect-all-levels --rss-tolerance 0.10 --report $(SOAK_BUILD)/soak-report.txt

preview-assets: build
	@cmake --build $(BUILD) --target asset-preview -j $(JOBS)
	$(BUILD)/tools/preview/asset-preview --assets assets --out $(BUILD)/preview

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SOAK_BUILD) $(WEB_BUILD)
