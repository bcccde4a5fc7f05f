#!/usr/bin/env bash
# usage: vireo_pack_battle_placements_test.sh VIREO_PACK DEMO_BATTLE
# "vireo-pack check" over a battle data package: the demo's placement sheets pass; a sheet at
# another version than the package's (which the battle data load refuses), without an enemy, without a party member, with a party slot used twice or outside 0-7, with
# a place that is not a number, or with records cut short fails with one line naming it.
set -euo pipefail
PACK="$1"
BATTLE="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

pack() {  # name sheets...: the package $WORK/name.xkq
  local name="$1"; shift
  "$PACK" xkq "$WORK/$name.xkq" "$@" > /dev/null || fail "$name: package"
}
check() {  # name [sheets...]: packs the sheets (when given), checks, leaves out.txt
  local name="$1"; shift
  [ $# -eq 0 ] || pack "$name" "$@"
  echo "0x4000080000 $WORK/$name.xkq plain db/$name.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$name: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

check demo "$BATTLE/btsc00001.txt" "$BATTLE/btsc00002.txt" "$BATTLE/btsc00003.txt"
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
for scene in btsc00001 btsc00002 btsc00003; do
  grep -q "^db/demo.xkq:$scene battle-placements ok$" "$WORK/out.txt" || fail "no $scene line: $(cat "$WORK/out.txt")"
done

# name | rows | the report
cases=(
  "no enemy|row party0 0 0 0 -3 0 0 0 -3 0|no enemy placed"
  "no party|row enemy0 1 0 0 3 180 0 0 3 180|no party member placed"
  "slot twice|row party0 0 0 0 -3 0 0 0 -3 0;row party1 0 1 0 -3 0 1 0 -3 0;row enemy0 1 0 0 3 180 0 0 3 180|row party1: party slot 0 placed twice"
  "slot past 7|row party0 0x800 0 0 -3 0 0 0 -3 0;row enemy0 1 0 0 3 180 0 0 3 180|row party0: party slot 8 outside 0-7"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name rows report <<< "$c"
  { grep -E '^(sheet|version|field) ' "$BATTLE/btsc00001.txt"; tr ';' '\n' <<< "$rows"; } > "$WORK/btsc00001.txt"
  check "case" "$WORK/btsc00001.txt"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:btsc00001 battle-placements FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F battle-placements "$WORK/out.txt" || cat "$WORK/out.txt")"
done

# A heading that is not a number: the writer refuses one, so the enemy's 180 degrees are
# turned into a quiet NaN in the written package (either byte order).
{ grep -E '^(sheet|version|field) ' "$BATTLE/btsc00001.txt"; printf 'row party0 0 0 0 -3 0 0 0 -3 0\nrow enemy0 1 0 0 3 180 0 0 3 0\n'; } \
  > "$WORK/btsc00001.txt"
pack nan "$WORK/btsc00001.txt"
python3 - "$WORK/nan.xkq" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
for order in "<>":
    found = struct.pack(order + "f", 180.0)
    if data.count(found) == 1:
        data = data.replace(found, struct.pack(order + "I", 0x7FC00000))
        break
else:
    sys.exit("the heading is not in the package once")
open(sys.argv[1], "wb").write(data)
PY
check nan
[ $status -eq 1 ] || fail "not a number: status $status"
grep -qF "db/nan.xkq:btsc00001 battle-placements FAILED: row enemy0: a place or heading that is not a number" "$WORK/out.txt" ||
  fail "not a number: $(cat "$WORK/out.txt")"

# Another version: the battle data load cannot convert it.
sed 's/^version .*/version 0xD3854289/' "$BATTLE/btsc00001.txt" > "$WORK/btsc00001.txt"
check version "$WORK/btsc00001.txt"
[ $status -eq 1 ] || fail "version: status $status"
grep -qF "db/version.xkq:btsc00001 battle-placements FAILED: its version is not the battle data package's (0xDDC6B1C1)" \
  "$WORK/out.txt" || fail "version: $(cat "$WORK/out.txt")"

# Records cut short: a sheet whose fields end before the placement's 36 bytes.
{ grep -E '^(sheet|version) ' "$BATTLE/btsc00001.txt"; printf 'field uKind\nfield fPosX\nrow party0 0 0\nrow enemy0 1 0\n'; } \
  > "$WORK/btsc00001.txt"
check "short" "$WORK/btsc00001.txt"
[ $status -eq 1 ] || fail "short records: status $status"
grep -F "db/short.xkq:btsc00001" "$WORK/out.txt" | grep -q FAILED || fail "short records: $(cat "$WORK/out.txt")"
echo "ok"
