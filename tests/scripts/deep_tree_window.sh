#!/usr/bin/env bash
# The deepest tree a document can hold, in the real editor window: a chain of 32,767
# nodes, each the only child of the one before, opened from a text tree file on a virtual
# display with a window manager. Expand all (">>"), a search for the deepest node, a new
# name for it in the edit dialog, Collapse all ("<<"), a search from the collapsed tree,
# Expand all again and File > Print must all leave the editor running; the new name must
# count as a change (Quit asks to save).
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require deep_tree_window "$BUILD/bin/frondel"
editor_run_setup deep_tree_window
# A private portable copy of the editor: its log, recent files and recovery copies stay
# in this run's folder.
editor_private_copy "$BUILD/bin" "$WORK/prog"
APP="$WORK/prog/frondel"

DEPTH=32767
editor_chain_tre "$DEPTH" "$WORK/deep.tre"

xsession_start || fail "no X session"
# After the session's own trap: this one stops the session too.
trap editor_finish EXIT
# No printer is set up here: Print ends in the printer's message, after the whole tree
# went through the printing code.
unset PRINTER LPDEST
export CUPS_SERVER=127.0.0.1:1
"$APP" "$WORK/deep.tre" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
W="$(xsession_wait_window '^FRONDEL \(deep\.tre\)' 60)" || fail "the main window did not appear"
sleep 1
alive "opening the file"

# The buttons sit in the bottom row of the window, as it first opens: "<<" on the left
# half, ">>" on the right half, above the hint line and the status bar.
read -r WIDTH HEIGHT < <(xdotool getwindowgeometry --shell "$W" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
BUTTON_Y=$((HEIGHT - 46))
click() {
  xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus --sync "$W"
  xdotool mousemove --window "$W" "$1" "$BUTTON_Y" click 1
}
expand_all() { click $((WIDTH * 3 / 4)); }
collapse_all() { click $((WIDTH / 4)); }

expand_all
sleep 3
alive "Expand all"

xsession_keys "$W" ctrl+shift+f
S="$(xsession_wait_window '^Search' 20)" || fail "the search dialog did not open"
xsession_type "$S" "n$DEPTH"
sleep 0.5
xsession_keys "$S" Return
xsession_gone "$S" 30 || fail "the search dialog stayed open"
sleep 2
alive "searching the deepest node"

# Edit > Edit on the node found (the menu opens on Add, as Undo and Redo have nothing to
# do yet; Edit is two below it): a new name through the node edit dialog.
xsession_keys "$W" alt+e Down Down Return
E="$(xsession_wait_window '^Edit Node' 20)" || fail "the edit dialog did not open"
xsession_keys "$E" ctrl+a
xsession_type "$E" "renamed"
sleep 0.5
xsession_keys "$E" Return
xsession_gone "$E" 20 || fail "the edit dialog stayed open"
sleep 1
alive "editing the deepest node"

collapse_all
sleep 2
alive "Collapse all"

# From the collapsed tree, the search opens the whole chain down to the renamed node.
xsession_keys "$W" ctrl+shift+f
S="$(xsession_wait_window '^Search' 20)" || fail "the search dialog did not open again"
xsession_keys "$S" ctrl+a
xsession_type "$S" "renamed"
sleep 0.5
xsession_keys "$S" Return
xsession_gone "$S" 30 || fail "the second search dialog stayed open"
sleep 2
alive "searching the collapsed chain"
expand_all
sleep 3
alive "Expand all after Collapse all"

xsession_keys "$W" ctrl+p
M="$(xsession_wait_window '^Frondel$' 60)" || fail "printing showed no message"
xsession_keys "$M" Return
xsession_gone "$M" 10 || fail "the printer's message stayed open"
alive "printing"

# Quit asks to save: the rename went into the tree.
xsession_keys "$W" ctrl+q
Q="$(xsession_wait_window '^Root$' 20)" || fail "Quit did not ask to save the renamed tree"
xsession_keys "$Q" n
wait "$PID"
rc=$?
PID=
[ "$rc" = 0 ] || fail "the editor exited with status $rc"
echo "deep_tree_window: ok (a $DEPTH-deep chain expanded, searched, renamed, collapsed and printed)"
exit 0
