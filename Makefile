# A thin façade over the CMake presets: each target installs what is missing,
# configures, builds and then runs.
.PHONY: run test bench bench-web deps fuzz web install uninstall package

deps:
	@scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release
	build/release/src/quarvel

# The whole suite twice: the optimised build (with the browser build in
# headless chromium), then the same tests under the address and
# undefined-behaviour sanitizers (README: "Tests, sanitizers, fuzzing"); then
# scenes rendered in threads at once under ThreadSanitizer; then
# the reference scenes on quarvel-headless cross-built for ARM64, under qemu-user.
test: deps
	cmake --preset release
	cmake --build --preset release
	scripts/build-web.sh
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan
	scripts/arm64-check.sh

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
# land in build/fuzz/artifacts/ (README: "Fuzzing").
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps.sh clang-14 libclang-rt-14-dev
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Install the release build under PREFIX (DESTDIR is put in front of every
# path, for staging); the files are listed in build/install-manifest.txt,
# which `make uninstall` (with the same DESTDIR) removes again. The tests
# install too, into folders of their own, and overwrite CMake's own manifest,
# hence the copy.
PREFIX ?= /usr/local
install: deps
	cmake --preset release
	cmake --build --preset release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"
	cp build/release/install_manifest.txt build/install-manifest.txt

uninstall:
	DESTDIR="$(DESTDIR)" scripts/uninstall.sh build/install-manifest.txt
	rm build/install-manifest.txt

# The Debian packages, build/release/quarvel_<version>_<arch>.deb and
# libquarvel1_..., libquarvel-dev_... beside it.
package: deps
	cmake --preset release
	cmake --build --preset release
	cd build/release && cpack
