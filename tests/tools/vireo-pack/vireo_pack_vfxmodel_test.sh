#!/usr/bin/env bash
# usage: vireo_pack_vfxmodel_test.sh VIREO_PACK DEMO_TEXT
# "vireo-pack vfxmodel": the demo effect model text becomes a "vfxm" file of version 4 that the
# data-folder check reads in either byte order; a damaged file fails the check; bad texts are
# refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" vfxmodel "$DEMO" "$WORK/little.vfxm" || fail "vfxmodel"
sed 's/^order little/order big/' "$DEMO" > "$WORK/big.txt"
"$PACK" vfxmodel "$WORK/big.txt" "$WORK/big.vfxm" || fail "vfxmodel big"
[ "$(od -An -tx1 -N8 "$WORK/little.vfxm" | tr -d ' ')" = 010000006d786676 ] || fail "little header"
[ "$(od -An -tx1 -N8 "$WORK/big.vfxm" | tr -d ' ')" = 000000007666786d ] || fail "big header"
[ "$(od -An -tu1 -j8 -N1 "$WORK/little.vfxm" | tr -d ' ')" = 4 ] || fail "version"
# A copy cut short by one byte: its last chunk runs past the end.
head -c "$(($(stat -c %s "$WORK/little.vfxm") - 1))" "$WORK/little.vfxm" > "$WORK/cut.vfxm"
printf '0x0300000070 %s plain effect/little.vfxm\n0x0300000071 %s plain effect/big.vfxm\n0x0300000072 %s plain effect/cut.vfxm\n' \
  "$WORK/little.vfxm" "$WORK/big.vfxm" "$WORK/cut.vfxm" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] || fail "check passed a damaged file: $(cat "$WORK/out.txt")"
grep -qx 'effect/little.vfxm effect-model ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
grep -qx 'effect/big.vfxm effect-model ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
grep -q '^effect/cut.vfxm effect-model FAILED: the effect model reader refuses it' "$WORK/out.txt" ||
  fail "check line: $(cat "$WORK/out.txt")"

# name | text | message
cases=(
  "an unknown item|camera 0|line 1"
  "a missing column|shader 1 0|line 1"
  "an extra column|declaration 0 1|line 1"
  "a name of a type without names|name 2 x|line 1"
  "a parameter without material|float 0 1.0|line 1"
  "five float values|material 1 0 0 0 0 0 0 0\nfloat 0 1 2 3 4 5|line 2"
  "an element past its stride|vertexbuffer 1 8 0 0\nelement 0 3 0 0|line 2"
  "a vertex short of components|vertexbuffer 1 12 0 0\nelement 0 3 0 0\nvertex 1 2|line 3"
  "an index out of range|declaration 40000|line 1"
  "text for a number|node x 0 0 0 0|line 1"
  "model-buffer indices not in pairs|modelbuffer 1 1 1 1 1 1 1 0 4|line 1"
  "an order neither little nor big|order middle|line 1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.vfxm"
  set +e
  "$PACK" vfxmodel "$WORK/bad.txt" "$WORK/bad.vfxm" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.vfxm" ] || fail "$name: an output file was written"
done
# A material whose index array lies 32,768 bytes or more into it cannot be written.
{ echo "material 1 0 0 0 0 0 0 0"; for i in $(seq 1 2800); do echo "float 0 1 2 3"; done; } > "$WORK/big_material.txt"
set +e
"$PACK" vfxmodel "$WORK/big_material.txt" "$WORK/bad.vfxm" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "oversized material: status $status"
[ ! -e "$WORK/bad.vfxm" ] || fail "oversized material: an output file was written"
echo ok
