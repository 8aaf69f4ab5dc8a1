#!/usr/bin/env bash
# The File menu's "Recent files" in the real editor window (Xvfb, openbox, xdotool): files
# opened at start are listed, newest first, in the user's state folder; choosing the
# second entry from the keyboard opens that file.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$2" && pwd)"
WORK="$(mktemp -d)"
EDITOR_PID=""
cleanup() {
  [ -n "$EDITOR_PID" ] && kill "$EDITOR_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "recent_files_window: FAIL: $*" >&2
  exit 1
}

# An installed copy keeps the list in the temporary state folder, away from build/bin.
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$WORK/install.log")"
mkdir -p "$WORK/home"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
RECENT="$XDG_STATE_HOME/frondel/recent"
cp "$SRC/tests/fixtures/cli/sample.tre" "$WORK/first.tre"
cp "$SRC/tests/fixtures/cli/sample.tre" "$WORK/second.tre"

# shellcheck source=tests/scripts/lib/xsession.sh
source "$SRC/tests/scripts/lib/xsession.sh"
xsession_start || fail "no X session"
trap 'xsession_stop; cleanup' EXIT

# start_editor [FILE]: starts the installed editor and waits for its window.
start_editor() {
  "$PREFIX/bin/frondel" "$@" >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  WIN="$(xsession_wait_window '^FRONDEL')" || fail "no editor window: $(cat "$WORK/editor.log")"
}
quit_editor() {
  xsession_keys "$WIN" ctrl+q
  xsession_gone "$WIN" 10 || fail "the editor did not quit"
  wait "$EDITOR_PID" 2>/dev/null
  EDITOR_PID=""
}

start_editor "$WORK/first.tre"
quit_editor
start_editor "$WORK/second.tre"
quit_editor
printf '%s\n%s\n' "$WORK/second.tre" "$WORK/first.tre" | cmp -s - "$RECENT" ||
  fail "the recent list holds: $(cat "$RECENT" 2>/dev/null)"
grep -q 'first.tre' "$XDG_CONFIG_HOME/frondel/FRONDEL.ini" && fail "the recent list went into the settings"

# File > Recent files > second entry (the menu opens on its first item, New).
start_editor
xsession_keys "$WIN" alt+f Down Down Down Down Right
sleep 0.3
[ -n "${RECENT_SHOT:-}" ] && import -window root "$RECENT_SHOT"
xsession_keys "$WIN" Down Return
for _ in $(seq 1 50); do
  xdotool getwindowname "$WIN" 2>/dev/null | grep -q 'first.tre' && break
  sleep 0.1
done
title="$(xdotool getwindowname "$WIN" 2>/dev/null)"
[[ "$title" == *first.tre* ]] || { xsession_shot "$WORK/shot.png"; fail "the window shows '$title' after choosing first.tre"; }
quit_editor
head -n 1 "$RECENT" | grep -q 'first.tre$' || fail "the file opened from the list did not move to the top: $(cat "$RECENT")"
echo "recent_files_window: ok"
