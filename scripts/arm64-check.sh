#!/usr/bin/env bash
# arm64-check.sh -- the same bytes on another processor: quarvel-headless
# cross-built for ARM64 (Debian's g++-aarch64-linux-gnu) and run under
# qemu-user on the reference scenes. Skips, saying why, where the cross
# compiler, qemu or the reference scenes are not to be had.
set -euo pipefail
cd "$(dirname "$0")/.."

scenes=../shared/acceptance
sysroot=/usr/aarch64-linux-gnu
skip() {
  echo "arm64 check skipped: $*"
  exit 0
}
[[ -f $scenes/run.sh ]] || skip "no reference scenes in $scenes"
[[ $(uname -m) != aarch64 ]] || skip "this machine is ARM64 itself; the native suite covers it"
command -v aarch64-linux-gnu-g++ >/dev/null || skip "no ARM64 cross compiler (package g++-aarch64-linux-gnu)"
command -v qemu-aarch64 >/dev/null || skip "no qemu-aarch64 (package qemu-user)"
[[ -d $sysroot/lib ]] || skip "no ARM64 C library in $sysroot"

cmake --preset arm64 >/dev/null
cmake --build --preset arm64

# run.sh starts the program it is given: a wrapper that starts it in qemu.
program=$PWD/build/arm64/src/quarvel-headless
wrapper=build/arm64/quarvel-headless-qemu
printf '#!/bin/sh\nexec qemu-aarch64 -L %s %s "$@"\n' "$sysroot" "$program" >"$wrapper"
chmod +x "$wrapper"
bash "$scenes/run.sh" "$wrapper"
