#!/usr/bin/env bash
# The real editor on a virtual display with an OPML file from an outliner: it opens under
# its name, Save as JSON writes the tree without a question, Save as Markdown asks first
# because Markdown keeps no root name, Enter (Cancel) writes nothing, and "Save anyway"
# writes the bullet list.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
source "$SRC/tests/scripts/lib/xsession.sh"
source "$SRC/tests/scripts/lib/editor.sh"
editor_require interchange_window "$BUILD/bin/frondel" Xvfb openbox xdotool xprop
editor_scratch
FAILS=0
fail() {
  echo "FAIL: $*" >&2
  xsession_shot "$WORK/failure.png"
  FAILS=$((FAILS + 1))
}

editor_private_copy "$BUILD/bin" "$WORK/app"
cp "$SRC/tests/fixtures/interchange/outliner.opml" "$WORK/garden.opml"

xsession_start || exit 1
trap editor_finish EXIT

box() { xsession_wait_window '^Frondel$' "${1:-20}"; }
no_box() {
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^Frondel$' 2>/dev/null)" ]
}
# Ctrl+S, past the save notice, into the file dialog; types the path and accepts it.
save_as() {
  local main="$1" target="$2" b dlg
  xsession_keys "$main" ctrl+s
  b="$(box)" || return 1
  xsession_keys "$b" Return
  dlg="$(xsession_wait_window '^Save As$')" || return 1
  xsession_keys "$dlg" ctrl+a
  xsession_type "$dlg" "$target"
  xsession_keys "$dlg" Return
}

"$WORK/app/frondel" "$WORK/garden.opml" >"$WORK/editor.log" 2>&1 &
MAIN="$(xsession_wait_window 'FRONDEL \(garden\.opml\)' 30)" || { fail "the main window did not open"; exit 1; }
no_box || fail "a message on opening the outline"

if save_as "$MAIN" "$WORK/garden.json"; then
  for i in $(seq 1 100); do [ -s "$WORK/garden.json" ] && break; sleep 0.1; done
  grep -q '"frondel-tree"' "$WORK/garden.json" || fail "Save as JSON wrote no JSON tree"
  grep -q '"Tomatoes & basil"' "$WORK/garden.json" || fail "the JSON file lacks a node"
  no_box || fail "Save as JSON asked something"
else
  fail "could not reach the file dialog for JSON"
fi

# Markdown keeps no root name: the question comes, and Enter is Cancel.
if save_as "$MAIN" "$WORK/garden.md"; then
  if q="$(box)"; then
    xsession_keys "$q" Return
    xsession_gone "$q" || fail "the loss question did not close"
    [ -e "$WORK/garden.md" ] && fail "Cancel at the loss question wrote the file"
  else
    fail "Save as Markdown did not ask"
  fi
else
  fail "could not reach the file dialog for Markdown"
fi
if save_as "$MAIN" "$WORK/garden.md"; then
  if q="$(box)"; then
    xsession_keys "$q" alt+a
    for i in $(seq 1 100); do [ -s "$WORK/garden.md" ] && break; sleep 0.1; done
    grep -q '^    - Tomatoes \\& basil$' "$WORK/garden.md" || fail "Save anyway wrote no bullet list: $(cat "$WORK/garden.md")"
  else
    fail "Save as Markdown did not ask the second time"
  fi
fi
xsession_wait_window 'FRONDEL \(garden\.md\)' 10 >/dev/null || fail "the caption does not name the Markdown file"

if [ "$FAILS" -ne 0 ]; then
  echo "interchange_window: $FAILS failure(s); editor output:" >&2
  cat "$WORK/editor.log" >&2
  exit 1
fi
echo "interchange_window: ok"
