#!/usr/bin/env bash
# The real editor on a virtual display, with a file holding more nodes than a tree may:
# the read's message comes up, Save over that same file asks and Enter (Cancel) keeps
# the file byte for byte; Save under another name asks nothing and writes the tree.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require partial_save "$BUILD/bin/frondel" Xvfb openbox xdotool xprop
editor_scratch
FAILS=0
fail() {
  echo "FAIL: $*" >&2
  xsession_shot "$WORK/failure.png"
  FAILS=$((FAILS + 1))
}

# The program in a folder of its own (it writes its log and reads FRONDEL.ini there).
editor_private_copy "$BUILD/bin" "$WORK/app"

# 20,000 items of two nodes each.
{
  printf '<?xml version="1.0" standalone="yes"?>\r\n<ROOT>\r\n'
  for i in $(seq 1 20000); do printf '<item>\r\nx\r\n</item>\r\n'; done
  printf '</ROOT>\r\n'
} >"$WORK/c40.xml"
cp "$WORK/c40.xml" "$WORK/c40.orig"

xsession_start || exit 1
trap editor_finish EXIT

# The message boxes are the windows titled exactly "Frondel"; the main window's caption
# holds the file's name.
box() { xsession_wait_window '^Frondel$' "${1:-20}"; }
no_box() {
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^Frondel$' 2>/dev/null)" ]
}
# Ctrl+S, past the save notice, into the file dialog; types the path and accepts it.
DIALOG=""
save_as() {
  local main="$1" target="$2" b dlg
  xsession_keys "$main" ctrl+s
  b="$(box)" || return 1
  xsession_keys "$b" Return
  dlg="$(xsession_wait_window '^Save As$')" || return 1
  DIALOG="$dlg"
  xsession_keys "$dlg" ctrl+a
  xsession_type "$dlg" "$target"
  xsession_keys "$dlg" Return
}

# The file dialog's question whether to replace a file has the dialog's own title.
overwrite_question() {
  local i id
  for i in $(seq 1 200); do
    for id in $(xdotool search --onlyvisible --name '^Save As$' 2>/dev/null); do
      [ "$id" != "$DIALOG" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

"$WORK/app/frondel" "$WORK/c40.xml" >"$WORK/editor.log" 2>&1 &
PID=$!

# The read stops at the node limit: one message, shown before the window.
if b="$(box 30)"; then
  xsession_keys "$b" Return
else
  fail "no message for the partly read file"
fi
MAIN="$(xsession_wait_window 'FRONDEL \(c40.xml\)' 30)" || { fail "the main window did not open"; exit 1; }
no_box || fail "more than one message for the partly read file"

# Save over the same file: the dialog's own overwrite question (Yes), then the editor's
# question, where Enter is Cancel.
if save_as "$MAIN" "$WORK/c40.xml"; then
  if q="$(overwrite_question)"; then
    xsession_keys "$q" alt+y
  else
    fail "no overwrite question from the file dialog"
  fi
  if p="$(box)"; then
    xsession_keys "$p" Return
    xsession_gone "$p" || fail "the partial-save question did not close"
  else
    fail "Save over the partly read file did not ask"
  fi
else
  fail "could not reach the file dialog"
fi
no_box || fail "a message after Cancel"
cmp -s "$WORK/c40.xml" "$WORK/c40.orig" || fail "Cancel changed the partly read file"
ls -A "$WORK" | grep -q '\.tmp$' && fail "a temporary file was left: $(ls -A "$WORK")"

# Under another name: nothing asked, the tree is written.
if save_as "$MAIN" "$WORK/copy.xml"; then
  for i in $(seq 1 100); do [ -s "$WORK/copy.xml" ] && break; sleep 0.1; done
  [ -s "$WORK/copy.xml" ] || fail "Save under another name wrote nothing"
  no_box || fail "Save under another name asked something"
  grep -q '</ROOT>' "$WORK/copy.xml" || fail "the copy is not a whole tree file"
else
  fail "could not reach the file dialog for the copy"
fi
cmp -s "$WORK/c40.xml" "$WORK/c40.orig" || fail "the save under another name changed the original"

if [ "$FAILS" -ne 0 ]; then
  echo "partial_save: $FAILS failure(s); editor output:" >&2
  cat "$WORK/editor.log" >&2
  exit 1
fi
echo "partial_save: ok"
