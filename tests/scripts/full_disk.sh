#!/usr/bin/env bash
# Saving onto a really full disk: mounts a small tmpfs, puts an XML tree, a text tree and
# a settings file on it, fills it up to the last 8 KiB and runs the RealFullDisk test of
# test_robust against it: every save runs out of space in the middle of writing and must
# fail with "No space left on device", leaving the old files byte for byte and no
# temporary file behind. Then the FullDiskHistory test keeps its version history on that
# full disk while it saves a document elsewhere: the save must happen all the same.
# Arguments: the build folder and the source folder. Skips (exit 0, with a message) only
# when mounting is not permitted here.
set -uo pipefail
BUILD="$1"
SRC="$2"
TEST="$BUILD/tests/test_robust"
if [ ! -x "$TEST" ]; then
  echo "full_disk: FAIL: $TEST has not been built" >&2
  exit 1
fi
WORK="$(mktemp -d)"
DISK="$WORK/disk"
mkdir -p "$DISK"
cleanup() {
  mountpoint -q "$DISK" 2>/dev/null && umount "$DISK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

if ! mount -t tmpfs -o size=256k,mode=0755 tmpfs "$DISK" 2>"$WORK/mount.err"; then
  echo "full_disk: SKIPPED: mounting a tmpfs is not permitted here ($(head -c 200 "$WORK/mount.err"))" >&2
  exit 0
fi

printf '<?xml version="1.0" standalone="yes"?>\r\n<ROOT>\r\n<old>\r\n</old>\r\n</ROOT>\r\n' >"$DISK/tree.xml"
printf 'VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|0|old|Close|\r\n' >"$DISK/tree.tre"
{
  printf '[Main]\r\nH=Titolo\r\nNAME=Nome|10|Mario\r\n'
  # Comment lines that every rewrite of the file must carry over: 16 KiB of them.
  for i in $(seq 1 256); do printf '; %060d\r\n' "$i"; done
} >"$DISK/FRONDEL.ini"
# Fill every remaining block, then give back 8 KiB: each save below needs more than that,
# so it fails in the middle of writing.
dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null
truncate -s -8192 "$DISK/filler"
if head -c 12288 /dev/zero >"$DISK/probe" 2>/dev/null; then
  echo "full_disk: FAIL: the tmpfs could not be filled" >&2
  exit 1
fi
rm -f "$DISK/probe"

FRONDEL_FULL_DISK_DIR="$DISK" "$TEST" --gtest_filter='RealFullDisk.*' >"$WORK/out" 2>&1
status=$?
if [ "$status" != 0 ] || ! grep -q '\[  PASSED  \] 1 test' "$WORK/out"; then
  cat "$WORK/out" >&2
  echo "full_disk: FAIL" >&2
  exit 1
fi
# The version history on the full disk: the document elsewhere is saved all the same.
FRONDEL_FULL_DISK_DIR="$DISK" "$TEST" --gtest_filter='FullDiskHistory.*' >"$WORK/out" 2>&1
status=$?
if [ "$status" != 0 ] || ! grep -q '\[  PASSED  \] 1 test' "$WORK/out"; then
  cat "$WORK/out" >&2
  echo "full_disk: FAIL (version history on a full disk)" >&2
  exit 1
fi
echo "full_disk: ok (saves on a full tmpfs failed cleanly, old files kept; a full history stopped no save)"
exit 0
