#!/usr/bin/env bash
# usage: vireo_pack_effectleaf_test.sh VIREO_PACK DEMO_EFFECTS
# "vireo-pack effectleaf": the demo leaf and leaf-instance texts become "leaf" and "vins"
# binaries that the data-folder check reads; a damaged copy fails the check; bad texts are
# refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" effectleaf "$DEMO/demo.leaf.txt" "$WORK/demo.leaf" || fail "effectleaf leaf"
"$PACK" effectleaf "$DEMO/demo.vins.txt" "$WORK/demo.vins" || fail "effectleaf vins"
[ "$(od -An -c -j4 -N4 "$WORK/demo.leaf" | tr -d ' ')" = leaf ] || fail "leaf type"
[ "$(od -An -c -j4 -N4 "$WORK/demo.vins" | tr -d ' ')" = vins ] || fail "vins type"
# A copy whose version word (main record at 56, version at 28 of it) says 6.
cp "$WORK/demo.leaf" "$WORK/old.leaf"
printf '\x06' | dd of="$WORK/old.leaf" bs=1 seek=84 conv=notrunc status=none
printf '0x0300000073 %s plain effect/demo.leaf\n0x0300000074 %s plain effect/demo.vins\n0x0300000075 %s plain effect/old.leaf\n' \
  "$WORK/demo.leaf" "$WORK/demo.vins" "$WORK/old.leaf" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] || fail "check passed a damaged file: $(cat "$WORK/out.txt")"
grep -qx 'effect/demo.leaf effect-leaf ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
grep -qx 'effect/demo.vins effect-leaf-instance ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
grep -q '^effect/old.leaf effect-leaf FAILED: its version 6 is neither 7 nor 8' "$WORK/out.txt" ||
  fail "check line: $(cat "$WORK/out.txt")"

# name | text | message
cases=(
  "no type line|version 7|no type line"
  "an unknown line|type leaf\nsparkle 1|line 2"
  "a leaf item of the instance kind|type leaf\nitem 0x40001 fx 0|line 2"
  "an instance item of the leaf kind|type vins\nitem 0x1 lf 1|line 2"
  "a group in a leaf binary|type leaf\ngroup 0x60001 g 1|line 2"
  "a group of version 7|type vins\nversion 7\nitem 0x40001 lf 1\ngroup 0x60001 g 0x40001|line 4"
  "a member naming no item|type vins\nversion 8\ngroup 0x60001 g 0x40001|line 3"
  "a version neither 7 nor 8|type leaf\nversion 9|line 2"
  "an id longer than 16|type leaf\nrid abcdefghijklmnopq|line 2"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  set +e
  "$PACK" effectleaf "$WORK/bad.txt" "$WORK/bad.leaf" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -q "$message" "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] || fail "$name: more than one line"
  [ ! -e "$WORK/bad.leaf" ] || fail "$name: an output file was left"
done
echo ok
