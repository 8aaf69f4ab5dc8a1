#!/usr/bin/env bash
# Bounded fuzzing of every reader: builds the libFuzzer targets (fuzz/) in build-fuzz/
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs each target for
# a fixed time on a working copy of its seed corpus (fuzz/corpus/<name>/ is never
# changed; the working copy in build-fuzz/fuzz-corpus/ grows from run to run), with the
# tokens of its format from fuzz/dict/<name>.dict and, for a target that needs them, the
# libFuzzer options of fuzz/options/<name>.options (one per line, "#" starts a comment;
# they come after the defaults below and so replace them).
#
#   scripts/fuzz.sh <root folder> [jobs]
#
# Prints one line per target. Exits non-zero when the build fails or any target found a
# crash, a leak, a timeout or an out-of-memory; the input that caused it is kept in
# build-fuzz/fuzz-artifacts/ and the target's output in build-fuzz/fuzz-logs/.
# Without clang++ the stage is skipped (exit 0) with a message.
#
# Environment: FRONDEL_FUZZ_TIME seconds per target (default 20).
set -uo pipefail

ROOT="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"
JOBS="${2:-$(nproc 2>/dev/null || echo 2)}"
SECONDS_PER_TARGET="${FRONDEL_FUZZ_TIME:-20}"
BUILD="$ROOT/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang/clang++ not found; fuzzing skipped" >&2
  exit 0
fi

echo "fuzz: building $BUILD" >&2
mkdir -p "$BUILD"
if ! CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
      -DFRONDEL_FUZZ=ON -DFRONDEL_WITH_QT=OFF -DFRONDEL_BENCH=OFF -DBUILD_TESTING=OFF >"$BUILD/fuzz-configure.log" 2>&1; then
  cat "$BUILD/fuzz-configure.log" >&2
  echo "fuzz: configuring failed" >&2
  exit 1
fi
if ! cmake --build "$BUILD" -j"$JOBS"; then
  echo "fuzz: the build failed" >&2
  exit 1
fi

mkdir -p "$BUILD/fuzz-corpus" "$BUILD/fuzz-artifacts" "$BUILD/fuzz-logs"
targets=()
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$(basename "$bin")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets were built" >&2
  exit 1
fi

# Runs one target; its exit status is libFuzzer's.
run_target() {
  local name="$1" short="${1#fuzz_}"
  local corpus="$BUILD/fuzz-corpus/$short" log="$BUILD/fuzz-logs/$name.log"
  mkdir -p "$corpus"
  if [ -d "$ROOT/fuzz/corpus/$short" ]; then
    cp -n "$ROOT/fuzz/corpus/$short"/* "$corpus"/ 2>/dev/null || true
  fi
  local dict=() options=() line
  [ -f "$ROOT/fuzz/dict/$short.dict" ] && dict=(-dict="$ROOT/fuzz/dict/$short.dict")
  if [ -f "$ROOT/fuzz/options/$short.options" ]; then
    while IFS= read -r line; do
      case "$line" in '#'* | '') ;; *) options+=("$line") ;; esac
    done <"$ROOT/fuzz/options/$short.options"
  fi
  local scratch="$BUILD/fuzz-scratch/$short" status
  FRONDEL_FUZZ_SCRATCH="$scratch" "$BUILD/fuzz/$name" "$corpus" "${dict[@]}" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "${options[@]}" >"$log" 2>&1
  status=$?
  rm -rf "$scratch"
  return "$status"
}

# One line per target from its log and exit status.
describe() {
  local name="$1" status="$2" log="$BUILD/fuzz-logs/$1.log" runs cov what artifact
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')"
  if [ "$status" = 0 ]; then
    printf 'fuzz: %-16s ok      %s runs, coverage %s\n' "$name" "${runs:-?}" "${cov:-?}"
    return
  fi
  what="crash"
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then what="timeout"
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then what="out-of-memory"
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then what="leak"
  elif grep -q 'FUZZ INVARIANT BROKEN' "$log"; then what="invariant: $(grep -m1 'FUZZ INVARIANT BROKEN' "$log" | cut -c1-160)"
  elif grep -q 'runtime error:' "$log"; then what="undefined behaviour: $(grep -m1 'runtime error:' "$log" | cut -c1-160)"
  elif grep -q 'ERROR: AddressSanitizer' "$log"; then what="$(grep -m1 'ERROR: AddressSanitizer' "$log" | cut -c1-160)"
  fi
  artifact="$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')"
  printf 'fuzz: %-16s FAILED  %s (exit %s) input: %s log: %s\n' "$name" "$what" "$status" "${artifact:-none}" "$log"
}

echo "fuzz: ${#targets[@]} targets, ${SECONDS_PER_TARGET}s each, $JOBS at a time" >&2
declare -A pids=()
failed=0
next=0
running=0
results=()
while [ "$next" -lt ${#targets[@]} ] || [ "$running" -gt 0 ]; do
  while [ "$next" -lt ${#targets[@]} ] && [ "$running" -lt "$JOBS" ]; do
    name="${targets[$next]}"
    run_target "$name" &
    pids[$!]="$name"
    next=$((next + 1))
    running=$((running + 1))
  done
  # Wait for any one of the running targets.
  wait -n -p done_pid
  status=$?
  name="${pids[$done_pid]}"
  unset "pids[$done_pid]"
  running=$((running - 1))
  results+=("$(describe "$name" "$status")")
  [ "$status" = 0 ] || failed=1
done

printf '%s\n' "${results[@]}" | sort
if [ "$failed" != 0 ]; then
  echo "fuzz: FAILED (inputs in $BUILD/fuzz-artifacts/)" >&2
  exit 1
fi
echo "fuzz: all targets passed" >&2
exit 0
