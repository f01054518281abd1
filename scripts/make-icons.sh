#!/usr/bin/env bash
# make-icons.sh -- remake the program's icon from a landscape it renders.
#
# The icon is the peak of seed 1994 seen from a low eye, cut square from the
# 4:3 picture and scaled to the hicolor sizes; the window's icon is the 64 x 64
# one as a BMP, which SDL reads without an image library; the page's are 192
# and 512 pixels. The results are
# committed; run this (after building) only to change the icon.
#   scripts/make-icons.sh [path/to/quarvel-render]
# Needs ImageMagick's convert.
set -euo pipefail

cd "$(dirname "$0")/.."
render=${1:-build/release/tools/quarvel-render}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$render" --seed 1994 --grain 1.8 --eye-level 30 --eye-y 120 --aspect -o "$work/landscape.png" 2>/dev/null
convert "$work/landscape.png" -crop 800x800+800+100 +repage "$work/square.png"

mkdir -p data/icons/web
for size in 16 22 24 32 48 64 128 256; do
  folder=data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$folder"
  # -strip keeps dates and other chunks out, so the same picture gives the same bytes.
  convert "$work/square.png" -filter Lanczos -resize ${size}x${size} -strip "PNG24:$folder/quarvel.png"
done
convert data/icons/hicolor/64x64/apps/quarvel.png -strip BMP3:src/platform/sdl/window_icon.bmp
# The browser page's icons, for its manifest: the sizes an installable web
# application gives.
for size in 192 512; do
  convert "$work/square.png" -filter Lanczos -resize ${size}x${size} -strip "PNG24:data/icons/web/quarvel-$size.png"
done
