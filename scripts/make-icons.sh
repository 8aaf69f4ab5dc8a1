#!/usr/bin/env bash
# Regenerates the icon pictures shipped in data/icons: one folder per theme, each icon a
# small ".ico" with a 16x16 and a 32x32 picture drawn with ImageMagick's convert.
# Usage: scripts/make-icons.sh [output folder]   (default: data/icons beside this script)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../data/icons}"
command -v convert >/dev/null || { echo "make-icons: ImageMagick's convert is needed" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# icon FOLDER NAME DRAW-ARGS...: draws on a transparent 32x32 canvas, then writes both
# sizes with a 16-colour palette and on/off transparency, so each file stays under 2 KB.
icon() {
    local folder="$1" name="$2"
    shift 2
    mkdir -p "$out/$folder"
    convert -size 32x32 xc:none "$@" "$tmp/$name.png"
    convert "$tmp/$name.png" -channel A -threshold 50% +channel -colors 16 -define icon:auto-resize=32,16 "$out/$folder/$name.ico"
}

# misc
icon misc book  -fill '#8b2f2f' -draw 'rectangle 6,4 26,28' -fill '#f4ecd8' -draw 'rectangle 9,6 24,26' \
                -stroke '#8b2f2f' -draw 'line 12,11 21,11' -draw 'line 12,15 21,15' -draw 'line 12,19 19,19'
icon misc star  -fill '#f2c230' -stroke '#a07800' -draw 'polygon 16,2 20,12 30,12 22,19 25,29 16,23 7,29 10,19 2,12 12,12'
icon misc key   -fill '#c9a227' -stroke '#6b5510' -draw 'circle 10,16 10,9' -draw 'rectangle 16,14 30,18' \
                -draw 'rectangle 24,18 27,23' -fill none -draw 'circle 10,16 10,13'
# office
icon office folder   -fill '#e8b84a' -stroke '#8a6410' -draw 'rectangle 3,8 14,12' -draw 'rectangle 3,11 29,27'
icon office document -fill white -stroke '#404040' -draw 'polygon 7,3 20,3 26,9 26,29 7,29' \
                     -draw 'line 11,14 22,14' -draw 'line 11,18 22,18' -draw 'line 11,22 19,22'
icon office printer  -fill '#d0d0d0' -stroke '#404040' -draw 'rectangle 4,12 28,24' -fill white \
                     -draw 'rectangle 9,4 23,12' -draw 'rectangle 9,20 23,29' -fill '#30a030' -draw 'rectangle 23,15 25,17'
# nature
icon nature sun  -fill '#ffd21f' -stroke '#d08a00' -draw 'circle 16,16 16,8' \
                 -draw 'line 16,1 16,5' -draw 'line 16,27 16,31' -draw 'line 1,16 5,16' -draw 'line 27,16 31,16' \
                 -draw 'line 5,5 8,8' -draw 'line 24,24 27,27' -draw 'line 5,27 8,24' -draw 'line 24,8 27,5'
icon nature leaf -fill '#3f9b3f' -stroke '#1f5f1f' -draw 'ellipse 16,14 8,12 0,360' -draw 'line 16,4 16,30'
icon nature tree -fill '#7a4a20' -draw 'rectangle 14,20 18,30' -fill '#2e8b3e' -stroke '#1c5a26' \
                 -draw 'polygon 16,2 28,20 4,20'

echo "make-icons: wrote $(find "$out" -name '*.ico' | wc -l) icons to $out"
