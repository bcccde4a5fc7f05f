#!/usr/bin/env bash
# usage: vireo_pack_equipment_specs_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the equipment and the character specs: the
# demo's pass (its garments name specs of their own); a garment naming a spec the spec sheet
# lacks fails with its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_itemwp.txt and $WORK/r_charaspec.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_itemwp.txt" "$WORK/r_charaspec.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_itemwp.txt" "$SHEETS/r_charaspec.txt" "$WORK/"
grep -q '^keyed cos_travel sWeaponCharaSpecId=cos_travel ' "$WORK/r_itemwp.txt" || fail "the demo garment names no spec"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_itemwp equipment-specs ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

sed -i 's/^keyed cos_robe sWeaponCharaSpecId=cos_robe /keyed cos_robe sWeaponCharaSpecId=cos_nobody /' "$WORK/r_itemwp.txt"
check "case"
[ $status -eq 1 ] || fail "unknown spec: status $status"
grep -qF 'db/case.xkq:r_itemwp equipment-specs FAILED: piece cos_robe: character spec "cos_nobody" is not in r_charaspec' \
  "$WORK/out.txt" || fail "unknown spec: $(grep -F equipment-specs "$WORK/out.txt")"
echo "ok"
