# A thin façade over the CMake presets: each target installs what is missing,
# configures, builds and then runs.
.PHONY: run test bench deps fuzz

deps:
	@scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release
	build/release/src/quarvel

# The whole suite twice: the optimised build, then the same tests under the
# address and undefined-behaviour sanitizers (README: "Tests, sanitizers, fuzzing").
test: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: deps
	cmake --preset release
	cmake --build --preset release
	build/release/bench/quarvel-bench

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
