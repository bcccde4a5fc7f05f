#!/usr/bin/env bash
# usage: vireo_pack_upgrade_families_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the equipment, its upgrade stage tables and
# the materials: the demo's pass (its workshop weapon names its stage table, whose material is
# a material row); a piece naming a missing table, and a stage naming a missing material,
# fail with their lines.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the three sheets of $WORK, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_itemwp.txt" "$WORK/r_bt_upgrade.txt" "$WORK/r_item_mat.txt" > /dev/null ||
    fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

reset() { cp "$SHEETS/r_itemwp.txt" "$SHEETS/r_bt_upgrade.txt" "$SHEETS/r_item_mat.txt" "$WORK/"; }

reset
grep -q '^keyed wea_ea08 .*sUpgradeId=up_ea08' "$WORK/r_itemwp.txt" || fail "the demo weapon names no stage table"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_bt_upgrade upgrade-families ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

sed -i 's/sUpgradeId=up_ea08/sUpgradeId=up_nowhere/' "$WORK/r_itemwp.txt"
check table
[ $status -eq 1 ] || fail "unknown table: status $status"
grep -qF 'db/table.xkq:r_bt_upgrade upgrade-families FAILED: piece wea_ea08: stage table "up_nowhere" is not in r_bt_upgrade' \
  "$WORK/out.txt" || fail "unknown table: $(grep -F upgrade-families "$WORK/out.txt")"

reset
sed -i 's/sMagAtkItemId=mat_ore/sMagAtkItemId=mat_gone/' "$WORK/r_bt_upgrade.txt"
check material
[ $status -eq 1 ] || fail "unknown material: status $status"
grep -qF 'db/material.xkq:r_bt_upgrade upgrade-families FAILED: stage up_ea08: material "mat_gone" is not in r_item_mat' \
  "$WORK/out.txt" || fail "unknown material: $(grep -F upgrade-families "$WORK/out.txt")"
echo "ok"
