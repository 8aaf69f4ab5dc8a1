#!/usr/bin/env bash
# The deepest tree a document can hold (a chain of 32,767 nodes, each the only child of
# the one before) in the real editor window when the address space is limited, so that
# the window cannot have the large stack it normally runs with.
#
# ulimit -v 600000: the window takes a smaller stack that still holds the whole chain;
# Expand all and a search for the deepest node leave the editor running.
# ulimit -v 290000: the editor has some 77 MB mapped when it starts, and no thread with a
# 64 MB stack fits beside the room it keeps for the rest of the program, so the window
# runs on the main thread. Its log line says that deep trees are limited; Expand all and
# the search for the deepest node are refused with a message box instead of a crash, and
# the editor still ends cleanly.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require deep_tree_small_stack "$BUILD/bin/frondel" xclip
editor_run_setup deep_tree_small_stack
# A private portable copy of the editor: its log, recent files and recovery copies stay
# in this run's folder.
editor_private_copy "$BUILD/bin" "$WORK/prog"
APP="$WORK/prog/frondel"

DEPTH=32767
editor_chain_tre "$DEPTH" "$WORK/deep.tre"

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap editor_finish EXIT

# Starts the editor on deep.tre with the address space limited to $1 KiB and waits for its
# window; sets W, WIDTH, HEIGHT and BUTTON_Y (the row of the "<<" and ">>" buttons).
start_limited() {
  (
    ulimit -v "$1"
    exec "$APP" "$WORK/deep.tre"
  ) >"$WORK/app.out" 2>"$WORK/app.err" &
  PID=$!
  W="$(xsession_wait_window '^FRONDEL \(deep\.tre\)' 60)" || fail "the main window did not appear (ulimit -v $1)"
  sleep 1
  alive "opening the file (ulimit -v $1)"
  read -r WIDTH HEIGHT < <(xdotool getwindowgeometry --shell "$W" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
  BUTTON_Y=$((HEIGHT - 46))
}

click() {
  xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus --sync "$W"
  xdotool mousemove --window "$W" "$1" "$2" click 1
}
expand_all() { click $((WIDTH * 3 / 4)) "$BUTTON_Y"; }

# Searches the deepest node through the search dialog.
search_deepest() {
  xsession_keys "$W" ctrl+shift+f
  local s
  s="$(xsession_wait_window '^Search' 20)" || fail "the search dialog did not open ($1)"
  xsession_type "$s" "n$DEPTH"
  sleep 0.5
  xsession_keys "$s" Return
  xsession_gone "$s" 30 || fail "the search dialog stayed open ($1)"
}

# The program's message box ("Frondel"), if one opens within $1 seconds: printed, then
# answered with Enter.
answer_box() {
  local m
  m="$(xsession_wait_window '^Frondel$' "$1" 2>/dev/null)" || return 1
  xsession_keys "$m" Return
  xsession_gone "$m" 10 || fail "a message box stayed open"
  return 0
}

# Quit with nothing changed ends the editor at once, with status 0.
quit() {
  xsession_keys "$W" ctrl+q
  for _ in $(seq 300); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && fail "the editor did not end after Quit ($1)"
  wait "$PID"
  local rc=$?
  PID=
  [ "$rc" = 0 ] || fail "the editor exited with status $rc ($1)"
}

# ---- a smaller stack that still holds the chain
start_limited 600000
expand_all
sleep 3
alive "Expand all with a smaller stack"
grep -q 'the window runs with a [0-9]* MB stack' "$WORK/app.err" ||
  fail "the editor did not take a smaller stack under ulimit -v 600000"
answer_box 1 && fail "Expand all with a stack that holds the chain showed a message"
search_deepest "smaller stack"
sleep 2
alive "searching the deepest node with a smaller stack"
answer_box 1 && fail "the search with a stack that holds the chain showed a message"
quit "smaller stack"

# ---- the main thread's stack
# The first start left the view of deep.tre (the whole chain open) in the portable copy's
# store; this start is to show the tree as a fresh one, so that view is forgotten.
rm -f "$WORK/prog/views"
start_limited 290000
grep -q 'runs on the main thread' "$WORK/app.err" || fail "the editor did not say on standard error that it runs on the main thread"
# The log line, below the buttons, tells it in the window: its text, selected and copied.
printf 'waiting for the copy' | xclip -selection clipboard
click $((WIDTH / 4)) $((HEIGHT - 27))
sleep 0.5
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
logline="$(xclip -selection clipboard -o 2>/dev/null)"
case "$logline" in
"Deep trees are limited: this window shows "*" levels below the root"*) ;;
*) fail "the log line does not say that deep trees are limited: '$logline'" ;;
esac

expand_all
answer_box 20 || fail "Expand all past what the stack holds showed no message"
alive "Expand all on the main thread"
search_deepest "main thread"
answer_box 20 || fail "the search for a node past what the stack holds showed no message"
alive "searching the deepest node on the main thread"
quit "main thread"

echo "deep_tree_small_stack: ok (a $DEPTH-deep chain expanded and searched with a smaller stack, refused with a message on the main thread)"
exit 0
