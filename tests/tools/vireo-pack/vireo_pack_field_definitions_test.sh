#!/usr/bin/env bash
# usage: vireo_pack_field_definitions_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the map's NPC and field-object definitions
# with the character records and the reward chains: the demo's pass; an NPC whose body has no
# character record, an object whose body or treasure chain the data lacks and a treasure without
# its opened look fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the two definition sheets of $WORK with the demo's records, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_npc_def.txt" "$WORK/r_fao_def.txt" "$SHEETS/r_charaspec.txt" \
    "$SHEETS/r_treasurebox.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_npc_def.txt" "$SHEETS/r_fao_def.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
for line in 'db/demo.xkq:r_npc_def npc-definitions ok' 'db/demo.xkq:r_fao_def object-definitions ok'; do
  grep -qxF "$line" "$WORK/out.txt" || fail "no check line $line: $(cat "$WORK/out.txt")"
done

# name | sheet | row | kind | the report
cases=(
  "no body|r_npc_def|keyed smith sStartId=smith sSpecId=c999 u11Index=2|npc-definitions|NPC \"smith\" names the character \"c999\", which r_charaspec has no record for"
  "no object body|r_fao_def|keyed pm_box sSpec=f999 sName=pm_box u16Index=4|object-definitions|object \"pm_box\" names the character \"f999\", which r_charaspec has no record for"
  "no chain|r_fao_def|keyed pm_box sSpec=f066 sName=pm_box sTreasureId=tb_none u16Index=4|object-definitions|object \"pm_box\" names the treasure \"tb_none\", which r_treasurebox has no record for"
  "no opened look|r_fao_def|keyed pm_box sSpec=e001 sName=pm_box sTreasureId=tb_set_001 u16Index=4|object-definitions|object \"pm_box\": its opened look \"e00101\" has no record in r_charaspec"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name sheet row kind report <<< "$c"
  cp "$SHEETS/r_npc_def.txt" "$SHEETS/r_fao_def.txt" "$WORK/"
  { grep -E '^(sheet|field) ' "$SHEETS/$sheet.txt"; echo "$row"; } > "$WORK/$sheet.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:$sheet $kind FAILED: $report" "$WORK/out.txt" || fail "$name: $(grep -F "$kind" "$WORK/out.txt")"
done
echo "ok"
