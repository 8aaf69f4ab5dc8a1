#!/usr/bin/env bash
# Installs Frondel into a temporary prefix and unpacks the Debian package made by CPack,
# then runs both installed programs from each place as a user with a temporary home and
# XDG folders: frondel-cli converts a file; the editor starts on the offscreen platform
# and makes the user's FRONDEL.ini from the shipped default; an option changed in the
# options dialog (real window, keyboard) lands in the user's file, not in share/.
# Also validates the desktop file, the AppStream metainfo and the man pages (against the
# programs' --help too), checks which files the MIME types claim, and runs lintian on the
# package when it is installed.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$2" && pwd)"
WORK="$(mktemp -d)"
EDITOR_PID=""
cleanup() {
  [ -n "$EDITOR_PID" ] && kill "$EDITOR_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
FAILS=0
fail() {
  echo "installed_layout: FAIL: $*" >&2
  FAILS=$((FAILS + 1))
}
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "installed_layout: FAIL: $1 is missing (scripts/deps.sh installs it)" >&2; exit 1; }
}
for tool in cmake cpack dpkg-deb desktop-file-validate appstreamcli man groff update-mime-database gio; do need "$tool"; done

# ---- validators ----
desktop-file-validate "$BUILD/bin/frondel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$SRC/data/frondel.metainfo.xml" >"$WORK/as.log" 2>&1 || fail "appstreamcli: $(cat "$WORK/as.log")"
for page in "$SRC/data/frondel.1" "$SRC/data/frondel-cli.1"; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings $page: $warnings"
  warnings="$(groff -z -ww -man "$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff -ww $page: $warnings"
done
bash -n "$SRC/data/frondel-cli.bash" || fail "the bash completion does not parse"

# The desktop entry claims the program's own types only, not every XML file (the list is
# made from the table of file formats when the program is built).
mimes="$(sed -n 's/^MimeType=//p' "$BUILD/bin/frondel.desktop")"
[ "$mimes" = "application/x-frondel-xml;application/x-frondel-tree;text/x-opml+xml;text/markdown;application/x-frondel-json;" ] ||
  fail "the desktop entry claims $mimes"

# The man pages name the options --help names, and no others; frondel-cli's lists the
# same exit statuses.
options_of() { grep -o -- '--[a-z][a-z-]*' | sort -u; }
for program in frondel frondel-cli; do
  from_help="$("$BUILD/bin/$program" --help | options_of)"
  from_page="$(sed 's/\\-/-/g' "$SRC/data/$program.1" | options_of)"
  [ "$from_help" = "$from_page" ] ||
    fail "$program.1 and --help name different options: $(diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]' | tr '\n' ' ')"
done
statuses_help="$("$BUILD/bin/frondel-cli" --help | sed -n '/^Exit status:/,/^  frondel-cli --help/p' | grep -o '^  [0-9] ' | tr -d ' ' | tr '\n' ' ')"
statuses_page="$(sed -n '/^\.SH EXIT STATUS/,/^\.SH FILES/p' "$SRC/data/frondel-cli.1" | sed -n 's/^\.B \([0-9]\)$/\1/p' | tr '\n' ' ')"
[ -n "$statuses_help" ] && [ "$statuses_help" = "$statuses_page" ] ||
  fail "exit statuses of --help ($statuses_help) and frondel-cli.1 ($statuses_page) differ"

# ---- install and package ----
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { fail "cmake --install: $(tail -5 "$WORK/install.log")"; exit 1; }
(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 ||
  { fail "cpack: $(tail -5 "$WORK/cpack.log")"; exit 1; }
VERSION="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")"
DEB="$WORK/pkg/frondel_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { fail "no package $DEB: $(ls "$WORK/pkg")"; exit 1; }
depends="$(dpkg-deb -f "$DEB" Depends)"
for lib in libc6 libqt6widgets6 libqt6printsupport6; do
  [[ "$depends" == *"$lib"* ]] || fail "the package does not depend on $lib: $depends"
done
dpkg-deb -x "$DEB" "$WORK/root" || { fail "dpkg-deb -x"; exit 1; }

for f in bin/frondel bin/frondel-cli libexec/frondel/frondel-cli-desktop share/frondel/FRONDEL.ini share/frondel/icons/misc/book.ico \
  share/applications/frondel.desktop share/mime/packages/frondel.xml share/metainfo/frondel.metainfo.xml \
  share/icons/hicolor/scalable/apps/frondel.svg share/icons/hicolor/48x48/apps/frondel.png \
  share/icons/hicolor/128x128/apps/frondel.png share/man/man1/frondel.1.gz share/man/man1/frondel-cli.1.gz \
  share/bash-completion/completions/frondel-cli share/doc/frondel/copyright share/doc/frondel/changelog.gz; do
  [ -e "$PREFIX/$f" ] || fail "cmake --install left out $f"
  [ -e "$WORK/root/usr/$f" ] || fail "the package leaves out usr/$f"
done
for page in frondel.1 frondel-cli.1; do
  gzip -dc "$WORK/root/usr/share/man/man1/$page.gz" | cmp -s - "$SRC/data/$page" || fail "the packaged $page.gz is not data/$page"
done
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$WORK/lintian.log")"
else
  echo "installed_layout: lintian is missing (scripts/deps.sh installs it): the package was not linted" >&2
fi
[ -e "$PREFIX/bin/FRONDEL.ini" ] && fail "an installed program must not have FRONDEL.ini beside it"

# ---- run the installed programs ----
# check_installed NAME PREFIX: runs the programs installed under PREFIX.
check_installed() {
  local name="$1" prefix="$2"
  local user="$WORK/user-$name"
  mkdir -p "$user/home"
  local env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$user/home" XDG_CONFIG_HOME="$user/config"
             XDG_STATE_HOME="$user/state" XDG_DATA_HOME="$user/data")
  local cli="$prefix/bin/frondel-cli" editor="$prefix/bin/frondel"
  local shipped="$prefix/share/frondel/FRONDEL.ini" ini="$user/config/frondel/FRONDEL.ini"
  cp "$shipped" "$WORK/shipped-$name.ini"

  [ "$("${env[@]}" "$cli" --version)" = "frondel-cli $VERSION" ] || fail "$name: frondel-cli --version"
  [ "$("${env[@]}" "$editor" --version)" = "frondel $VERSION" ] ||
    fail "$name: frondel --version (it must not need a display)"
  "${env[@]}" "$editor" --help | grep -q '^Usage: frondel' || fail "$name: frondel --help"

  "${env[@]}" "$cli" convert "$SRC/tests/fixtures/cli/sample.tre" "$user/sample.xml" --lossy 2>"$WORK/err" ||
    fail "$name: frondel-cli convert: $(cat "$WORK/err")"
  "${env[@]}" "$cli" tree "$user/sample.xml" | grep -q 'Apple' || fail "$name: the converted file lacks its nodes"
  # A PDF printout: frondel-cli hands it to frondel-cli-desktop in libexec/frondel.
  "${env[@]}" "$cli" print "$user/sample.xml" --pdf "$user/sample.pdf" 2>"$WORK/err" ||
    fail "$name: frondel-cli print --pdf: $(cat "$WORK/err")"
  [ "$(head -c 5 "$user/sample.pdf" 2>/dev/null)" = "%PDF-" ] || fail "$name: print --pdf wrote no PDF file"

  # The installed MIME types: the editor's XML file by its content, other XML files stay
  # application/xml, text trees by their name.
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "$name: update-mime-database"
  printf '<?xml version="1.0"?>\n<note><to>x</to></note>\n' >"$user/note.xml"
  printf '<note><to>x</to></note>\n' >"$user/bare.xml"
  cp "$SRC/tests/fixtures/cli/sample.tre" "$user/sample.tre"
  # A JSON tree by its content; other JSON files stay application/json.
  "${env[@]}" "$cli" convert "$SRC/tests/fixtures/cli/sample.tre" "$user/sample.json" 2>"$WORK/err" ||
    fail "$name: frondel-cli convert to JSON: $(cat "$WORK/err")"
  printf '{"a": 1}\n' >"$user/other.json"
  local file want got
  for file in sample.xml:application/x-frondel-xml note.xml:application/xml bare.xml:application/xml \
    sample.tre:application/x-frondel-tree sample.json:application/x-frondel-json other.json:application/json; do
    want="${file#*:}"
    got="$("${env[@]}" XDG_DATA_HOME="$prefix/share" gio info -a standard::content-type "$user/${file%%:*}" 2>/dev/null |
      sed -n 's/^ *standard::content-type: //p')"
    [ "$got" = "$want" ] || fail "$name: ${file%%:*} is $got, not $want"
  done

  # First start of the editor: the user's settings are made from the shipped default.
  "${env[@]}" QT_QPA_PLATFORM=offscreen "$editor" >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$ini" ] && break
    kill -0 "$EDITOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$EDITOR_PID" 2>/dev/null || fail "$name: the editor ended at start: $(cat "$WORK/editor.log")"
  kill "$EDITOR_PID" 2>/dev/null
  wait "$EDITOR_PID" 2>/dev/null
  EDITOR_PID=""
  cmp -s "$ini" "$shipped" || fail "$name: the first start did not copy the default settings to $ini"

  # An option changed in the real options dialog is written to the user's file.
  if [ -n "${DISPLAY:-}" ]; then
    "${env[@]}" DISPLAY="$DISPLAY" "$editor" >"$WORK/editor.log" 2>&1 &
    EDITOR_PID=$!
    local win dlg
    if win="$(xsession_wait_window '^FRONDEL')"; then
      # File menu, up past Quit to Configure.
      xsession_keys "$win" alt+f Up Up Return
      if dlg="$(xsession_wait_window '^Opzioni|^Options|^Configur')"; then
        # Clicks inside the dialog (its layout is in twips, 15 to a pixel): the drag-and-drop
        # check box of the first page at 274, 84, then OK (120, 4920, 1095 x 375 twips).
        sleep 0.3
        xdotool mousemove --window "$dlg" 274 84 click 1
        sleep 0.3
        xdotool mousemove --window "$dlg" 44 340 click 1
        for i in $(seq 1 50); do
          grep -q '^DRAGDROP=.*|-1|0' "$ini" && break
          sleep 0.1
        done
        grep -q '^DRAGDROP=.*|-1|0' "$ini" || fail "$name: the changed option is not in $ini: $(grep DRAGDROP "$ini")"
      else
        fail "$name: the options dialog did not open"
      fi
    else
      fail "$name: the editor window did not show: $(cat "$WORK/editor.log")"
    fi
    kill "$EDITOR_PID" 2>/dev/null
    wait "$EDITOR_PID" 2>/dev/null
    EDITOR_PID=""
  fi
  cmp -s "$shipped" "$WORK/shipped-$name.ini" || fail "$name: the shipped settings in share/ were changed"
  [ -e "$prefix/bin/FRONDEL.ini" ] && fail "$name: a settings file appeared beside the installed program"
  [ -z "$(ls -A "$prefix/bin" | grep -v '^frondel\(-cli\)\?$')" ] || fail "$name: files appeared in bin/: $(ls "$prefix/bin")"
}

# shellcheck source=tests/scripts/lib/xsession.sh
source "$SRC/tests/scripts/lib/xsession.sh"
if ! command -v Xvfb >/dev/null 2>&1 || ! xsession_start; then
  fail "no X session for the options dialog"
fi
# The session's own exit trap replaced ours: both run.
trap 'xsession_stop; cleanup' EXIT

check_installed prefix "$PREFIX"
check_installed package "$WORK/root/usr"

if [ "$FAILS" -gt 0 ]; then
  echo "installed_layout: $FAILS failure(s)" >&2
  exit 1
fi
echo "installed_layout: ok"
