#!/usr/bin/env bash
# The layers as the build links them: every file under src/<layer>/ may include headers
# of its own layer and of the layers its library frondel_<layer> links (directly or
# through another layer), nothing else. The links are read from layers.txt, which the
# configure step writes into the build folder ("layer: linked layers" per line), so the
# check follows the CMake files rather than a copy of them. Every folder of src/ must be
# a layer. Before checking the sources, the checker is run on a small tree with one wrong
# include, which it must report.
# Arguments: the build folder and the source folder.
set -uo pipefail
BUILD="$1"
SRC="$2"
LINKS="$BUILD/layers.txt"
if [ ! -f "$LINKS" ]; then
  echo "layers: FAIL: $LINKS is missing (configure the build first)" >&2
  exit 1
fi

# check_layers <src folder> <layers file>: prints one line per include that crosses the
# layers; exits 1 when there was any.
check_layers() {
  local root="$1" links="$2"
  local -A direct=() allowed=()
  local line layer deps
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    layer="${line%%:*}"
    deps="${line#*:}"
    direct[$layer]="$deps"
  done <"$links"

  # allowed[layer]: the layer itself and everything it reaches through its links.
  local todo seen next d
  for layer in "${!direct[@]}"; do
    seen=" $layer "
    todo="${direct[$layer]}"
    while [ -n "${todo// /}" ]; do
      next=""
      for d in $todo; do
        case "$seen" in *" $d "*) continue ;; esac
        seen+="$d "
        next+=" ${direct[$d]:-}"
      done
      todo="$next"
    done
    allowed[$layer]="$seen"
  done

  local bad=0 dir name file num inc target
  for dir in "$root"/*/; do
    name="$(basename "$dir")"
    if [ -z "${allowed[$name]+x}" ]; then
      echo "src/$name is not a layer: it has no library in $links" >&2
      bad=1
    fi
  done
  for layer in "${!allowed[@]}"; do
    [ -d "$root/$layer" ] || continue
    while IFS= read -r -d '' file; do
      while IFS=: read -r num inc; do
        target="${inc#*\"}"
        target="${target%%\"*}"
        if [[ "$target" == ../* || "$target" == */../* ]]; then
          echo "${file#"$root"/}:$num: includes \"$target\": a path that leaves its folder" >&2
          bad=1
          continue
        fi
        [[ "$target" == */* ]] || continue
        d="${target%%/*}"
        [ -d "$root/$d" ] || continue
        case "${allowed[$layer]}" in *" $d "*) continue ;; esac
        echo "${file#"$root"/}:$num: includes \"$target\", but frondel_$layer does not link frondel_$d" >&2
        bad=1
      done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
  done
  return "$bad"
}

# The checker itself: a tree in which the document reaches up into the formats.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src/support" "$WORK/src/document" "$WORK/src/formats"
printf '#pragma once\n' >"$WORK/src/support/a.h"
printf '#pragma once\n' >"$WORK/src/formats/b.h"
printf '#include "support/a.h"\n#include <vector>\n#include "formats/b.h"\n' >"$WORK/src/document/c.cpp"
printf '#include "document/c.h"\n#include "support/a.h"\n' >"$WORK/src/formats/d.cpp"
printf 'support: \ndocument: support\nformats: document\n' >"$WORK/layers.txt"
if check_layers "$WORK/src" "$WORK/layers.txt" 2>"$WORK/out"; then
  echo "layers: FAIL: the checker passed a document file that includes a formats header" >&2
  exit 1
fi
if ! grep -q '^document/c.cpp:3: includes "formats/b.h", but frondel_document does not link frondel_formats$' "$WORK/out" ||
  [ "$(wc -l <"$WORK/out")" -ne 1 ]; then
  echo "layers: FAIL: the checker reported other than the one wrong include:" >&2
  cat "$WORK/out" >&2
  exit 1
fi

if ! check_layers "$SRC/src" "$LINKS"; then
  echo "layers: FAIL: the includes above cross the layers the build links" >&2
  exit 1
fi
echo "layers: ok"
