#!/usr/bin/env bash
# build-web.sh -- the browser build: build/web/ with index.html, index.js and
# index.wasm, made by Debian's Emscripten.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emcc runs its JavaScript optimiser with node, which must find
# Debian's own node modules (acorn) rather than anything from npm.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release -DQUARVEL_WERROR=ON \
  -DQUARVEL_WEB_OUTPUT="$PWD/build/web"
cmake --build build/web-build --target quarvel-web -j 4
ls -l build/web
