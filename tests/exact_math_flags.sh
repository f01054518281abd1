#!/usr/bin/env bash
# exact_math_flags.sh CMAKE SOURCE_DIR WORK_DIR CXX -- a packager's flags can
# neither undo the exact double rounding nor fight it in silence: flags that
# would change rounding are refused at configure time, and the project's own
# options come after the packager's on the compile line.
set -u
cmake=$1 source=$2 work=$3 cxx=$4
lean=(-DQUARVEL_DESKTOP=OFF -DQUARVEL_BENCH=OFF -DQUARVEL_TOOLS=OFF -DQUARVEL_TESTS=OFF -DCMAKE_CXX_COMPILER="$cxx")
failed=0
rm -rf "$work"

for flag in -ffast-math -Ofast -ffp-contract=fast -funsafe-math-optimizations; do
  if out=$("$cmake" -S "$source" -B "$work/refused" "${lean[@]}" "-DCMAKE_CXX_FLAGS=-g $flag" 2>&1); then
    echo "FAIL: CMAKE_CXX_FLAGS with $flag was accepted"
    failed=1
  elif ! tr -s ' \n' ' ' <<<"$out" | grep -q -- "holds $flag, which changes how doubles are rounded"; then
    echo "FAIL: CMAKE_CXX_FLAGS with $flag failed without saying why:"
    echo "$out"
    failed=1
  fi
  rm -rf "$work/refused"
done

# Flags that are not refused are overridden: ours come last.
"$cmake" -S "$source" -B "$work/accepted" "${lean[@]}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_FLAGS=-fno-signed-zeros >/dev/null || { echo "FAIL: configure"; exit 1; }
line=$(grep -o '"command": "[^"]*fractal_map.cpp[^"]*"' "$work/accepted/compile_commands.json" | head -n 1)
for pair in "-fno-signed-zeros -fsigned-zeros" "-fno-signed-zeros -ffp-contract=off"; do
  read -r theirs ours <<<"$pair"
  before=${line%%" $ours "*}
  if [[ $before == "$line" || $before != *" $theirs "* ]]; then
    echo "FAIL: $ours does not come after the packager's $theirs in: $line"
    failed=1
  fi
done
rm -rf "$work"
((failed == 0)) && echo "exact math flags: refused and overridden as they should be"
exit $failed
