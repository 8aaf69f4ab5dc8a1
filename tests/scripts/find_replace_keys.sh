#!/usr/bin/env bash
# The find bar in the real editor window on a virtual display with a window manager,
# driven by the keyboard only: the node "src" is found and selected, Ctrl+H opens the bar
# on its subtree, a regular expression finds the three matching names in it (not the
# ones elsewhere), F3 and Shift+F3 step through them with wrapping, Replace all (Alt+A)
# renames all three with a group, and one Ctrl+Z takes all of that back. The tree is read
# through the clipboard (the root selected, Ctrl+C) after each step; the selected node
# likewise.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require find_replace_keys "$BUILD/bin/frondel" xclip xdotool Xvfb openbox
editor_run_setup find_replace_keys
editor_private_copy "$BUILD/bin" "$WORK/prog"
mkdir -p "$WORK/home"
export HOME="$WORK/home"
APP="$WORK/prog/frondel"

# What the clipboard holds in the tree form after Ctrl+C in window $1, as "depth:text"
# words (the copied node has depth 1).
copied() {
  local win="$1" i out
  printf 'waiting for the copy' | xclip -selection clipboard
  xsession_keys "$win" ctrl+c
  for i in $(seq 1 100); do
    out="$(xclip -selection clipboard -o -t application/x-frondel-texttree 2>/dev/null | tr -d '\r' |
      awk -F'|' 'NR > 2 { printf "%s%s:%s", sep, $1, $4; sep = " " }')"
    [ -n "$out" ] && break
    sleep 0.1
  done
  echo "$out"
}

# The whole tree: the bar closed (Esc gives the focus to the tree), the root selected.
expect_tree() {
  local want="$1" what="$2" got
  xsession_keys "$W" Escape Home
  sleep 0.2
  got="$(copied "$W")"
  [ "$got" = "$want" ] || fail "$what: got '$got', wanted '$want'"
}

# The node the bar selected: the bar closed, the selected node's subtree copied.
expect_selected() {
  local want="$1" what="$2" got
  xsession_keys "$W" Escape
  sleep 0.2
  got="$(copied "$W" | cut -d' ' -f1)"
  [ "$got" = "1:$want" ] || fail "$what: the selected node is '$got', wanted '1:$want'"
}

START="1:Root 2:docs 3:n1 3:x 3:n22 2:src 3:n3 3:n44 3:y 3:n5 2:n6"
{
  printf 'VERSION 1.00\r\n0|3|0|Root|Root|\r\n'
  printf '1|3|0|docs|Close|\r\n2|0|0|n1|Close|\r\n2|0|0|x|Close|\r\n2|0|0|n22|Close|\r\n'
  printf '1|4|0|src|Close|\r\n2|0|0|n3|Close|\r\n2|0|0|n44|Close|\r\n2|0|0|y|Close|\r\n2|0|0|n5|Close|\r\n'
  printf '1|0|0|n6|Close|\r\n'
} >"$WORK/start.tre"

xsession_start || fail "no X session"
trap editor_finish EXIT
"$APP" "$WORK/start.tre" >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
W="$(xsession_wait_window 'FRONDEL \(start\.tre\)' 30)" || fail "the window did not open"
sleep 0.5
expect_tree "$START" "the tree as opened"

# Find "src" as the user types it; Esc leaves it selected, with the focus in the tree.
xsession_keys "$W" ctrl+f
sleep 0.3
xsession_type "$W" "src"
sleep 0.3
alive "typing in the find bar"
expect_selected src "typing src"

# Ctrl+H opens the bar with its replace row on the subtree of the selected node: regular
# expressions on (Alt+X), only in the subtree (Alt+U), and Ctrl+H again puts the focus
# back in the find field with its text selected, so typing replaces it.
xsession_keys "$W" ctrl+h
sleep 0.3
xsession_keys "$W" alt+x
sleep 0.3
xsession_keys "$W" alt+u
sleep 0.3
xsession_keys "$W" ctrl+h
sleep 0.3
xsession_type "$W" '^n(\d+)$'
sleep 0.3
alive "typing the regular expression"
# As typed, the first match in the subtree is selected; F3 goes on, wraps to the first,
# Shift+F3 wraps back to the last.
xsession_keys "$W" F3 F3 F3
sleep 0.3
xsession_keys "$W" shift+F3
sleep 0.3
expect_selected n5 "F3 three times, then Shift+F3"

# Opened again, the bar keeps its options and takes the selected node (n5) as its
# subtree: Alt+U unticks the subtree so that "src" is found in the whole tree, Esc, and
# Ctrl+H opens the bar on src again with the subtree ticked.
xsession_keys "$W" ctrl+f
sleep 0.3
xsession_keys "$W" alt+u
sleep 0.3
xsession_keys "$W" ctrl+f
sleep 0.3
xsession_type "$W" "^src$"
sleep 0.3
expect_selected src "finding src again in the whole tree"
xsession_keys "$W" ctrl+h
sleep 0.3
xsession_keys "$W" alt+u
sleep 0.3
xsession_keys "$W" ctrl+h
sleep 0.3
xsession_type "$W" '^n(\d+)$'
sleep 0.3
# Enter steps too, as F3 does.
xsession_keys "$W" Return Return Return
sleep 0.3
# Tab to the replace field, type the replacement, Replace all by its access key.
xsession_keys "$W" Tab
xsession_type "$W" 'item-\1'
sleep 0.2
xsession_keys "$W" alt+a
sleep 0.5
alive "Replace all"
expect_tree "1:Root 2:docs 3:n1 3:x 3:n22 2:src 3:item-3 3:item-44 3:y 3:item-5 2:n6" "Replace all in the subtree"

# One Undo takes the whole Replace all back.
xsession_keys "$W" ctrl+z
sleep 0.5
expect_tree "$START" "one Ctrl+Z after Replace all"
xsession_keys "$W" ctrl+shift+z
sleep 0.5
expect_tree "1:Root 2:docs 3:n1 3:x 3:n22 2:src 3:item-3 3:item-44 3:y 3:item-5 2:n6" "Redo"

alive "the whole run"
if grep -qi 'assert\|fatal' "$WORK/app.err"; then fail "the editor wrote: $(head -n 5 "$WORK/app.err")"; fi
echo "find_replace_keys: found, stepped, replaced and undone from the keyboard"
