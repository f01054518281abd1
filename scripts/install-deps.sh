#!/usr/bin/env bash
# install-deps.sh -- install the Debian packages the build needs, when missing,
# and the browser tests' pinned driver from npm.
set -euo pipefail

packages=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev)
# The browser build and its tests in a real browser.
packages+=(emscripten nodejs node-acorn chromium)
# npm fetches the pinned browser driver; some node builds carry their own.
command -v npm >/dev/null || packages+=(npm)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) != 0 ]]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver, at the versions its lock file pins.
here=$(cd "$(dirname "$0")/.." && pwd)
web_tests=$here/tests/web
if [[ ! -f $web_tests/node_modules/.package-lock.json ||
      $web_tests/package-lock.json -nt $web_tests/node_modules/.package-lock.json ]]; then
  npm ci --prefix "$web_tests" --no-audit --no-fund --ignore-scripts
fi
