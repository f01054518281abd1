#!/usr/bin/env bash
# fuzz.sh [SECONDS [TARGET...]] -- run the libFuzzer programs of build/fuzz
# (made by `cmake --build --preset fuzz`) for SECONDS each (60), all targets
# unless some are named (picture_load menu_keys scene_render sdl_keys
# png_export filename_row headless_options render_options render_convert
# sdl_events display_options api_calls). Each starts from its saved corpus, fuzz/corpus/NAME, and keeps
# what it finds in build/fuzz/work/NAME; inputs that fail go to
# build/fuzz/artifacts/NAME/. With FUZZ_MERGE=1 the new inputs that add
# coverage are merged into the saved corpus afterwards. Prints one line of
# figures per target; exits 1 when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for program in build/fuzz/fuzz/fuzz-*; do targets+=("${program##*/fuzz-}"); done
fi

# Inputs longer than a target can use only slow the search down.
declare -A maxLength=([menu_keys]=64 [scene_render]=32 [picture_load]=64 [sdl_keys]=512 [png_export]=1024
  [filename_row]=24 [headless_options]=256 [render_options]=256 [render_convert]=256 [sdl_events]=512
  [display_options]=96 [api_calls]=256)

findings=0
summary=()
for name in "${targets[@]}"; do
  program=$root/build/fuzz/fuzz/fuzz-$name
  if [[ ! -x $program ]]; then
    echo "fuzz.sh: no $program (run: cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    exit 2
  fi
  work=$root/build/fuzz/work/$name
  artifacts=$root/build/fuzz/artifacts/$name
  log=$root/build/fuzz/$name.log
  mkdir -p "$work" "$artifacts"
  echo "== $name: ${seconds} s"
  "$program" -max_total_time="$seconds" -max_len="${maxLength[$name]:-4096}" -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$artifacts" -type f | wc -l)
  if ((status != 0 || found > 0)); then
    findings=$((findings + 1))
    tail -40 "$log"
  fi
  if [[ ${FUZZ_MERGE:-0} == 1 ]]; then
    "$program" -merge=1 -max_len="${maxLength[$name]:-4096}" "$root/fuzz/corpus/$name" "$work" >>"$log" 2>&1
  fi
  summary+=("$(printf '%-13s %9s runs  cov %5s  ft %6s  corpus %5s  findings %s  (exit %s)' \
    "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found" "$status")")
done
printf '%s\n' "${summary[@]}"
((findings == 0))
