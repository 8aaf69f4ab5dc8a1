#!/bin/bash
# The rearranging commands in the real editor window, driven from the keyboard on a
# private X display with a window manager: Move down, Indent, Outdent, Sort children
# (through the Edit menu), Copy of a subtree pasted into a second editor window, plain
# text put on the clipboard by another program pasted as an outline, and the print
# preview opened from the File menu. After each step the whole tree is read back from
# the clipboard in its text tree form (the root selected, Ctrl+C).
set -u
build="$1"
src="$2"
# shellcheck source=lib/xsession.sh
source "$src/tests/scripts/lib/xsession.sh"
for tool in xclip xdotool Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)"; exit 1; }
done

work="$(mktemp -d)"
pids=()
finish() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  xsession_stop
  rm -rf "$work"
}
trap finish EXIT
# A private portable copy of the program with its settings beside it: its state (recent
# files, recovery copies) stays in that folder, so no other run sees this one's or the
# other way round.
source "$src/tests/scripts/lib/editor.sh"
editor_private_copy "$build/bin" "$work/bin"
mkdir -p "$work/home"
export HOME="$work/home"
app="$work/bin/frondel"
xsession_start || exit 1
trap finish EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The tree of the window as "depth:text" words, read through the clipboard.
tree_of() {
  local win="$1" i out
  # A clipboard without the tree form first, so that only the copy below can answer.
  printf 'waiting for the copy' | xclip -selection clipboard
  xsession_keys "$win" Home ctrl+c
  for i in $(seq 1 100); do
    out="$(xclip -selection clipboard -o -t application/x-frondel-texttree 2>/dev/null | tr -d '\r' |
      awk -F'|' 'NR > 2 { printf "%s%s:%s", sep, $1, $4; sep = " " }')"
    [ -n "$out" ] && break
    sleep 0.1
  done
  echo "$out"
}

expect_tree() {
  local win="$1" want="$2" what="$3" got
  got="$(tree_of "$win")"
  [ "$got" = "$want" ] || fail "$what: got '$got', wanted '$want'"
}

printf 'VERSION 1.00\r\n0|3|0|Root|Root|\r\n1|0|0|item 10|Close|\r\n1|0|0|item 2|Close|\r\n1|0|0|Item 1|Close|\r\n' >"$work/start.tre"
"$app" "$work/start.tre" >"$work/one.log" 2>&1 &
pids+=("$!")
one="$(xsession_wait_window 'FRONDEL \(start\.tre\)' 30)" || exit 1
sleep 0.5
expect_tree "$one" "1:Root 2:item 10 2:item 2 2:Item 1" "the tree as opened"

# Move the first child down, then indent it under its previous sibling.
xsession_keys "$one" Home Down ctrl+Down
sleep 0.2
expect_tree "$one" "1:Root 2:item 2 2:item 10 2:Item 1" "Move down"
xsession_keys "$one" Home Down Down ctrl+Right
sleep 0.2
expect_tree "$one" "1:Root 2:item 2 3:item 10 2:Item 1" "Indent"
# The indented node is in sight under its new parent: Down twice reaches it.
xsession_keys "$one" Home Down Down ctrl+Left
sleep 0.2
expect_tree "$one" "1:Root 2:item 2 2:item 10 2:Item 1" "Outdent"
xsession_keys "$one" Home Down ctrl+Up
sleep 0.2
expect_tree "$one" "1:Root 2:item 2 2:item 10 2:Item 1" "Move up of the first child does nothing"

# Sort children of the root from the Edit menu (its last item).
xsession_keys "$one" Home alt+e Up Return
sleep 0.3
expect_tree "$one" "1:Root 2:Item 1 2:item 2 2:item 10" "Sort children"

# Give "item 2" a subtree (Indent "item 10" under it), copy it, paste it in a second window.
xsession_keys "$one" Home Down Down Down ctrl+Right
sleep 0.2
expect_tree "$one" "1:Root 2:Item 1 2:item 2 3:item 10" "Indent before the copy"
xsession_keys "$one" Home Down Down ctrl+c
sleep 0.2
"$app" >"$work/two.log" 2>&1 &
pids+=("$!")
two="$(xsession_wait_window 'FRONDEL \(newtree\.tre\)' 30)" || exit 1
sleep 0.5
xsession_keys "$two" Home ctrl+v
# The paste reads the clipboard, which the next check replaces: time for it to be done.
sleep 1
expect_tree "$two" "1:Root 2:item 2 3:item 10" "Paste into the second window"

# Plain text from another program: one node per line, nested by tabs.
printf 'shopping\n\tapples\n\tpears\nnotes\n' | xclip -selection clipboard
sleep 0.2
xsession_keys "$two" Home ctrl+v
sleep 1
expect_tree "$two" "1:Root 2:item 2 3:item 10 2:shopping 3:apples 3:pears 2:notes" "Paste of plain text"

# Undo takes the paste back.
xsession_keys "$two" ctrl+z
sleep 0.3
expect_tree "$two" "1:Root 2:item 2 3:item 10" "Undo of the paste"

# File > Print preview... opens the preview; Escape closes it.
xsession_keys "$one" alt+f
sleep 0.2
# Opened from the keyboard, the menu starts on its first item; Up wraps round to "&Quit",
# then "Configure", then "Print preview...".
xsession_keys "$one" Up Up Up Return
if preview="$(xsession_wait_window '^Print preview$' 20)"; then
  xsession_keys "$preview" Escape
  xsession_gone "$preview" 10 || fail "the print preview did not close"
else
  fail "File > Print preview... showed no preview"
fi

for log in "$work/one.log" "$work/two.log"; do
  if grep -qi 'error\|assert' "$log"; then
    fail "$(basename "$log"): $(head -n 5 "$log")"
  fi
done
[ "$failures" -eq 0 ] && echo "rearranging from the keyboard: all steps as expected"
exit $((failures > 0))
