# A thin façade over the CMake presets: each target installs what is missing,
# configures, builds and then runs.
.PHONY: run test bench deps

deps:
	@scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release
	build/release/src/platform/sdl/quarvel

test: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

bench: deps
	cmake --preset release
	cmake --build --preset release
	build/release/bench/quarvel-bench
