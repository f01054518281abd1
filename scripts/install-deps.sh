#!/usr/bin/env bash
# install-deps.sh -- install the Debian packages the build needs, when missing,
# and the browser tests' pinned driver from npm.
set -euo pipefail

packages=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev)
# Height maps for engines: OpenEXR and libtiff, and nlohmann-json for the sidecar.
packages+=(libopenexr-dev libtiff-dev nlohmann-json3-dev)
# The memcheck pass of the optimised build's tests.
packages+=(valgrind)
# System-call traces: the real flushes of a save, and a rename made to fail.
packages+=(strace)
# Flythrough films: giflib, FFmpeg's libraries, and ffprobe for their tests.
packages+=(libgif-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg)
# The install, the package and their checks: manual page linters, the
# launcher's and metadata's validators, dpkg-shlibdeps and lintian, bash
# (with bash-completion) and zsh for the completions' tests.
packages+=(groff-base mandoc desktop-file-utils appstream dpkg-dev lintian bash-completion zsh)
# The desktop window's own libraries, and the X screen and tools its tests drive.
packages+=(libx11-dev libasound2-dev xvfb xdotool x11-utils)
# The browser build and its tests in a real browser.
packages+=(emscripten nodejs node-acorn chromium)
# npm fetches the pinned browser driver; some node builds carry their own.
command -v npm >/dev/null || packages+=(npm)
packages+=("$@")
# The ARM64 check of `make test` (scripts/arm64-check.sh): a cross compiler
# and qemu-user. Wanted, not needed: where they cannot be had the check is
# skipped, so a failure to install them fails nothing.
optional=()
if [[ $(uname -m) != aarch64 ]]; then optional=(g++-aarch64-linux-gnu qemu-user); fi

missing_of() {
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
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
web_tests=$(cd "$(dirname "$0")/.." && pwd)/tests/web
if [[ ! -f $web_tests/node_modules/.package-lock.json ||
      $web_tests/package-lock.json -nt $web_tests/node_modules/.package-lock.json ]]; then
  npm ci --prefix "$web_tests" --no-audit --no-fund --ignore-scripts
fi
