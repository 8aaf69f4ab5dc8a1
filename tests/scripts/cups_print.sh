#!/usr/bin/env bash
# File > Print end to end: a private print server on loopback with one PDF printer as its
# default, the editor's main window printing a tree through its File menu on the Qt
# printer service, and the PDF that arrives read back with the poppler tools.
#
# Usage: cups_print.sh BUILD_DIR SOURCE_DIR
# Everything lives in a temporary folder; the server is stopped and the folder removed
# on exit. The whole run is bounded (about a minute). A print server that cannot be
# started is a failure, not a skip.
set -uo pipefail

BUILD_DIR=${1:?build folder}
TEST_QT="$BUILD_DIR/tests/test_qt"
QUEUE=FrondelPDF
PPD=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd

fail() {
  echo "cups_print: FAIL: $*" >&2
  if [ -n "${WORK:-}" ] && [ -f "$WORK/log/error_log" ]; then
    echo "---- last lines of the print server's log ----" >&2
    tail -n 30 "$WORK/log/error_log" >&2
  fi
  exit 1
}

for tool in cupsd lpadmin lpstat pdftotext pdftohtml timeout; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/deps.sh lists its package)"
done
[ -x "$TEST_QT" ] || fail "$TEST_QT has not been built"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/frondel-cups.XXXXXX") || fail "no temporary folder"
CUPSD_PID=
cleanup() {
  if [ -n "$CUPSD_PID" ] && kill -0 "$CUPSD_PID" 2>/dev/null; then
    kill "$CUPSD_PID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The server's user (lp) must reach the spool and the output folder.
chmod 755 "$WORK"
mkdir -p "$WORK"/{conf,spool/tmp,cache,state,log,run,out,home}
chmod 777 "$WORK/out"
OUT="$WORK/out/tree.pdf"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

write_config() {
  cat >"$WORK/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$PORT
Listen $WORK/run/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow from 127.0.0.1
  </Limit>
</Policy>
CONF
  cat >"$WORK/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $WORK/conf
RequestRoot $WORK/spool
TempDir $WORK/spool/tmp
CacheDir $WORK/cache
StateDir $WORK/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $WORK/log/access_log
ErrorLog $WORK/log/error_log
PageLog $WORK/log/page_log
Printcap $WORK/run/printcap
User lp
Group lp
SystemGroup root
CONF
}

# Only this process tree sees the private server; no user or system printer setting
# can name another default.
unset LPDEST PRINTER
export HOME="$WORK/home"

# A free loopback port; a port taken between the check and the start gives another try.
started=
for attempt in 1 2 3; do
  PORT=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  port_in_use "$PORT" && continue
  write_config
  cupsd -f -c "$WORK/conf/cupsd.conf" -s "$WORK/conf/cups-files.conf" >"$WORK/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  export CUPS_SERVER="127.0.0.1:$PORT"
  for _ in $(seq 50); do
    kill -0 "$CUPSD_PID" 2>/dev/null || break
    if timeout 5 lpstat -r 2>/dev/null | grep -q "is running"; then started=1; break; fi
    sleep 0.2
  done
  [ -n "$started" ] && break
  kill "$CUPSD_PID" 2>/dev/null; wait "$CUPSD_PID" 2>/dev/null; CUPSD_PID=
done
[ -n "$started" ] || { cat "$WORK/log/cupsd.out" >&2; fail "the private print server did not start"; }

# A PDF printer whose device is a file in the private folder, as the server's default.
timeout 15 lpadmin -p "$QUEUE" -E -v "file://$OUT" -m "$PPD" 2>"$WORK/log/lpadmin.err" ||
  { cat "$WORK/log/lpadmin.err" >&2; fail "lpadmin could not add the PDF printer"; }
timeout 5 lpadmin -d "$QUEUE" || fail "lpadmin could not make $QUEUE the default printer"
default=$(timeout 5 lpstat -d 2>/dev/null)
[ "$default" = "system default destination: $QUEUE" ] || fail "default printer is '$default'"

# File > Print of the main window, in the Qt test program.
log="$WORK/log/test_qt.out"
FRONDEL_PRINT_TEST_PRINTER="$QUEUE" QT_QPA_PLATFORM=offscreen \
  timeout 30 "$TEST_QT" --gtest_filter=PrintMenuTest.FilePrintSendsTheTreeToTheDefaultPrinter >"$log" 2>&1
rc=$?
cat "$log"
[ "$rc" -eq 0 ] || fail "the File > Print test failed (status $rc)"
grep -q "\[  PASSED  \] 1 test" "$log" || fail "the File > Print test did not run"
grep -q "SKIPPED" "$log" && fail "the File > Print test was skipped"

# The job is done when the server holds no pending job and the file is complete.
for _ in $(seq 150); do
  if [ -s "$OUT" ] && [ -z "$(timeout 5 lpstat -o "$QUEUE" 2>/dev/null)" ]; then break; fi
  sleep 0.1
done
[ -s "$OUT" ] || fail "no PDF arrived from the printer"
timeout 5 lpstat -W completed -o "$QUEUE" | grep -q "$QUEUE-" || fail "the server has no completed job"

text=$(timeout 10 pdftotext -layout "$OUT" -) || fail "pdftotext could not read the PDF"
echo "---- printed page ----"
echo "$text"

# The lines in tree order, each with its indentation (leading blanks).
expected=("Root" "Fruit f" "Apple" "Seed tiny" "Pear p" "Veg green")
mapfile -t lines < <(printf '%s\n' "$text" | tr -d '\f' | sed 's/[[:space:]]*$//' | grep -v '^$')
[ "${#lines[@]}" -eq "${#expected[@]}" ] || fail "expected ${#expected[@]} lines, got ${#lines[@]}"
indent=()
for i in "${!expected[@]}"; do
  line=${lines[$i]}
  stripped=${line#"${line%%[![:space:]]*}"}
  [ "$stripped" = "${expected[$i]}" ] || fail "line $((i + 1)) is '$stripped', expected '${expected[$i]}'"
  indent+=($(( ${#line} - ${#stripped} )))
done
# Root at the margin; each level further right than its parent; equal levels aligned.
[ "${indent[0]}" -eq 0 ] || fail "the root line is indented"
[ "${indent[1]}" -gt "${indent[0]}" ] && [ "${indent[2]}" -gt "${indent[1]}" ] &&
  [ "${indent[3]}" -gt "${indent[2]}" ] || fail "indentation does not grow with depth: ${indent[*]}"
[ "${indent[4]}" -eq "${indent[2]}" ] && [ "${indent[5]}" -eq "${indent[1]}" ] ||
  fail "nodes of one level are not aligned: ${indent[*]}"
[ $(( indent[2] - indent[1] )) -eq $(( indent[3] - indent[2] )) ] ||
  fail "levels are not evenly indented: ${indent[*]}"

# The root's line, and only it, in bold.
xml=$(timeout 10 pdftohtml -xml -i -stdout "$OUT") || fail "pdftohtml could not read the PDF"
grep -q "<b>Root</b>" <<<"$xml" || fail "the root line is not bold"
grep -E -q "<b>[^<]*(Fruit|Apple|Seed|Pear|Veg)" <<<"$xml" && fail "a node line is bold"

echo "cups_print: OK (printer $QUEUE on $CUPS_SERVER)"
