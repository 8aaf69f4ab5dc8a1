#!/usr/bin/env bash
# The real editor on a virtual display: a few changes (Insert, a rename,
# an undone Add), then SIGKILL once the recovery copy is written; the next start offers
# the copy, Yes takes it, Save writes it, and the saved file holds exactly that tree.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require recovery_after_kill "$BUILD/bin/frondel"
editor_scratch
# A private copy of the program with its settings beside it: a portable editor whose
# state, recovery copies included, stays in that folder.
editor_private_copy "$BUILD/bin" "$WORK/bin"
mkdir -p "$WORK/home"
export HOME="$WORK/home"
APP="$WORK/bin/frondel"
RECOVERY="$WORK/bin/recovery"
fail() {
  echo "recovery_after_kill: FAIL: $*" >&2
  xsession_shot "$WORK/failed.png"
  exit 1
}

xsession_start || fail "no X session"
trap editor_finish EXIT

"$APP" >"$WORK/editor1.log" 2>&1 &
PID=$!
WIN="$(xsession_wait_window '^FRONDEL \(newtree\.tre\)$' 30)" || fail "the editor window did not appear"
sleep 1  # the window takes keys once it is shown and active
# Two nodes under the root, the first named as it is added (the second keeps "newNode");
# two children added below the first, the second taken back.
xsession_keys "$WIN" Insert
sleep 0.5
xsession_type "$WIN" "kept"
xsession_keys "$WIN" Return ctrl+Return Escape Up
sleep 0.3
xsession_keys "$WIN" Insert ctrl+Return Escape ctrl+z
# The copy is written at most two seconds after the last change.
for i in $(seq 1 100); do
  ls "$RECOVERY"/*.info >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$RECOVERY"/*.info >/dev/null 2>&1 || fail "no recovery copy was written"
sleep 2.5  # past the write that the undo asked for
# The copy holds exactly the tree on screen: keys, texts, pictures, the undone Add gone.
grep -a '^[0-9]' "$RECOVERY"/*.copy >"$WORK/copy" 2>/dev/null
printf '0|1|0|Root|Root|Root|\r\n1|1|0|0_000001|kept|Open|\r\n2|0|0|1_000003|newNode|Close|\r\n1|0|0|0_000002|newNode|Close|\r\n' >"$WORK/copy.want"
cmp -s "$WORK/copy" "$WORK/copy.want" || fail "the recovery copy differs: $(cat -A "$WORK/copy")"
kill -9 "$PID"
wait "$PID" 2>/dev/null
PID=""

"$APP" >"$WORK/editor2.log" 2>&1 &
PID=$!
BOX="$(xsession_wait_window '^Frondel$' 30)" || fail "the recovery question did not appear"
xsession_keys "$BOX" Return  # Yes, the first button
WIN="$(xsession_wait_window '^FRONDEL \(newtree\.tre\) \*$' 30)" || fail "the recovered tree did not appear"
xsession_keys "$WIN" ctrl+s
BOX="$(xsession_wait_window '^Frondel$' 20)" || fail "the save notice did not appear"
xsession_keys "$BOX" Return
DLG="$(xsession_wait_window 'Save' 20)" || fail "the save dialog did not appear"
xsession_keys "$DLG" ctrl+a
xsession_type "$DLG" "$WORK/saved.tre"
xsession_keys "$DLG" Return
for i in $(seq 1 100); do
  [ -s "$WORK/saved.tre" ] && break
  sleep 0.1
done
[ -s "$WORK/saved.tre" ] || fail "the tree was not saved"
xsession_keys "$WIN" ctrl+q
for i in $(seq 1 100); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && fail "the editor did not quit after the save"
PID=""
ls "$RECOVERY"/* >/dev/null 2>&1 && fail "recovery files left after Save and Quit: $(ls "$RECOVERY")"

# The saved file is the text tree of exactly that tree.
printf 'VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|1|0|kept|Close|\r\n2|0|0|newNode|Close|\r\n1|0|0|newNode|Close|\r\n' >"$WORK/want.tre"
cmp -s "$WORK/saved.tre" "$WORK/want.tre" || fail "the saved file differs: $(cat -A "$WORK/saved.tre")"
echo "recovery_after_kill: ok"
