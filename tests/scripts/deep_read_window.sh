#!/usr/bin/env bash
# A text tree of a chain 40,000 nodes deep, more than a tree holds, opened in the real
# editor window on a virtual display with a window manager: the read stops at the node
# limit and says so in one message box; what else it reports (the enclosing levels, the
# read's own message) goes to the log, not into more boxes. The window stays usable and
# the partly read tree counts as unchanged, so Quit ends the editor at once.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require deep_read_window "$BUILD/bin/frondel"
editor_run_setup deep_read_window
# A private portable copy of the editor: its log, recent files and recovery copies stay
# in this run's folder.
editor_private_copy "$BUILD/bin" "$WORK/prog"
APP="$WORK/prog/frondel"

DEPTH=40000
awk -v n="$DEPTH" 'BEGIN {
  printf "VERSION 1.00\r\n0|1|0|Root|Root|\r\n"
  for (d = 1; d <= n; d++) printf "%d|1|0|n%d|Close|\r\n", d, d
}' >"$WORK/deep40k.tre"

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap editor_finish EXIT
"$APP" "$WORK/deep40k.tre" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
W="$(xsession_wait_window '^FRONDEL \(deep40k\.tre\)' 60)" || fail "the main window did not appear"

# The one box of the read.
M="$(xsession_wait_window '^Frondel$' 60)" || fail "the read showed no message"
xsession_keys "$M" Return
xsession_gone "$M" 10 || fail "the read's message stayed open"
# No second box follows.
sleep 3
if xdotool search --onlyvisible --name '^Frondel$' >/dev/null 2>&1; then
  fail "the read showed more than one message box"
fi
alive "the read's message"

# The rest of what the read reported is in the month's log beside the program.
LOG="$(ls "$WORK"/prog/FRONDEL_*.log 2>/dev/null | head -n 1)"
[ -n "$LOG" ] || fail "the read wrote nothing to the log"
grep -q 'Errore.TreeAddClass: Overflow' "$LOG" || fail "the log does not hold the enclosing levels' messages"
grep -q 'Errore.TreeRead.errRead:Overflow' "$LOG" || fail "the log does not hold the read's own message"

# The window answers: Quit ends the editor, the partly read tree counting as unchanged.
xsession_keys "$W" ctrl+q
for _ in $(seq 300); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the editor did not end after Quit"
wait "$PID"
rc=$?
PID=
[ "$rc" = 0 ] || fail "the editor exited with status $rc"
echo "deep_read_window: ok (a $DEPTH-deep text tree read in part with one message box, the rest in the log)"
exit 0
