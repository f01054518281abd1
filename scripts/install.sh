#!/usr/bin/env bash
# install.sh -- install a build and note what the install made, for
# uninstall.sh to take away again:
#   [DESTDIR=STAGE] scripts/install.sh BUILD PREFIX MANIFEST FOLDERS
# MANIFEST gets the installed files, as cmake --install lists them; FOLDERS
# the folders that were missing before the install and that it made, deepest
# first. Folders that were there before (say /usr/local/bin) are not listed.
set -euo pipefail

build=${1:?usage: install.sh BUILD PREFIX MANIFEST FOLDERS}
prefix=${2:?usage: install.sh BUILD PREFIX MANIFEST FOLDERS}
manifest=${3:?usage: install.sh BUILD PREFIX MANIFEST FOLDERS}
folders=${4:?usage: install.sh BUILD PREFIX MANIFEST FOLDERS}
destdir=${DESTDIR:-}

# Where the files will go, from an install into a scratch folder first.
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" > /dev/null
missing=()
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  folder=$(dirname -- "$file")
  while [[ $folder != / && $folder != . && ! -d $destdir$folder ]]; do
    missing+=("$folder")
    folder=$(dirname -- "$folder")
  done
done < "$build/install_manifest.txt"

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
cp -- "$build/install_manifest.txt" "$manifest"
# A folder sorts after the folders it holds once reversed.
if ((${#missing[@]} > 0)); then
  printf '%s\n' "${missing[@]}" | sort -u -r > "$folders"
else
  : > "$folders"
fi
