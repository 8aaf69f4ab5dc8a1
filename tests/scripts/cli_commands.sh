#!/usr/bin/env bash
# Runs the real frondel-cli binary on the fixtures in tests/fixtures/cli: output of tree
# and print, a convert round trip, the PDF printout and the exit statuses.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
CLI="$BUILD/bin/frondel-cli"
FIX="$SRC/tests/fixtures/cli"
if [ ! -x "$CLI" ]; then
  echo "cli_commands: FAIL: $CLI has not been built" >&2
  exit 1
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The tool writes its log beside itself: it runs from a copy in the scratch folder, so
# that nothing lands in the build.
mkdir "$WORK/prog"
cp "$CLI" "$BUILD/bin/frondel-cli-desktop" "$WORK/prog/"
[ -f "$BUILD/bin/FRONDEL.ini" ] && cp "$BUILD/bin/FRONDEL.ini" "$WORK/prog/"
[ -d "$BUILD/bin/icons" ] && cp -r "$BUILD/bin/icons" "$WORK/prog/"
CLI="$WORK/prog/frondel-cli"
FAILS=0
fail() {
  echo "FAIL: $*" >&2
  FAILS=$((FAILS + 1))
}

# expect STATUS COMMAND...: runs the tool, keeps its output in $WORK/out and $WORK/err.
expect() {
  local want="$1"
  shift
  "$CLI" "$@" >"$WORK/out" 2>"$WORK/err"
  local got=$?
  [ "$got" = "$want" ] || fail "frondel-cli $* exited $got, expected $want: $(head -c 300 "$WORK/err")"
}

# The tool itself links no Qt; only frondel-cli-desktop, which it runs for --pdf and
# --show, does.
if command -v readelf >/dev/null 2>&1; then
  readelf -d "$CLI" | grep -q 'NEEDED.*libQt6' && fail "frondel-cli links Qt: $(readelf -d "$CLI" | grep -o 'libQt6[A-Za-z]*' | sort -u | tr '\n' ' ')"
fi

# formats --mime: the MIME types of the one table of formats, which the desktop file
# claims; each of the program's own is described in the shared MIME file with the
# format's extensions.
expect 0 formats --mime
types="$(cat "$WORK/out")"
[ -n "$types" ] || fail "formats --mime printed nothing"
expect 0 formats
while IFS=$'\t' read -r name exts can; do
  for e in ${exts//,/ }; do
    [ "$e" = "-" ] && continue
    case "$name" in xml | tre) ;; *) continue ;; esac
    grep -q "pattern=\"\*$e\"" "$SRC/data/frondel-mime.xml" || fail "frondel-mime.xml has no *$e for $name"
  done
done <"$WORK/out"
for t in $types; do
  case "$t" in application/x-frondel-*) grep -q "type=\"$t\"" "$SRC/data/frondel-mime.xml" ||
    fail "frondel-mime.xml does not describe $t" ;; esac
done
[ "$(sed -n 's/^MimeType=//p' "$BUILD/bin/frondel.desktop")" = "$(printf '%s;' $types)" ] ||
  fail "the desktop file does not list the formats' MIME types"

# tree: one tab-separated line per node.
expect 0 tree "$FIX/sample.tre"
printf '0\tRoot\tRoot\t0\tRoot\t\n1\t1_000001\tClose\t1\tFruit\tC:\\\\data\n2\t2_000002\tLeaf\t0\tApple\t\n1\t1_000003\tClose\t3\tNuts\ta\\tb\n' >"$WORK/want"
cmp -s "$WORK/out" "$WORK/want" || fail "tree sample.tre printed: $(cat -A "$WORK/out")"
[ -s "$WORK/err" ] && fail "tree sample.tre wrote to stderr: $(cat "$WORK/err")"

# convert: text tree -> XML -> text tree keeps shape, texts and images of what XML holds,
# and XML -> XML gives the file back.
expect 0 convert "$FIX/sample.xml" "$WORK/a.xml"
cmp -s "$WORK/a.xml" "$FIX/sample.xml" || fail "xml -> xml changed the file"
# The text tree's tags and types do not fit in XML: said, and nothing written without --lossy.
expect 1 convert "$FIX/sample.tre" "$WORK/b.xml"
[ -e "$WORK/b.xml" ] && fail "a lossy convert wrote its target"
grep -qx 'frondel-cli: An XML file cannot hold this tree exactly:' "$WORK/err" || fail "lossy convert: $(cat "$WORK/err")"
grep -qx '  2 nodes have tags or types that XML cannot keep' "$WORK/err" || fail "lossy convert: $(cat "$WORK/err")"
grep -q 'was not written (--lossy writes it anyway)$' "$WORK/err" || fail "lossy convert: $(cat "$WORK/err")"
expect 0 convert "$FIX/sample.tre" "$WORK/b.xml" --lossy
expect 0 convert "$WORK/b.xml" "$WORK/c.tre"
expect 0 convert "$WORK/c.tre" "$WORK/d.xml"
cmp -s "$WORK/b.xml" "$WORK/d.xml" || fail "tre -> xml -> tre -> xml changed the XML file"

# A read that stops early: the boxes in one line each, with no line-end escapes and no
# advice meant for the window, the tree read so far, and a failed run (--partial accepts it).
printf 'VERSION 1.00\r\n0|2|0|My plan|Root|\r\n1|0|0|A|Leaf|\r\n' >"$WORK/short.tre"
expect 1 tree "$WORK/short.tre"
[ "$(head -n 1 "$WORK/out")" = $'0\tRoot\tRoot\t0\tMy plan\t' ] || fail "the root line did not name the root: $(cat -A "$WORK/out")"
grep -q '^box: Errore.TreeReadNodes: .* Only part of ' "$WORK/err" || fail "partial tree: $(cat "$WORK/err")"
grep -qF '\r\n' "$WORK/err" && fail "a box shows line ends as \\r\\n: $(cat "$WORK/err")"
grep -q 'Saving over' "$WORK/err" && fail "the window's advice reached the tool: $(cat "$WORK/err")"
tail -n 1 "$WORK/err" | grep -q '^frondel-cli: reading .* reported a failure' || fail "partial tree: $(tail -n 1 "$WORK/err")"
expect 0 tree "$WORK/short.tre" --partial

# print: the bold root between **.
expect 0 print "$FIX/sample.tre"
[ "$(head -n 1 "$WORK/out")" = "**Root**" ] || fail "print: first line $(head -n 1 "$WORK/out")"

# print --pdf: a PDF file and nothing on standard output.
expect 0 print "$FIX/sample.tre" --pdf "$WORK/tree.pdf"
[ "$(head -c 5 "$WORK/tree.pdf" 2>/dev/null)" = "%PDF-" ] || fail "print --pdf wrote no PDF file"
[ -s "$WORK/out" ] && fail "print --pdf wrote to stdout"
if command -v pdftotext >/dev/null 2>&1; then
  pdftotext "$WORK/tree.pdf" - | grep -q "Apple" || fail "the PDF does not hold the printed tree"
fi
expect 1 print "$FIX/sample.tre" --pdf "$WORK/no/such/folder/tree.pdf"
grep -q '^box: Errore.treeexpandall: ' "$WORK/err" || fail "failed PDF printout: no box line: $(cat "$WORK/err")"

# options: the dialog built from a settings file, which is left as it was.
cp "$FIX/options.ini" "$WORK/o.ini"
expect 0 options "$WORK/o.ini"
grep -q $'^tab\tTAB1\tGenerale$' "$WORK/out" || fail "options: no tab line"
cmp -s "$WORK/o.ini" "$FIX/options.ini" || fail "options changed the settings file"

# form: the model's controls on fraRight / TabStrip1, the tabs last.
expect 0 form "$FIX/sample.frm"
grep -q $'^txtName\ttextbox\tFRA1\t1950\t380\t3000\t' "$WORK/out" || fail "form: txtName not on the grid"
[ "$(tail -n 1 "$WORK/out")" = $'tab\tTAB2\tMore' ] || fail "form: last line $(tail -n 1 "$WORK/out")"
expect 1 form "$WORK/missing.frm"

# Exit statuses and the usage text.
expect 1 tree "$WORK/missing.xml"
expect 2 tree
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "a usage error printed more than one line: $(cat "$WORK/err")"
grep -q '(try frondel-cli --help)$' "$WORK/err" || fail "a usage error does not point to --help: $(cat "$WORK/err")"
expect 2 nosuchcommand
expect 0 --help
grep -q 'convert IN OUT' "$WORK/out" || fail "--help does not list convert"

if [ "$FAILS" -gt 0 ]; then
  echo "cli_commands: $FAILS failure(s)" >&2
  exit 1
fi
echo "cli_commands: all checks passed"
