#!/usr/bin/env bash
# Takes a picture of the editor's main window on a virtual X screen, with a small sample
# tree open, and writes it to docs/screenshot.png. Builds nothing: run it after a build.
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
sample="$(mktemp -d)/library.xml"
trap 'rm -f "$tmp"; rm -rf "$(dirname "$sample")"' EXIT
cat >"$sample" <<'XML'
<?xml version="1.0" standalone="yes"?>
<library>
<shelf name="Poetry" room="2">
<book id="1">
<title>
Canti
</title>
<!-- first edition -->
</book>
<book id="2">
<title>
Odi barbare
</title>
</book>
</shelf>
<shelf name="Science">
<![CDATA[a < b && b < c]]>
</shelf>
</library>
XML

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
    set -euo pipefail
    exe="$1"; tmp="$2"; sample="$3"
    "$exe" "$sample" >/dev/null 2>&1 &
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
        # Press the expand-all button (">>", under the tree view) with a synthetic click
        # through the X test extension, when python3 and libXtst are at hand; without them
        # the picture shows the tree as it opened.
        geo="$(xwininfo -id "$win")"
        wx="$(awk "/Absolute upper-left X/ {print \$4}" <<<"$geo")"
        wy="$(awk "/Absolute upper-left Y/ {print \$4}" <<<"$geo")"
        wh="$(awk "/Height:/ {print \$2}" <<<"$geo")"
        # At 96 dpi, 15 twips a pixel: the client area is 6060 twips high and the button
        # is centred at 5121, 5407 twips once the window has been widened to 7000 twips.
        bx=$(( wx + 5121 / 15 ))
        by=$(( wy + wh - 6060 / 15 + 5407 / 15 ))
        python3 - "$bx" "$by" <<"PY" 2>/dev/null || true
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
xtst.XTestFakeMotionEvent(d, -1, int(sys.argv[1]), int(sys.argv[2]), 0)
xtst.XTestFakeButtonEvent(d, 1, 1, 0)
xtst.XTestFakeButtonEvent(d, 1, 0, 0)
x11.XFlush(d)
x11.XCloseDisplay(d)
PY
        sleep 1
        import -window "$win" "$tmp"
    else
        import -window root "$tmp"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$exe" "$tmp" "$sample"

cp "$tmp" "$out"
chmod 644 "$out"
echo "screenshot: wrote $out"
