#!/usr/bin/env bash
# uninstall.sh -- remove what an install put in place, from its manifest.
#   [DESTDIR=STAGE] scripts/uninstall.sh MANIFEST [FOLDERS]
# MANIFEST lists the installed files one a line, as CMake writes it (the
# last line without its line end); DESTDIR, as given to the install, goes
# in front of each. Only those files go, and then the folders left empty that hold
# Quarvel alone (its doc folder). FOLDERS, as install.sh writes it, lists
# the folders the install made, deepest first: each goes once it is empty,
# so a folder that was there before the install (share/man/man1,
# /usr/local/bin) or holds anything else stays.
set -euo pipefail

manifest=${1:?usage: uninstall.sh MANIFEST [FOLDERS]}
folders=${2:-}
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

if [[ -n $folders && -f $folders ]]; then
  while IFS= read -r folder || [[ -n $folder ]]; do
    [[ -n $folder ]] || continue
    rmdir -- "$destdir$folder" 2>/dev/null && echo "removed $destdir$folder/" || true
  done < "$folders"
fi
