# Shared by the script tests that run the real editor. Source it after xsession.sh.
#
#   editor_private_copy FROM DIR
#       copies the editor from the folder FROM (a build's bin/ or the source's data/ for
#       FRONDEL.ini and icons/) into DIR, with FRONDEL.ini and icons/ beside it: a
#       portable editor whose log, recent files and recovery copies stay in DIR, so that
#       no other run sees them. The editor is DIR/frondel.
#   editor_require NAME PROGRAM [TOOL ...]
#       exits with "NAME: FAIL: ..." unless PROGRAM has been built and every TOOL is on
#       the PATH.
#   editor_scratch
#       makes the scratch folder WORK and sets PID empty; on exit the editor PID is
#       stopped, the X session too, and WORK is removed (xsession_start sets its own
#       trap: set "trap editor_finish EXIT" again after it).
#   editor_run_setup NAME
#       editor_scratch for a script NAME that runs one editor, with fail MESSAGE (prints
#       "NAME: FAIL: MESSAGE" with the end of WORK/app.err and exits) and alive WHAT
#       (fails when the editor PID has died after WHAT).
#   editor_chain_tre DEPTH FILE
#       writes a text tree whose root holds a chain of DEPTH nodes n1 ... nDEPTH, each the
#       only child of the one before.

editor_private_copy() {
  local from="$1" dir="$2"
  mkdir -p "$dir"
  cp "$from/frondel" "$from/FRONDEL.ini" "$dir/"
  cp -r "$from/icons" "$dir/"
}

editor_require() {
  local name="$1" program="$2" tool
  shift 2
  if [ ! -x "$program" ]; then
    echo "$name: FAIL: $program has not been built" >&2
    exit 1
  fi
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$name: FAIL: $tool is missing (scripts/deps.sh installs it)" >&2
      exit 1
    fi
  done
}

editor_scratch() {
  WORK="$(mktemp -d)"
  PID=
  trap editor_finish EXIT
}

editor_run_setup() {
  EDITOR_SCRIPT="$1"
  editor_scratch
  # Defined here, not on sourcing, so that scripts with a fail of their own keep it.
  fail() {
    echo "$EDITOR_SCRIPT: FAIL: $*" >&2
    [ -f "$WORK/app.err" ] && tail -n 20 "$WORK/app.err" >&2
    exit 1
  }
  alive() { kill -0 "$PID" 2>/dev/null || fail "the editor died after $1"; }
}

editor_finish() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  xsession_stop
  rm -rf "$WORK"
}

editor_chain_tre() {
  awk -v n="$1" 'BEGIN {
    printf "VERSION 1.00\r\n0|1|0|Root|Root|\r\n"
    for (d = 1; d <= n; d++) printf "%d|%d|0|n%d|Close|\r\n", d, (d < n ? 1 : 0), d
  }' >"$2"
}
