#!/usr/bin/env bash
# memcheck.sh HEADLESS RENDER [ACCEPTANCE_DIR] -- under valgrind's memcheck
# (the one found on PATH): a quarvel-render run of each mode with a height
# map in each format, --from-raw, a flight to each kind of film, and the
# reference scenes through quarvel-headless where ACCEPTANCE_DIR holds them
# (said so when it does not). Any read of uninitialised memory, invalid
# access or leak fails. Exits 77 (skipped) where valgrind is missing.
set -uo pipefail
headless=${1:?usage: memcheck.sh HEADLESS RENDER [ACCEPTANCE_DIR]}
render=${2:?}
acceptance=${3:-}
if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is not installed (scripts/install-deps.sh installs it); skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --track-origins=yes)
failed=0

# The acceptance runner calls its program by one path: a wrapper puts
# valgrind in front, and its own error status fails the scene.
if [[ -n $acceptance && -f $acceptance/run.sh ]]; then
  cat >"$work/headless" <<WRAP
#!/usr/bin/env bash
exec ${memcheck[*]} "$headless" "\$@"
WRAP
  chmod +x "$work/headless"
  bash "$acceptance/run.sh" "$work/headless" || failed=1
else
  echo "memcheck: no reference scenes in '${acceptance:-(none given)}'; their runs through quarvel-headless are skipped"
fi

cd "$work" || exit 1
# NAME, then quarvel-render's arguments.
run() {
  local name=$1
  shift
  if ! "${memcheck[@]}" "$render" -q "$@" 2>"$name.err"; then
    echo "memcheck: quarvel-render $* failed:"; cat "$name.err"; failed=1
  else
    echo "ok    quarvel-render $*"
  fi
}

# Each mode by day and night, each with a height map in another format.
maps=("quick.png" "quick-night.r16" "polygon.tif" "polygon-night.exr"
      "full.png --heightmap-format png8" "full-night.png --heightmap-size 1025 --normalize --metadata")
i=0
for mode in quick polygon full; do
  for light in "" --night; do
    # shellcheck disable=SC2086 # the map's options are words
    run "$mode$light" --seed 1994 --grain 1.8 --mode "$mode" $light -o "$mode$light.raw" --heightmap ${maps[i]}
    i=$((i + 1))
  done
done
run from-raw --from-raw full.raw --aspect -o from-raw.png

# A short flight to each kind of film, its workers forked under valgrind.
mkdir frames
for film in film.gif film.mp4 film.webm frames/f%02d.png "film-aspect.mp4 --aspect"; do
  # shellcheck disable=SC2086
  run "flight-$(basename "${film%% *}")" --seed 3 --grain 1.7 --mode quick --fly-to 256,22 --frames 2 -j 1 -o $film
done
exit $failed
