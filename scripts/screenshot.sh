#!/usr/bin/env bash
# Takes a picture of the editor's main window as it starts, on a virtual X screen, and
# writes it to docs/screenshot.png. Builds nothing: run it after a build.
#
#   scripts/screenshot.sh [build-folder] [output.png]
#
# Needs xvfb-run (xvfb), import (imagemagick) and xwininfo (x11-utils).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs/screenshot.png}"
exe="$build/bin/frondel"

if [[ ! -x "$exe" ]]; then
    echo "screenshot: $exe not found; build the editor first" >&2
    exit 1
fi
for tool in xvfb-run import xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing" >&2
        exit 1
    fi
done

# The program reads its settings and icons from its own folder, as ./run leaves them.
[[ -e "$build/bin/FRONDEL.ini" ]] || cp "$root/data/FRONDEL.ini" "$build/bin/"
[[ -e "$build/bin/icons" ]] || cp -r "$root/data/icons" "$build/bin/"

mkdir -p "$(dirname "$out")"
tmp="$(mktemp --suffix=.png)"
trap 'rm -f "$tmp"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
    set -euo pipefail
    exe="$1"; tmp="$2"
    "$exe" >/dev/null 2>&1 &
    pid=$!
    # Wait for the main window (its caption starts with FRONDEL), at most 20 seconds.
    win=""
    for _ in $(seq 1 80); do
        win="$(xwininfo -root -tree 2>/dev/null | awk "/\"FRONDEL/ {print \$1; exit}")"
        [[ -n "$win" ]] && break
        sleep 0.25
    done
    sleep 1
    if [[ -n "$win" ]]; then
        import -window "$win" "$tmp"
    else
        import -window root "$tmp"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$exe" "$tmp"

cp "$tmp" "$out"
chmod 644 "$out"
echo "screenshot: wrote $out"
