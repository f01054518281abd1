#!/usr/bin/env bash
# memcheck.sh HEADLESS RENDER ACCEPTANCE_DIR -- the reference scenes through
# quarvel-headless and one quarvel-render run of each mode (and of
# --from-raw) under valgrind's memcheck: any read of uninitialised memory,
# invalid access or leak fails. Exits 77 (skipped) where valgrind is missing.
set -uo pipefail
headless=${1:?usage: memcheck.sh HEADLESS RENDER ACCEPTANCE_DIR}
render=${2:?}
acceptance=${3:?}
if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is not installed (scripts/install-deps.sh installs it); skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --track-origins=yes)

# The acceptance runner calls its program by one path: a wrapper puts
# valgrind in front, and its own error status fails the scene.
cat >"$work/headless" <<WRAP
#!/usr/bin/env bash
exec ${memcheck[*]} "$headless" "\$@"
WRAP
chmod +x "$work/headless"
failed=0
bash "$acceptance/run.sh" "$work/headless" || failed=1

cd "$work" || exit 1
for mode in quick polygon full; do
  for light in "" --night; do
    if ! "${memcheck[@]}" "$render" --seed 1994 --grain 1.8 --mode "$mode" $light -o "$mode.raw" \
        --heightmap "$mode.png" 2>"$mode.err"; then
      echo "memcheck: quarvel-render --mode $mode $light failed:"; cat "$mode.err"; failed=1
    else
      echo "ok    quarvel-render --mode $mode $light"
    fi
  done
done
if ! "${memcheck[@]}" "$render" --from-raw full.raw --aspect -o from-raw.png 2>from-raw.err; then
  echo "memcheck: quarvel-render --from-raw failed:"; cat from-raw.err; failed=1
else
  echo "ok    quarvel-render --from-raw"
fi
exit $failed
