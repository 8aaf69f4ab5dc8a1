#!/usr/bin/env bash
# The version history in the real editor window (Xvfb, openbox, xdotool): a new tree saved
# three times, with a node added before each save, keeps three versions (frondel-cli
# history lists them); File > History... shows them; the first is compared with the
# current tree and restored from the keyboard, which gives the tree of the first save;
# Undo gives back the tree of the third.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require history_window "$BUILD/bin/frondel" Xvfb openbox xdotool
editor_require history_window "$BUILD/bin/frondel-cli"
editor_run_setup history_window

# A portable editor and command-line tool in a folder of their own: the history is kept
# beside them.
editor_private_copy "$BUILD/bin" "$WORK/app"
cp "$BUILD/bin/frondel-cli" "$WORK/app/"
CLI="$WORK/app/frondel-cli"
FILE="$WORK/tree.tre"

xsession_start || fail "no X session"
trap editor_finish EXIT

box() { xsession_wait_window '^Frondel$' "${1:-20}"; }
versions() { "$CLI" history "$FILE" 2>/dev/null | wc -l; }

# Ctrl+S, past the save notice, into the file dialog: the path typed and accepted (and the
# dialog's question whether to replace the file answered Yes).
DIALOG=""
save_to() {
  local target="$1" b dlg q i id existed=""
  [ -e "$target" ] && existed=1
  xsession_keys "$MAIN" ctrl+s
  b="$(box)" || fail "no save notice"
  xsession_keys "$b" Return
  dlg="$(xsession_wait_window '^Save As$')" || fail "no file dialog"
  xsession_keys "$dlg" ctrl+a
  xsession_type "$dlg" "$target"
  xsession_keys "$dlg" Return
  if [ -n "$existed" ]; then
    for i in $(seq 1 100); do
      for id in $(xdotool search --onlyvisible --name '^Save As$' 2>/dev/null); do
        [ "$id" != "$dlg" ] && q="$id"
      done
      [ -n "${q:-}" ] && break
      sleep 0.1
    done
    [ -n "${q:-}" ] || fail "no question whether to replace $target"
    xsession_keys "$q" alt+y
  fi
  xsession_gone "$dlg" 10 || fail "the file dialog did not close"
}

# Adds a node below the root (Home selects it, Ins adds).
add_node() {
  xsession_keys "$MAIN" Home Insert
  sleep 0.3
}

"$WORK/app/frondel" >"$WORK/app.err" 2>&1 &
PID=$!
MAIN="$(xsession_wait_window '^FRONDEL' 30)" || fail "the main window did not open"

for n in 1 2 3; do
  add_node
  save_to "$FILE"
  for _ in $(seq 1 50); do [ "$(versions)" -ge "$n" ] && break; sleep 0.1; done
  alive "save $n"
done
[ "$(versions)" -eq 3 ] || fail "three saves kept $(versions) versions: $("$CLI" history "$FILE" 2>&1)"
"$CLI" history "$FILE" | awk -F'\t' '{print $4}' | tr '\n' ' ' | grep -q '^1 2 3 $' ||
  fail "the versions' node counts: $("$CLI" history "$FILE")"
"$CLI" diff "$FILE@3" "$FILE" >/dev/null || fail "the newest version is not the file"

# File > History... (the sixth item of the File menu).
xsession_keys "$MAIN" alt+f Down Down Down Down Down Return
DLG="$(xsession_wait_window '^History of ' 20)" || fail "the history dialog did not open"
sleep 0.5
# The list has the focus with the newest selected: Home goes to the first, Alt+C compares
# it with the current tree, Alt+R restores it.
xsession_keys "$DLG" Home
sleep 0.3
xsession_keys "$DLG" alt+c
sleep 0.5
xsession_keys "$DLG" alt+n
sleep 0.3
alive "the comparison"
xsession_keys "$DLG" alt+r
xsession_gone "$DLG" 10 || fail "Restore did not close the dialog"
sleep 0.5

save_to "$WORK/restored.tre"
for _ in $(seq 1 50); do [ -s "$WORK/restored.tre" ] && break; sleep 0.1; done
"$CLI" diff "$FILE@1" "$WORK/restored.tre" >"$WORK/diff1" ||
  fail "the restored tree is not the first version: $(cat "$WORK/diff1")"

# Undo takes the restore back: the tree of the third save.
xsession_keys "$MAIN" ctrl+z
sleep 0.5
save_to "$WORK/undone.tre"
for _ in $(seq 1 50); do [ -s "$WORK/undone.tre" ] && break; sleep 0.1; done
"$CLI" diff "$FILE@3" "$WORK/undone.tre" >"$WORK/diff3" ||
  fail "after Undo the tree is not the third version: $(cat "$WORK/diff3")"

# Esc closes the dialog and changes nothing.
xsession_keys "$MAIN" alt+f Down Down Down Down Down Return
DLG="$(xsession_wait_window '^History of ' 20)" || fail "the history dialog did not open again"
sleep 0.3
xsession_keys "$DLG" Escape
xsession_gone "$DLG" 10 || fail "Esc did not close the history dialog"
alive "the history dialog"
echo "history_window: ok"
