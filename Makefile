# A thin façade over the CMake presets: each target installs the packages it
# is missing (its groups of scripts/install-deps.sh), configures, builds and
# then runs. The release preset builds everything; the targets that need less
# say so (the next plain `cmake --preset release` builds everything again).
.PHONY: run test bench bench-render bench-window bench-heightmaps bench-web deps fuzz web install uninstall package

PROGRAMS = -DQUARVEL_TESTS=OFF -DQUARVEL_BENCH=OFF
# Compile on every core (the presets' own figure suits a small machine).
JOBS ?= $(shell nproc)
NO_TESTS = -DQUARVEL_TESTS=OFF

# What the whole suite needs: every group but the fuzzer's.
deps:
	@scripts/install-deps.sh program tools package test bench web browser

# The desktop program (and quarvel-headless) alone.
run:
	@scripts/install-deps.sh program
	cmake --preset release -DQUARVEL_TOOLS=OFF $(PROGRAMS)
	cmake --build --preset release --parallel $(JOBS)
	build/release/src/quarvel

# The whole suite twice: the optimised build (with the browser build in
# headless chromium), then the same tests under the address and
# undefined-behaviour sanitizers (README: "Tests, sanitizers, fuzzing"); then
# scenes rendered in threads at once under ThreadSanitizer; then
# the reference scenes on quarvel-headless cross-built for ARM64, under qemu-user.
test: deps
	cmake --preset release
	cmake --build --preset release --parallel $(JOBS)
	scripts/build-web.sh
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize --parallel $(JOBS)
	ctest --preset sanitize
	cmake --preset tsan
	cmake --build --preset tsan --parallel $(JOBS)
	ctest --preset tsan
	scripts/arm64-check.sh

# The browser page: build/web/ (index.html, index.js, index.wasm), served
# by any static server, e.g. python3 -m http.server -d build/web.
web:
	@scripts/install-deps.sh web
	scripts/build-web.sh

bench:
	@scripts/install-deps.sh program tools bench
	cmake --preset release $(NO_TESTS)
	cmake --build --preset release --parallel $(JOBS)
	build/release/bench/quarvel-bench

# quarvel-render as a whole process: start-up, a picture, a gallery
# (bench/render_process.py, with hyperfine's wall times).
bench-render:
	@scripts/install-deps.sh program tools bench
	cmake --preset release $(NO_TESTS)
	cmake --build --preset release --parallel $(JOBS)
	bench/render_process.py build/release/tools/quarvel-render

# Live flight in a 1280 x 960 window on Xvfb: frames shown a second with the
# frames drawn beside and drawn first, and the present alone.
bench-window:
	@scripts/install-deps.sh program tools bench
	cmake --preset release $(NO_TESTS)
	cmake --build --preset release --parallel $(JOBS) --target quarvel-bench-render-window
	QUARVEL_NO_CONFIG=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x960x24" \
	  build/release/bench/quarvel-bench-render-window --benchmark_filter='Flight|Present'

# Detailed height maps in each format: peak memory and time of the whole
# process (bench/heightmap_memory.py, with /usr/bin/time).
bench-heightmaps:
	@scripts/install-deps.sh program tools bench
	cmake --preset release $(NO_TESTS)
	cmake --build --preset release --parallel $(JOBS)
	bench/heightmap_memory.py build/release/tools/quarvel-render

# The browser build against the native program (bench/web/bench_browser.mjs).
bench-web:
	@scripts/install-deps.sh program tools bench web browser
	cmake --preset release $(NO_TESTS)
	cmake --build --preset release --parallel $(JOBS)
	scripts/build-web.sh
	node bench/web/bench_browser.mjs $(CURDIR)/build/web $(CURDIR)/build/release/src/quarvel-headless

# Coverage-guided fuzzing with libFuzzer, FUZZ_SECONDS (60) per target, all
# targets or those named in FUZZ_TARGETS; not part of `make test`. Findings
# land in build/fuzz/artifacts/ (README: "Fuzzing").
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps.sh program tools test fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(JOBS)
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Install the release build under PREFIX (DESTDIR is put in front of every
# path, for staging); the files are listed in build/install-manifest.txt,
# which `make uninstall` (with the same DESTDIR) removes again, with the
# folders the install made (build/install-folders.txt). The tests
# install too, into folders of their own, and overwrite CMake's own manifest,
# hence the copy.
PREFIX ?= /usr/local
install:
	@scripts/install-deps.sh program tools
	cmake --preset release $(PROGRAMS)
	cmake --build --preset release --parallel $(JOBS)
	DESTDIR="$(DESTDIR)" scripts/install.sh build/release "$(PREFIX)" build/install-manifest.txt \
	  build/install-folders.txt

uninstall:
	DESTDIR="$(DESTDIR)" scripts/uninstall.sh build/install-manifest.txt build/install-folders.txt
	rm -f build/install-manifest.txt build/install-folders.txt

# The Debian packages, build/release/quarvel_<version>_<arch>.deb and
# libquarvel1_..., libquarvel-dev_... beside it.
package:
	@scripts/install-deps.sh program tools package
	cmake --preset release $(PROGRAMS)
	cmake --build --preset release --parallel $(JOBS)
	cd build/release && cpack
