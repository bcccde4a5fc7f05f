#!/usr/bin/env bash
# usage: vireo_pack_battle_tables_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the battle-scene tables, the battle scenes,
# the battle characters' records, the abilities and the damage sources: the demo's pass; a
# table whose slot names a scene the data lacks, a scene that places no enemy or any enemy
# without a record, an enemy ability the data lacks or one without a damage source (or with one
# the data lacks), or a chain to a missing table fails with its line. A slot of weight 0 is
# never chosen and is not read.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the tables and scenes of $WORK with the demo's records, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_btstab.txt" "$WORK/r_bt_scene.txt" "$WORK/r_bt_chspec.txt" \
    "$WORK/r_bt_ability.txt" "$SHEETS/r_damagesrc.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_btstab.txt" "$SHEETS/r_bt_scene.txt" "$SHEETS/r_bt_chspec.txt" "$SHEETS/r_bt_ability.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_btstab battle-tables ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | table row | extra scene row | extra enemy row | extra ability row | the report
cases=(
  "missing scene|keyed bt_a iWord0=1 iWord1=7 iWord26=0x0101||||table \"bt_a\" slot 1 names the battle scene 7, which r_bt_scene has no record for"
  "no enemy|keyed bt_b iWord0=9 iWord26=0x01|keyed btsc00009 sMapSetId0=mapset_wg|||table \"bt_b\" slot 0: btsc00009 places no enemy"
  "unknown enemy|keyed bt_c iWord0=9 iWord26=0x01|keyed btsc00009 sEntryBtChSpec1=bte404|||table \"bt_c\" slot 0: btsc00009 names the enemy \"bte404\", which r_bt_chspec has no record for"
  "unknown second enemy|keyed bt_c iWord0=9 iWord26=0x01|keyed btsc00009 sEntryBtChSpec1=bte001 s10EntryBtChSpec2=bte405|||table \"bt_c\" slot 0: btsc00009 names the enemy \"bte405\", which r_bt_chspec has no record for"
  "unknown ability|keyed bt_f iWord0=9 iWord26=0x01|keyed btsc00009 sEntryBtChSpec1=bte009|keyed bte009 sCharaSpec=e001 sAbility0=ab_bite sAbility1=ab_gone||table \"bt_f\" slot 0: btsc00009 enemy \"bte009\" names the ability \"ab_gone\", which r_bt_ability has no record for"
  "no damage source|keyed bt_g iWord0=9 iWord26=0x01|keyed btsc00009 sEntryBtChSpec1=bte009|keyed bte009 sCharaSpec=e001 sAbility0=ab_hush|keyed ab_hush fDistanceMax=1.5 u8AbilityKind=2 u4Lv=1|table \"bt_g\" slot 0: btsc00009 enemy \"bte009\": its ability \"ab_hush\" names no damage source"
  "unknown damage source|keyed bt_h iWord0=9 iWord26=0x01|keyed btsc00009 sEntryBtChSpec1=bte009|keyed bte009 sCharaSpec=e001 sAbility0=ab_hush|keyed ab_hush sRtDamSrc=dmg_gone u8AbilityKind=2 u4Lv=1|table \"bt_h\" slot 0: btsc00009 enemy \"bte009\": its ability \"ab_hush\" names the damage source \"dmg_gone\", which r_damagesrc has no record for"
  "missing next table|keyed bt_d iWord0=1 sNextTable=bt_gone iWord26=0x01||||table \"bt_d\" names the table \"bt_gone\", which r_btstab has no record for"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row scene enemy ability report <<< "$c"
  { grep -E '^(sheet|field) ' "$SHEETS/r_btstab.txt"; echo "$row"; } > "$WORK/r_btstab.txt"
  { cat "$SHEETS/r_bt_scene.txt"; echo "$scene"; } > "$WORK/r_bt_scene.txt"
  { cat "$SHEETS/r_bt_chspec.txt"; echo "$enemy"; } > "$WORK/r_bt_chspec.txt"
  { cat "$SHEETS/r_bt_ability.txt"; echo "$ability"; } > "$WORK/r_bt_ability.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_btstab battle-tables FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F battle-tables "$WORK/out.txt")"
done
# A slot of weight 0 names what it likes: never chosen, never read.
{ grep -E '^(sheet|field) ' "$SHEETS/r_btstab.txt"; echo "keyed bt_e iWord0=1 iWord1=77 iWord26=0x01"; } > "$WORK/r_btstab.txt"
cp "$SHEETS/r_bt_scene.txt" "$SHEETS/r_bt_chspec.txt" "$SHEETS/r_bt_ability.txt" "$WORK/"
check "weightless"
[ $status -eq 0 ] || fail "a weightless slot: $(grep -F battle-tables "$WORK/out.txt")"
echo "ok"
