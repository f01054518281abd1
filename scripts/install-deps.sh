#!/usr/bin/env bash
# install-deps.sh -- install the Debian packages of the groups named, when
# missing, so that each make target brings in only what it needs:
#   scripts/install-deps.sh [GROUP...]     (no group: every group)
#
#   program  the compiler, CMake and the libraries of quarvel and
#            quarvel-headless (they bring their run-time libraries): make run
#   tools    the libraries of quarvel-render and its encoder modules
#   package  dpkg-shlibdeps and what CPack runs it with: make package
#   test     the test suite's tools, the ARM64 check's cross compiler and
#            qemu-user (wanted, not needed), and the browser tests' driver
#   bench    Google Benchmark and hyperfine
#   web      Emscripten, for the browser build
#   browser  chromium and the pinned driver that runs the page
#   fuzz     clang-14 and libFuzzer
set -euo pipefail

declare -A groups
groups[program]="cmake make g++ pkg-config libsdl2-dev libx11-dev libasound2-dev"
# PNG pictures through libpng, height maps for engines through OpenEXR and
# libtiff, the sidecar through nlohmann-json, films through giflib and FFmpeg.
groups[tools]="libpng-dev libopenexr-dev libtiff-dev nlohmann-json3-dev libgif-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev"
groups[tools]+=" pybind11-dev python3-dev python3-numpy"  # the Python module, for Debian's python3
# CPack's package: the ELF files found with file, their dependencies with
# dpkg-shlibdeps.
groups[package]="dpkg-dev file"
# GoogleTest; valgrind for the memcheck pass; strace for the real flushes of a
# save and a rename made to fail; ffprobe for the films; the
# manual pages' linters, the launcher's and metadata's validators, lintian,
# bash (with bash-completion) and zsh for the completions; the X screen and
# tools the desktop tests drive; Python for the include graph and the X test;
# node for the browser tests.
groups[test]="libgtest-dev libgmock-dev valgrind strace ffmpeg groff-base mandoc desktop-file-utils appstream
  lintian bash-completion zsh xvfb xdotool x11-utils python3 nodejs"
groups[test]+=" python3-pytest python3-nbclient python3-nbformat python3-ipykernel python3-matplotlib"  # the module's tests, its notebook
groups[bench]="libbenchmark-dev hyperfine time xvfb"  # xvfb: the window benchmark
groups[web]="cmake make emscripten nodejs node-acorn"
groups[browser]="chromium nodejs"
groups[fuzz]="clang-14 libclang-rt-14-dev"
order=(program tools package test bench web browser fuzz)

wanted=("$@")
((${#wanted[@]} > 0)) || wanted=("${order[@]}")
packages=()
optional=()
browser=0
for group in "${wanted[@]}"; do
  if [[ -z ${groups[$group]+set} ]]; then
    echo "install-deps: no group '$group' (groups: ${order[*]})" >&2
    exit 2
  fi
  read -r -d '' -a words <<<"${groups[$group]}" || true
  packages+=("${words[@]}")
  case $group in
    # The ARM64 check of `make test` (scripts/arm64-check.sh): where the cross
    # compiler and qemu-user cannot be had the check is skipped, so a
    # failure to install them fails nothing.
    test)
      if [[ $(uname -m) != aarch64 ]]; then optional+=(g++-aarch64-linux-gnu qemu-user); fi
      browser=1 ;;
    browser) browser=1 ;;
  esac
done
# npm fetches the pinned browser driver; some node builds carry their own.
if ((browser)) && ! command -v npm >/dev/null; then packages+=(npm); fi

missing_of() {
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done | sort -u
}
install_packages() {
  local missing missing_optional
  mapfile -t missing < <(missing_of "${packages[@]}")
  mapfile -t missing_optional < <(missing_of "${optional[@]}")
  ((${#missing[@]} + ${#missing_optional[@]} == 0)) && return 0

  local sudo=()
  if [[ $(id -u) != 0 ]]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  local install=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends)
  if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q && ((${#missing[@]} == 0)); then
    echo "install-deps: could not update the package lists; the ARM64 check will be skipped"
    return 0
  fi
  if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${install[@]}" "${missing[@]}"
  fi
  if ((${#missing_optional[@]} > 0)); then
    echo "Installing (optional): ${missing_optional[*]}"
    "${install[@]}" "${missing_optional[@]}" ||
      echo "install-deps: could not install ${missing_optional[*]}; the ARM64 check will be skipped"
  fi
  return 0
}
install_packages

# The browser tests' driver, at the versions its lock file pins.
if ((browser)); then
  web_tests=$(cd "$(dirname "$0")/.." && pwd)/tests/web
  if [[ ! -f $web_tests/node_modules/.package-lock.json ||
        $web_tests/package-lock.json -nt $web_tests/node_modules/.package-lock.json ]]; then
    npm ci --prefix "$web_tests" --no-audit --no-fund --ignore-scripts
  fi
fi
