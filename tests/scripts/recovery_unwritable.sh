#!/usr/bin/env bash
# The real editor on a virtual display when its recovery copy cannot be written, with a
# pipe nobody reads where its log belongs. A change while a file stands where the
# recovery folder belongs brings up the box that says so (the log line that goes with it
# must not freeze the window on the pipe); a second change with the same problem brings
# no second box; once the folder can be made again the next change writes the copy,
# owner-only, and the log says the copy is written again. Where mounting is permitted,
# the recovery folder then becomes a full tmpfs: the next change brings the box again
# (another cause). A later start with a recovery folder that everyone can write to says
# so in the same box at once.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require recovery_unwritable "$BUILD/bin/frondel"
editor_run_setup recovery_unwritable
# A private portable copy of the editor: its log, recent files and recovery copies stay
# in this run's folder.
editor_private_copy "$BUILD/bin" "$WORK/bin"
APP="$WORK/bin/frondel"
RECOVERY="$WORK/bin/recovery"
LOG="$WORK/bin/FRONDEL_$(date +%m).log"
BOX_TITLE='^Frondel: recovery copy$'

# No box with the title is shown for the given seconds.
no_box_for() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    xdotool search --onlyvisible --name "$BOX_TITLE" >/dev/null 2>&1 && return 1
    sleep 0.1
  done
  return 0
}

finish() {
  mountpoint -q "$RECOVERY" 2>/dev/null && umount "$RECOVERY" 2>/dev/null
  editor_finish
}

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap finish EXIT
mkfifo "$LOG"
"$APP" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
WIN="$(xsession_wait_window '^FRONDEL \(newtree\.tre\)$' 30)" || fail "the editor window did not appear"
sleep 1  # the window takes keys once it is shown and active

# The recovery folder cannot be made: a file is in the way.
printf 'in the way' >"$RECOVERY"
xsession_keys "$WIN" Insert
BOX="$(xsession_wait_window "$BOX_TITLE" 15)" || fail "no box said that the recovery copy cannot be written"
alive "the first failed recovery copy"
xsession_keys "$BOX" Return
xsession_gone "$BOX" 10 || fail "the box did not close"
# The same problem again: told once only.
xsession_keys "$WIN" Insert
no_box_for 4 || fail "the same problem was told a second time"
alive "the second failed recovery copy"

# The folder can be made again (and the log written): the next change writes the copy.
rm -f "$RECOVERY" "$LOG"
xsession_keys "$WIN" Insert
for _ in $(seq 1 60); do
  ls "$RECOVERY"/*.copy >/dev/null 2>&1 && break
  sleep 0.1
done
COPY="$(ls "$RECOVERY"/*.copy 2>/dev/null | head -n 1)"
[ -n "$COPY" ] || fail "no recovery copy was written once the folder could be made"
[ "$(stat -c %a "$COPY")" = 600 ] || fail "the copy is not the user's alone: $(stat -c %a "$COPY")"
[ "$(stat -c %a "$RECOVERY")" = 700 ] || fail "the recovery folder is not the user's alone: $(stat -c %a "$RECOVERY")"
for _ in $(seq 1 30); do
  grep -q 'Recovery copy written again' "$LOG" 2>/dev/null && break
  sleep 0.1
done
grep -q 'Recovery copy written again' "$LOG" 2>/dev/null || fail "the log does not say that the copy is written again"
no_box_for 1 || fail "a box came up when the copy was written again"

# A really full disk under the recovery folder is another cause: told again.
if mount -t tmpfs -o size=64k,mode=0700 tmpfs "$RECOVERY" 2>"$WORK/mount.err"; then
  dd if=/dev/zero of="$RECOVERY/filler" bs=4k 2>/dev/null
  xsession_keys "$WIN" Insert
  BOX="$(xsession_wait_window "$BOX_TITLE" 15)" || fail "a full disk under the recovery folder was not told"
  xsession_keys "$BOX" Return
  xsession_gone "$BOX" 10 || fail "the box did not close"
  alive "the full disk"
  umount "$RECOVERY" || fail "the tmpfs could not be unmounted"
  DISK="full tmpfs told"
else
  echo "recovery_unwritable: the full-disk step is skipped: mounting a tmpfs is not permitted here" >&2
  DISK="full-disk step skipped"
fi

xsession_keys "$WIN" ctrl+q
Q="$(xsession_wait_window '^Root$' 20)" || fail "Quit did not ask to save"
xsession_keys "$Q" n
for _ in $(seq 1 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the editor did not quit"
PID=

# A recovery folder that everyone can write to is refused at the next start, in the box.
chmod 777 "$RECOVERY"
"$APP" >>"$WORK/app.out" 2>>"$WORK/app.err" &
PID=$!
BOX="$(xsession_wait_window "$BOX_TITLE" 30)" || fail "an open recovery folder was not refused at start"
xsession_keys "$BOX" Return
WIN="$(xsession_wait_window '^FRONDEL \(newtree\.tre\)$' 30)" || fail "the editor window did not appear after the box"
alive "the refused recovery folder"
xsession_keys "$WIN" ctrl+q
for _ in $(seq 1 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the editor did not quit"
PID=
echo "recovery_unwritable: ok (told once per cause in the window, written again, $DISK, open folder refused at start)"
exit 0
