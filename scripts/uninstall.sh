#!/usr/bin/env bash
# uninstall.sh -- remove what an install put in place, from its manifest.
#   [DESTDIR=STAGE] scripts/uninstall.sh MANIFEST
# MANIFEST lists the installed files one a line, as CMake writes it (the
# last line without its line end); DESTDIR, as given to the install, goes
# in front of each. Only those files go, and then the folders left empty that hold
# Quarvel alone (its doc folder); shared folders such as share/man/man1 stay.
set -euo pipefail

manifest=${1:?usage: uninstall.sh MANIFEST}
[[ -f $manifest ]] || { echo "uninstall.sh: no manifest '$manifest': nothing was installed from here" >&2; exit 1; }

destdir=${DESTDIR:-}
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  file=$destdir$file
  if [[ -e $file || -L $file ]]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  if [[ $(basename "$(dirname "$file")") == quarvel ]]; then
    rmdir --ignore-fail-on-non-empty -- "$(dirname "$file")" 2>/dev/null || true
  fi
done < "$manifest"
