#!/usr/bin/env bash
# A node whose name is 50 MB long, in the real editor window on a virtual display with a
# window manager: the window stays responsive while the tree shows the node, the node is
# shown in the status bar, the edit dialog opens on it and closes with OK, and Quit ends
# the editor, as nothing was changed. Each step must answer within a generous bound; a
# window that freezes on the long text misses it.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require long_name_window "$BUILD/bin/frondel"
editor_run_setup long_name_window
# A private portable copy of the editor: its log, recent files and recovery copies stay
# in this run's folder.
editor_private_copy "$BUILD/bin" "$WORK/prog"
APP="$WORK/prog/frondel"

SIZE=$((50 * 1024 * 1024))
{
  printf 'VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|0|'
  head -c "$SIZE" /dev/zero | tr '\0' 'x'
  printf 'end|Close|\r\n'
} >"$WORK/long.tre"

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap editor_finish EXIT
"$APP" "$WORK/long.tre" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
W="$(xsession_wait_window '^FRONDEL \(long\.tre\)' 60)" || fail "the main window did not appear"
alive "opening the file"

# The node's row is the second one; a press on it shows the node in the status bar.
xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus --sync "$W"
xdotool mousemove --window "$W" 60 45 click 1
sleep 1
alive "showing the node"

# Edit > Edit, then OK: the menu opens on Add (Undo and Redo have nothing to do yet);
# Edit is two below it.
xsession_keys "$W" alt+e Down Down Return
E="$(xsession_wait_window '^Edit Node' 30)" || fail "the edit dialog did not open within 30 s"
xsession_keys "$E" Return
xsession_gone "$E" 30 || fail "the edit dialog did not close within 30 s"
alive "OK in the edit dialog"

# OK with nothing changed leaves the tree as it was read: Quit ends the editor without
# asking to save.
xsession_keys "$W" ctrl+q
for _ in $(seq 300); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the editor did not end within 30 s"
wait "$PID"
rc=$?
PID=
[ "$rc" = 0 ] || fail "the editor exited with status $rc"
echo "long_name_window: ok (a 50 MB name shown and edited with OK, the window responsive)"
exit 0
