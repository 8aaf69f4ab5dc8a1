#!/usr/bin/env bash
# A tree built from the keyboard in the real editor window (Xvfb, openbox, xdotool): Ins
# adds a child and opens its name, typing names it, Enter ends the name (without the edit
# dialog), Ins or Ctrl+Enter while naming end it and add a child or a sibling below, Esc
# keeps "newNode", F2 renames; the caption marks unsaved changes and loses the mark on
# Save. The tree is saved as a text tree, the editor quits and starts again, and File >
# Recent files > 1 (Alt+F, R, 1) brings the file back with the node that was selected
# and the branch that was open. The selected node is read from the clipboard (Ctrl+C
# copies its subtree). Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
# shellcheck source=lib/xsession.sh
source "$SRC/tests/scripts/lib/xsession.sh"
# shellcheck source=lib/editor.sh
source "$SRC/tests/scripts/lib/editor.sh"
editor_require keyboard_build "$BUILD/bin/frondel" Xvfb openbox xdotool xclip
editor_run_setup keyboard_build
# A private portable copy: its recent files and the views of its files stay in PROG.
PROG="$WORK/prog"
editor_private_copy "$BUILD/bin" "$PROG"
mkdir -p "$WORK/home"
export HOME="$WORK/home"
xsession_start || fail "no X session"
trap editor_finish EXIT

start_editor() {
  (cd "$PROG" && exec ./frondel) >"$WORK/app.out" 2>"$WORK/app.err" &
  PID=$!
  W="$(xsession_wait_window '^FRONDEL \(newtree\.tre\)$' 30)" || fail "the main window did not appear"
  sleep 0.5
}
keys() {
  xsession_keys "$W" "$@"
  sleep 0.2
}
typed() {
  xsession_type "$W" "$1"
  sleep 0.2
}
title() { xdotool getwindowname "$W" 2>/dev/null; }
# Waits until the main window's name matches the regular expression.
title_is() {
  local want="$1" i
  for i in $(seq 1 50); do
    [[ "$(title)" =~ $want ]] && return 0
    sleep 0.1
  done
  fail "$2: the window is named '$(title)', not '$want'"
}
# The name of the selected node, read from what Ctrl+C puts on the clipboard.
selected() {
  local i out
  printf 'waiting for the copy' | xclip -selection clipboard
  keys ctrl+c
  for i in $(seq 1 50); do
    out="$(xclip -selection clipboard -o -t application/x-frondel-texttree 2>/dev/null | tr -d '\r' |
      awk -F'|' 'NR == 3 { print $4 }')"
    [ -n "$out" ] && break
    sleep 0.1
  done
  echo "$out"
}
expect_selected() {
  local got
  got="$(selected)"
  [ "$got" = "$1" ] || fail "$2: '$got' is selected, not '$1'"
}

start_editor
# Root > Plan > (Goals, Scope); Budget below Plan, with one child left as "newNode".
keys Insert
typed "Plan"
keys Insert
typed "Goals"
keys ctrl+Return
typed "Scope"
keys Return
alive "naming the nodes"
[[ "$(title)" =~ ^Edit\ Node ]] && fail "Enter at the end of a name opened the edit dialog"
title_is '^FRONDEL \(newtree\.tre\) \*$' "unsaved changes"
expect_selected "Scope" "after Enter"
keys Left ctrl+Return
typed "Budget"
keys Return Insert
keys Escape
expect_selected "newNode" "Esc on a new name"
# F2 on Scope: Up from the new node passes Budget and reaches Scope.
keys Up Up F2
typed "Scope of work"
keys Return
expect_selected "Scope of work" "the rename"

# Save as a text tree: the notice, then the dialog.
keys ctrl+s
N="$(xsession_wait_window '^Frondel$' 10)" || fail "no notice before the save"
xsession_keys "$N" Return
D="$(xsession_wait_window '^Save As$' 10)" || fail "no save dialog"
sleep 0.3
xsession_keys "$D" ctrl+a
xsession_type "$D" "$WORK/plan.tre"
xsession_keys "$D" Return
title_is '^FRONDEL \(plan\.tre\)$' "after the save"
want="$(printf '0|2|0|Root|Root\n1|2|0|Plan|Close\n2|0|0|Goals|Close\n2|0|0|Scope of work|Close\n1|1|0|Budget|Close\n2|0|0|newNode|Close')"
got="$(tr -d '\r' <"$WORK/plan.tre" | tail -n +2 | cut -d'|' -f1-5)"
[ "$got" = "$want" ] || fail "plan.tre holds
$got
and not
$want"

# Goals selected, Plan open, Budget closed: quit (nothing to save), start again, open
# the newest recent file from the keyboard.
keys Down Left
expect_selected "Budget" "closing Budget"
keys Up Up
expect_selected "Goals" "before quitting"
title_is '^FRONDEL \(plan\.tre\)$' "opening and closing branches changes nothing"
keys ctrl+q
xsession_gone "$W" 10 || fail "the editor did not quit"
wait "$PID" 2>/dev/null
PID=
[ "$(stat -c %a "$PROG/views" 2>/dev/null)" = 600 ] || fail "the views of the files are not the owner's alone: $(ls -l "$PROG/views" 2>&1)"

start_editor
keys alt+f
sleep 0.3
keys r
sleep 0.3
keys 1
title_is '^FRONDEL \(plan\.tre\)$' "File > Recent files > 1"
expect_selected "Goals" "the reopened file"
# Plan is open (Scope of work right below Goals), Budget closed (nothing below it).
keys Down
expect_selected "Scope of work" "below Goals"
keys Down
expect_selected "Budget" "below Scope of work"
keys Down
expect_selected "Budget" "Budget closed"
alive "the reopened file"
echo "keyboard_build: ok"
