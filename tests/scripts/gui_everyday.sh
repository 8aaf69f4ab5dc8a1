#!/usr/bin/env bash
# The editor as a person uses it: the real window on a private X display with a window
# manager, driven by keyboard and mouse. Builds a tree with a tag, a type and an icon and
# renames its root, saves it as a text tree and as XML (the loss question for XML: Enter
# and Esc cancel, one key saves the text tree instead, another saves anyway), reopens
# both; the
# options dialog with a wrong entry, an apostrophe, Esc, Cancel and OK; right click,
# double click, Shift+F10, the Menu key, a drag held at the bottom edge; a missing file
# given at start-up. Arguments: the build folder and the source folder.
# FRONDEL_TEST_SHOTS=FOLDER keeps the screenshots taken on the way.
set -uo pipefail
BUILD="$1"
SRC="$2"
# shellcheck source=lib/xsession.sh
. "$SRC/tests/scripts/lib/xsession.sh"
# shellcheck source=lib/editor.sh
. "$SRC/tests/scripts/lib/editor.sh"
editor_require gui_everyday "$BUILD/bin/frondel" Xvfb openbox xdotool xprop

editor_scratch
SHOTS="${FRONDEL_TEST_SHOTS:-$WORK/shots}"
mkdir -p "$SHOTS"
# A program folder of its own: the settings file, the log and the saved trees stay out of
# the build.
PROG="$WORK/prog"
editor_private_copy "$BUILD/bin" "$PROG"
[ -f "$BUILD/bin/frondel.png" ] && cp "$BUILD/bin/frondel.png" "$PROG/"
# Nodes may be dropped at any level.
sed -i 's/^DRAGALL=\(.*\)|-1|0/DRAGALL=\1|-1|1/' "$PROG/FRONDEL.ini"
cp "$PROG/FRONDEL.ini" "$WORK/ini.before"

FAILS=0
fail() {
  echo "FAIL: $*" >&2
  FAILS=$((FAILS + 1))
}

xsession_start || exit 1
trap editor_finish EXIT

shot() { xsession_shot "$SHOTS/$1.png"; }

# start_app [FILE]: the editor on its own program folder; MAIN is its window.
start_app() {
  (cd "$PROG" && exec ./frondel "$@") >"$WORK/app.log" 2>&1 &
  PID=$!
  MAIN="$(xsession_wait_window '^FRONDEL \(' 20)" || { fail "the main window did not appear"; return 1; }
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  sleep 0.3
}
stop_app() {
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  PID=""
}

# The active window's name, once it is NAME (a regular expression); fails after 10 s.
active_is() {
  local name="$1" i now=""
  for i in $(seq 1 100); do
    now="$(xdotool getactivewindow getwindowname 2>/dev/null)"
    [[ "$now" =~ $name ]] && return 0
    sleep 0.1
  done
  fail "expected the active window '$name', got '$now' ($2)"
  return 1
}
keys() { xdotool key --clearmodifiers --delay 80 "$@"; sleep 0.2; }
typed() { xdotool type --clearmodifiers --delay 25 "$1"; sleep 0.2; }
# A point of the main window's tree view: row ROW (0 the root) at x X (window pixels).
ROW_TOP=29
ROW_H=18
row_y() { echo $((ROW_TOP + $1 * ROW_H)); }
click_row() {  # click_row BUTTON ROW [REPEAT]
  xdotool mousemove --window "$MAIN" 80 "$(row_y "$2")" click --repeat "${3:-1}" --delay 90 "$1"
  sleep 0.4
}

# save_as PATH: Save with its notice and dialog; the question that may follow is left open.
save_as() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  keys ctrl+s
  active_is '^Frondel$' "save notice" && keys Return
  active_is '^Save As$' "save dialog" || return 1
  keys ctrl+a
  typed "$1"
  keys Return
}
open_file() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  keys ctrl+o
  active_is '^Frondel$' "open notice" && keys Return
  active_is '^Open$' "open dialog" || return 1
  keys ctrl+a
  typed "$1"
  keys Return
  active_is '^FRONDEL \(' "after open"
}

# ---------------------------------------------------------------- a tree with every field
start_app || exit 1
keys Insert Escape   # newNode under the root, selected, its name left as it is
keys Return          # Enter on the new node: the edit dialog
active_is '^Edit Node' "Enter on a node" || exit 1
keys ctrl+a
typed "books"
keys Tab
typed "shelf 3"
keys Tab Down Tab Down Tab Down   # type 1, the first icon folder and its first icon
shot edit-dialog
keys Return
active_is '^FRONDEL \(' "edit dialog closed"
keys Insert Escape   # a child of books
keys Return
active_is '^Edit Node' "Enter on the child" && {
  keys ctrl+a
  typed "Jane D'Angelo"
  keys Tab
  typed "author"
  keys Return
}
active_is '^FRONDEL \(' "second edit closed"
click_row 1 0        # the root, renamed in place
keys F2
keys ctrl+a
typed "Reading list"
keys Return
active_is '^FRONDEL \(' "root renamed"

# ---------------------------------------------------------------- text tree and XML
save_as "$PROG/tree"
active_is '^FRONDEL \(tree\.tre\)' "a text tree keeps everything: no question"
if [ ! -f "$PROG/tree.tre" ]; then
  fail "no tree.tre was written"
else
  grep -q "^0|1|0|Reading list|Root|" "$PROG/tree.tre" || fail "the root lost its name: $(cat -A "$PROG/tree.tre")"
  grep -q "^1|1|1|books|.*\.ico|shelf 3" "$PROG/tree.tre" || fail "books lost a field: $(cat -A "$PROG/tree.tre")"
  grep -q "^2|0|0|Jane D'Angelo|Close|author" "$PROG/tree.tre" || fail "the child lost a field: $(cat -A "$PROG/tree.tre")"
fi

save_as "$PROG/tree.xml"
active_is '^Frondel$' "the XML loss question"
shot xml-loss-question
keys Return          # Enter is Cancel: nothing written
active_is '^FRONDEL \(tree\.tre\)' "after Enter on the loss question"
[ -e "$PROG/tree.xml" ] && fail "Enter on the loss question wrote tree.xml"
save_as "$PROG/tree.xml"
active_is '^Frondel$' "the XML loss question again" && keys Escape
active_is '^FRONDEL \(tree\.tre\)' "after Esc on the loss question"
[ -e "$PROG/tree.xml" ] && fail "Esc on the loss question wrote tree.xml"
# "Save as .tre instead" (its access key t): the same name as a text tree.
save_as "$PROG/copy.xml"
active_is '^Frondel$' "the XML loss question for copy.xml" && keys t
active_is '^FRONDEL \(copy\.tre\)' "after Save as .tre instead"
[ -e "$PROG/copy.xml" ] && fail "Save as .tre instead wrote copy.xml"
cmp -s "$PROG/tree.tre" "$PROG/copy.tre" || fail "Save as .tre instead wrote another tree: $(cat -A "$PROG/copy.tre" 2>&1)"
save_as "$PROG/tree.xml"
active_is '^Frondel$' "the XML loss question once more" && keys a   # Save anyway (its access key a)
active_is '^FRONDEL \(tree\.xml\)' "after Save anyway"
[ -f "$PROG/tree.xml" ] || fail "Save anyway wrote no tree.xml"

open_file "$PROG/tree.tre"
save_as "$PROG/again"
active_is '^FRONDEL \(again\.tre\)' "the reopened text tree saves without a question"
cmp -s "$PROG/tree.tre" "$PROG/again.tre" || fail "the reopened text tree differs: $(diff "$PROG/tree.tre" "$PROG/again.tre")"

open_file "$PROG/tree.xml"
save_as "$PROG/again.xml"
active_is '^FRONDEL \(again\.xml\)' "a tree read from XML saves as XML without a question"

# ---------------------------------------------------------------- the options dialog
# Window points of the dialog: the "Utente" tab, its Nome and Iniziali boxes, OK, Annulla.
options() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  keys alt+f
  keys Up Up Return    # from the first item round to the last but one: Configure
  OPT="$(xsession_wait_window '^Opzioni del programma$' 10)" || { fail "no options dialog"; return 1; }
  sleep 0.3
  xdotool mousemove --window "$OPT" 98 12 click 1
  sleep 0.3
}
opt_click() { xdotool mousemove --window "$OPT" "$1" "$2" click 1; sleep 0.4; }
NOME=(418 82)
INIZIALI=(288 107)
OK_BUTTON=(44 339)
ANNULLA=(123 339)

options && {
  opt_click "${NOME[@]}"
  keys ctrl+a
  typed "D'Angelo (jr)"
  keys Tab             # the apostrophe and "(" were typed: the focus moves on only now
  typed "ABCDEFG"      # four characters at most
  keys Tab
  active_is '^Frondel$' "the validation message takes the keyboard"
  shot validation-message
  typed "zz"           # goes to the box, not to the dialog behind it
  keys Return
  active_is '^Opzioni del programma$' "back in the dialog"
  keys Tab             # a second attempt to leave is refused too
  active_is '^Frondel$' "the second attempt"
  keys Return
  active_is '^Opzioni del programma$' "back again"
  shot wrong-entry-kept
  keys Escape          # Esc: no check, no message, nothing written
  xsession_gone "$OPT" 10 || fail "Esc did not close the options dialog"
  active_is '^FRONDEL \(' "after Esc"
  cmp -s "$PROG/FRONDEL.ini" "$WORK/ini.before" || fail "Esc changed FRONDEL.ini"
}

options && {
  opt_click "${INIZIALI[@]}"
  keys ctrl+a
  typed "ABCDEFG"
  opt_click "${ANNULLA[@]}"   # Cancel by mouse: no message
  xsession_gone "$OPT" 10 || fail "Annulla did not close the dialog (a message in the way?)"
  active_is '^FRONDEL \(' "after Annulla"
  cmp -s "$PROG/FRONDEL.ini" "$WORK/ini.before" || fail "Annulla changed FRONDEL.ini"
}

options && {
  opt_click "${INIZIALI[@]}"
  keys ctrl+a
  typed "ABCDEFG"
  keys alt+F4                 # the close box, through the window manager
  xsession_gone "$OPT" 10 || fail "the close box did not close the dialog"
  active_is '^FRONDEL \(' "after the close box"
  cmp -s "$PROG/FRONDEL.ini" "$WORK/ini.before" || fail "the close box changed FRONDEL.ini"
}

options && {
  opt_click "${NOME[@]}"
  keys ctrl+a
  typed "D'Angelo (jr)"
  opt_click "${INIZIALI[@]}"
  keys ctrl+a
  typed "ABCDEFG"
  opt_click "${OK_BUTTON[@]}"
  active_is '^Frondel$' "OK with a wrong entry shows the message"
  keys Return
  active_is '^Opzioni del programma$' "OK kept the dialog open"
  grep -q "ABCDEFG" "$PROG/FRONDEL.ini" && fail "a rejected entry was written"
  keys ctrl+a
  typed "DA"
  opt_click "${OK_BUTTON[@]}"
  xsession_gone "$OPT" 10 || fail "OK with correct entries did not close the dialog"
  grep -q "^USERNAME=Nome|30|D'Angelo (jr)" "$PROG/FRONDEL.ini" || fail "USERNAME not written: $(grep USER "$PROG/FRONDEL.ini")"
  grep -q "^USERINITIALS=Iniziali|4|DA" "$PROG/FRONDEL.ini" || fail "USERINITIALS not written"
}

# ---------------------------------------------------------------- the tree under the pointer
open_file "$PROG/tree.tre"   # rows: Root, books (collapsed)
click_row 1 0
keys Insert ctrl+Return Escape   # rows 2 and 3: newNode, and a sibling below it
click_row 1 0                # the root selected
click_row 3 3                # right click on the last node: it is selected, the pop-up opens
shot right-click
keys Down Down Down Return   # Remove (below Undo and Add)
save_as "$PROG/pointer"
active_is '^FRONDEL \(pointer\.tre\)' "saved after Remove"
[ "$(grep -c '^1|0|0|newNode' "$PROG/pointer.tre")" = 1 ] || fail "Remove in the pop-up did not take the node clicked: $(cat "$PROG/pointer.tre")"
grep -q '^0|2|0|Reading list|' "$PROG/pointer.tre" || fail "the root lost a child it should keep, or the name it took from tree.tre"

click_row 1 1 2              # double click on books: its edit dialog
active_is '^Edit Node' "double click on a node" && { shot double-click; keys Escape; }
active_is '^FRONDEL \(' "edit dialog cancelled"
keys shift+F10               # the pop-up for the selected node (books): Add, below Undo
sleep 0.3
shot shift-f10
keys Down Down Return Escape # the new node keeps its name
keys Left                    # from the new node back to books
keys Menu                    # and once more with the Menu key
keys Down Down Return Escape
save_as "$PROG/keys"
active_is '^FRONDEL \(keys\.tre\)' "saved after the keyboard pop-ups"
grep -q '^1|3|1|books' "$PROG/keys.tre" || fail "Shift+F10 and Menu did not add under books: $(cat "$PROG/keys.tre")"

# A drag held at the bottom edge scrolls to rows that were out of sight.
click_row 1 0
# Thirty nodes under the root: a child, then each next one a sibling below the last.
xdotool key Insert
for i in $(seq 1 29); do xdotool key ctrl+Return; done
xdotool key Escape Home      # the view back at the top, where books is
sleep 0.5
xdotool mousemove --window "$MAIN" 80 "$(row_y 1)" mousedown 3
sleep 0.2
xdotool mousemove --window "$MAIN" 90 "$(row_y 2)"
sleep 0.2
# The last visible row of the view, held there while the view scrolls.
xdotool mousemove --window "$MAIN" 90 362
sleep 4
# Then onto the row above, to drop there.
xdotool mousemove --window "$MAIN" 90 344
sleep 0.4
shot drag-at-edge
xdotool mouseup 3
sleep 0.5
save_as "$PROG/dragged"
active_is '^FRONDEL \(dragged\.tre\)' "saved after the drag"
# books went under one of the new nodes far down, out of sight when the drag began.
if [ -f "$PROG/dragged.tre" ]; then
  before_books="$(grep -n "books" "$PROG/dragged.tre" | head -1 | cut -d: -f1)"
  [ "${before_books:-0}" -gt 20 ] || fail "the drag did not reach the rows below: $(head -8 "$PROG/dragged.tre")"
  grep -q '^2|3|1|books' "$PROG/dragged.tre" || fail "books was not dropped one level down"
fi
stop_app

# ---------------------------------------------------------------- a missing file at start-up
start_app "$PROG/missing.xml"
BOX="$(xsession_wait_window '^Frondel$' 10)" || fail "no message for the missing file"
if [ -n "${BOX:-}" ]; then
  owner="$(xprop -id "$BOX" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*')"
  [ -n "$owner" ] && [ $((owner)) = "$MAIN" ] || fail "the message is not owned by the main window ($owner, $MAIN)"
  shot missing-file
  xdotool windowactivate --sync "$BOX" 2>/dev/null
  keys Return
  active_is '^FRONDEL \(missing\.xml\)' "the window stays after the message"
fi
stop_app

if [ "$FAILS" -ne 0 ]; then
  echo "gui_everyday: $FAILS check(s) failed" >&2
  exit 1
fi
echo "gui_everyday: all checks passed"
