# Shared by the script tests that drive the real editor window: a private X server
# (Xvfb) with a window manager (openbox), and small helpers over xdotool. Source it.
#
#   xsession_start            starts Xvfb on a display of its choosing and openbox on it; exports
#                             DISPLAY; both are stopped when the script exits
#   xsession_wait_window NAME [SECONDS]
#                             waits until a visible window whose name matches NAME (a
#                             regular expression) exists, prints its id; fails on timeout
#   xsession_gone WINDOW [SECONDS]
#                             waits until the window no longer exists
#   xsession_keys WINDOW KEY...   focuses the window and sends the keys (xdotool names)
#   xsession_type WINDOW TEXT     focuses the window and types the text
#   xsession_shot FILE        saves a screenshot of the whole screen (PNG) when
#                             ImageMagick's import is there; does nothing otherwise
#
# The scripts run under ctest in parallel, so every session takes its own display.

XSESSION_PIDS=()

xsession_stop() {
  local p
  for p in "${XSESSION_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${XSESSION_PIDS[@]}"; do wait "$p" 2>/dev/null; done
  XSESSION_PIDS=()
}

xsession_start() {
  # Xvfb picks a free display itself and writes its number once it takes connections, so
  # scripts started at the same moment never share one.
  local ready i n
  ready="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  local xpid=$!
  for i in $(seq 1 200); do
    [ -s "$ready" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.05
  done
  n="$(head -n 1 "$ready")"
  rm -f "$ready"
  if [ -z "$n" ] || ! kill -0 "$xpid" 2>/dev/null; then
    kill "$xpid" 2>/dev/null
    echo "xsession: Xvfb did not start" >&2
    return 1
  fi
  XSESSION_PIDS+=("$xpid")
  export DISPLAY=":$n"
  unset QT_QPA_PLATFORM
  openbox >/dev/null 2>&1 &
  XSESSION_PIDS+=("$!")
  # openbox is up when it owns the window manager selection.
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  trap xsession_stop EXIT
  return 0
}

xsession_wait_window() {
  local name="$1" secs="${2:-20}" id i
  for i in $(seq 1 $((secs * 10))); do
    id="$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "xsession: no window named '$name' after ${secs}s" >&2
  return 1
}

xsession_gone() {
  local id="$1" secs="${2:-20}" i
  for i in $(seq 1 $((secs * 10))); do
    xdotool getwindowname "$id" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

xsession_keys() {
  local id="$1"
  shift
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers --delay 60 "$@"
}

xsession_type() {
  local id="$1"
  shift
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  xdotool type --clearmodifiers --delay 30 "$*"
}

xsession_shot() {
  command -v import >/dev/null 2>&1 || return 0
  import -window root "$1" 2>/dev/null || true
}
