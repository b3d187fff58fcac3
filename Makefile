# The two commands a newcomer needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
BUILD := build
ASAN := build/asan

WEB := build-web

.PHONY: all setup configure build run test test-fast bench fuzz clean format web

all: build

setup:
	@bash tools/setup_deps.sh

configure: setup
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/hillvane $(ARGS)

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_TESTS_ONLY=ON

# Plain build first (game, bake tools, benchmarks, tests), then the same tests
# built with AddressSanitizer and UBSan.
test: build $(ASAN)/CMakeCache.txt
	bash tools/run_tests.sh $(BUILD) $(ASAN) $(JOBS)

bench: build
	bash tools/run_benches.sh $(BUILD)

# The loaders' fuzz targets (clang and libFuzzer, in build/fuzz), a bounded run each
# over seeds made from the baked files; a crash fails.
fuzz: build
	bash tools/run_fuzz.sh $(BUILD) $(BUILD)/fuzz $(JOBS)

# The browser build in build-web/ (emscripten): the desktop tree first for its baked
# data and assets, then the wasm libraries (made once), then the game itself.
web: build
	bash tools/setup_web.sh $(WEB)
	bash tools/build_web.sh $(WEB) $(BUILD)

format:
	@find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

# The browser build (make web), served from this machine only.
.PHONY: web-run web-test
WEB ?= build-web
WEB_PORT ?= 8000
web-run: web
	@echo "web-run: Hillvane Drive is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# Builds the browser build and plays it in headless Chromium: the title, the setup
# screen and a short drive, with screenshots in build-web/screenshots/.
web-test: web
	bash tools/setup_web_test.sh
	node tools/web_test/web_test.mjs $(WEB)
