#!/usr/bin/env bash
# example_build.sh BUILD_DIR SOURCE_DIR WORK_DIR -- examples/c built as a
# user's program would be: against an install staged under DESTDIR, with
# `pkg-config --cflags --libs quarvel`, then run; and a CMake project that
# finds the library with find_package(quarvel).
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null
pc=$(dirname "$(find "$stage" -name quarvel.pc)")
export PKG_CONFIG_PATH=$pc
# --define-prefix: the paths of the staged .pc, not of its final prefix.
flags=$(pkg-config --define-prefix --cflags --libs quarvel)
cc -std=c99 -Wall -Wextra -Werror "$source/examples/c/render.c" $flags -o "$work/render"
libdir=$(pkg-config --define-prefix --variable=libdir quarvel)
LD_LIBRARY_PATH=$libdir "$work/render" "$work/landscape.png" 42 | tee "$work/out.txt"
grep -q "seed 42" "$work/out.txt"
[[ $(head -c 8 "$work/landscape.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
# The program is linked against the library's SONAME.
readelf -d "$work/render" | grep -q 'NEEDED.*\[libquarvel.so.1\]'

# find_package(quarvel) in a project of its own.
mkdir -p "$work/cmake-user"
cat >"$work/cmake-user/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(user C)
find_package(quarvel 1 REQUIRED)
add_executable(render render.c)
target_link_libraries(render PRIVATE quarvel::quarvel)
CMAKE
cp "$source/examples/c/render.c" "$work/cmake-user/"
cmake -S "$work/cmake-user" -B "$work/cmake-user/build" -DCMAKE_PREFIX_PATH="$stage/usr/local" >/dev/null
cmake --build "$work/cmake-user/build" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake-user/build/render" "$work/second.png" 42 >/dev/null
cmp "$work/landscape.png" "$work/second.png"
echo "example: built with pkg-config and with find_package, same picture"
