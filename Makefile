# A thin façade over the CMake presets: each target installs what is missing,
# configures, builds and then runs.
.PHONY: run test bench bench-web deps fuzz web

deps:
	@scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release
	build/release/src/quarvel

# The whole suite twice: the optimised build (with the browser build in
# headless chromium), then the same tests under the address and
# undefined-behaviour sanitizers (docs/reliability.md).
test: deps
	cmake --preset release
	cmake --build --preset release
	scripts/build-web.sh
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# The browser page: build/web/ (index.html, index.js, index.wasm), served
# by any static server, e.g. python3 -m http.server -d build/web.
web: deps
	scripts/build-web.sh

bench: deps
	cmake --preset release
	cmake --build --preset release
	build/release/bench/quarvel-bench

# The browser build against the native program (bench/web/bench_browser.mjs).
bench-web: deps
	cmake --preset release
	cmake --build --preset release
	scripts/build-web.sh
	node bench/web/bench_browser.mjs $(CURDIR)/build/web $(CURDIR)/build/release/src/quarvel-headless

# Coverage-guided fuzzing with libFuzzer, FUZZ_SECONDS (60) per target, all
# targets or those named in FUZZ_TARGETS; not part of `make test`. Findings
# land in build/fuzz/artifacts/ (docs/reliability.md).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps.sh clang-14 libclang-rt-14-dev
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)
