#!/usr/bin/env bash
# The options dialog of a settings file of 20,000 sections, in the real editor window on a
# virtual display with a window manager. The dialog must open (File > Configure) within a
# generous bound, first saying in a message that it left options out (its 16-bit label
# count numbers about 6,500 sections), and Cancel must close it with the file unchanged.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require options_window "$BUILD/bin/frondel"
editor_run_setup options_window

# The editor reads FRONDEL.ini beside itself: a copy of it runs from a private folder.
mkdir -p "$WORK/bin"
cp "$BUILD/bin/frondel" "$WORK/bin/frondel"
SECTIONS=20000
awk -v n="$SECTIONS" 'BEGIN {
  for (s = 1; s <= n; s++) printf "[S%d]\r\nH%d=Titolo %d\r\nT%d=Testo|10|v%d\r\nC%d=Scelta|-1|1\r\n", s, s, s, s, s, s
}' >"$WORK/bin/FRONDEL.ini"
cp "$WORK/bin/FRONDEL.ini" "$WORK/before.ini"

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap editor_finish EXIT
"$WORK/bin/frondel" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
W="$(xsession_wait_window '^FRONDEL' 60)" || fail "the main window did not appear"
alive "starting"

# File > Configure: the second item from the bottom of the File menu.
xsession_keys "$W" alt+f Up Up Return
M="$(xsession_wait_window '^Frondel$' 120)" || fail "no message about the options left out within 120 s"
xsession_keys "$M" Return
xsession_gone "$M" 20 || fail "the message stayed open"
O="$(xsession_wait_window '^Opzioni del programma$' 120)" || fail "the options dialog did not open within 120 s"
alive "opening the options dialog"
xsession_keys "$O" Escape
xsession_gone "$O" 60 || fail "Cancel did not close the options dialog"
alive "closing the options dialog"
cmp -s "$WORK/before.ini" "$WORK/bin/FRONDEL.ini" || fail "Cancel changed the settings file"

xsession_keys "$W" ctrl+q
for _ in $(seq 300); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "Quit did not end the editor within 30 s"
wait "$PID"
rc=$?
PID=
[ "$rc" = 0 ] || fail "the editor exited with status $rc"
echo "options_window: ok ($SECTIONS sections: the dialog showed what fits, said so, and closed)"
exit 0
