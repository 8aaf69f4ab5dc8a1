#!/usr/bin/env bash
# The editor as a screen reader meets it, through the real accessibility bus (AT-SPI) on a
# virtual display: the main window, the edit dialog, the options dialog and a generated
# form (frondel-cli form MODEL --show) are walked, and any control that takes the focus
# without a name fails; then a node is added, renamed, moved and the tree saved, by
# keyboard only, every result read from the bus (lib/a11y_bus.py does both). The saved
# file is checked at the end. Skips (exit 0, with a message) only when the bus cannot
# start at all. Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
SRC="$2"
# shellcheck source=lib/xsession.sh
source "$SRC/tests/scripts/lib/xsession.sh"
# shellcheck source=lib/editor.sh
source "$SRC/tests/scripts/lib/editor.sh"
editor_require accessibility_bus "$BUILD/bin/frondel" Xvfb openbox xdotool dbus-daemon dbus-send
editor_require accessibility_bus "$BUILD/bin/frondel-cli"
editor_run_setup accessibility_bus
# The bindings are the system's: a python of another prefix does not see them.
PY=/usr/bin/python3
"$PY" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing (scripts/deps.sh installs it)"
LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$LAUNCHER" ] || fail "at-spi2-core is missing (scripts/deps.sh installs it)"

PROG="$WORK/prog"
editor_private_copy "$BUILD/bin" "$PROG"
mkdir -p "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
xsession_start || fail "no X session"

# A session bus of this test's own, and the accessibility bus on it.
BUS_PIDS=()
stop_buses() {
  local p
  for p in "${BUS_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${BUS_PIDS[@]}"; do wait "$p" 2>/dev/null; done
  BUS_PIDS=()
}
trap 'editor_finish; stop_buses' EXIT
ADDRESS="$(mktemp "$WORK/bus.XXXXXX")"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/run/bus" --print-address=3 \
  3>"$ADDRESS" >/dev/null 2>"$WORK/dbus.err" &
BUS_PIDS+=("$!")
for _ in $(seq 1 100); do
  [ -s "$ADDRESS" ] && break
  kill -0 "${BUS_PIDS[0]}" 2>/dev/null || break
  sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$ADDRESS")"
if [ -z "$DBUS_SESSION_BUS_ADDRESS" ]; then
  echo "accessibility_bus: SKIPPED: no session bus could start ($(head -c 200 "$WORK/dbus.err"))" >&2
  exit 0
fi
export DBUS_SESSION_BUS_ADDRESS
"$LAUNCHER" --launch-immediately >/dev/null 2>"$WORK/atspi.err" &
BUS_PIDS+=("$!")
# The accessibility bus is up once the launcher answers with its address.
a11y_address() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    grep -o 'unix:[^"]*'
}
for _ in $(seq 1 100); do
  [ -n "$(a11y_address)" ] && break
  kill -0 "${BUS_PIDS[1]}" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$(a11y_address)" ]; then
  echo "accessibility_bus: SKIPPED: the accessibility bus could not start ($(head -c 200 "$WORK/atspi.err"))" >&2
  exit 0
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

(cd "$PROG" && exec ./frondel) >"$WORK/app.out" 2>"$WORK/app.err" &
PID=$!
"$PY" "$SRC/tests/scripts/lib/a11y_bus.py" editor "$WORK" 2>"$WORK/walk.err" ||
  fail "the editor through the bus: $(cat "$WORK/walk.err")"
wait "$PID" 2>/dev/null
PID=

# The tree the keys built, as saved: Root > Costs, Plan.
got="$(tr -d '\r' <"$WORK/plan.tre" | tail -n +2 | cut -d'|' -f1,4)"
want="$(printf '0|Root\n1|Costs\n1|Plan')"
[ "$got" = "$want" ] || fail "plan.tre holds
$got
and not
$want"

# A generated form: a label and its box, a check box named by its label, a combo box and
# a button on a second page.
cat >"$WORK/person.frm" <<'EOF'
VERSION{1}
PROJECT{person}
TYPE{TAB|TAB1|General}
  OPT{LAYOUTNCOL|2|100|1800|.|3000}
  OPT{LAYOUTROW|380}
TYPE{LABEL|lblName|Name:}
TYPE{LTEXTCR|txtName|30|_|_|_|Your full name}
TYPE{LABEL|lblNews|Send news:}
TYPE{CHECKCR|chkNews|_}
TYPE{LABEL|lblCity|City:}
TYPE{COMBOCR|cmbCity|12}
TYPE{COMMANDCR|cmdCheck|8|Check}
TYPE{TAB|TAB2|More}
TYPE{CHECKCR|chkLater|_}
EOF
(cd "$WORK" && exec "$BUILD/bin/frondel-cli" form person.frm --show) >"$WORK/form.out" 2>"$WORK/form.err" &
PID=$!
"$PY" "$SRC/tests/scripts/lib/a11y_bus.py" form "person.frm" 2>"$WORK/walk.err" ||
  fail "the generated form through the bus: $(cat "$WORK/walk.err") $(cat "$WORK/form.err")"
wait "$PID" 2>/dev/null
PID=
echo "accessibility_bus: ok"
