#!/usr/bin/env bash
# usage: vireo_pack_mob_lists_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the mob lists and mob schedules with the
# character records: the demo's pass; a list naming a character the data lacks and a schedule
# naming a list the data lacks (by default or in a window) fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the two mob sheets of $WORK with the demo's records, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_mob_list.txt" "$WORK/r_mob_sch.txt" "$SHEETS/r_charaspec.txt" > /dev/null ||
    fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_mob_list.txt" "$SHEETS/r_mob_sch.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -qxF 'db/demo.xkq:r_mob_list mob-lists ok' "$WORK/out.txt" || fail "no mob-lists line: $(cat "$WORK/out.txt")"

# name | sheet | row | the report
cases=(
  "no body|r_mob_list|keyed ml_square sCharaSpec0=c021 sCharaSpec1=c999|mob list \"ml_square\" names the character \"c999\", which r_charaspec has no record for"
  "no list|r_mob_sch|keyed mob_demo sMobNpcListId=ml_none u5NpcCount=3|mob schedule \"mob_demo\" names the mob list \"ml_none\", which r_mob_list has no record for"
  "no window list|r_mob_sch|keyed mob_demo sMobNpcListId=ml_village sMobNpcListId3=ml_night u5NpcCount=3 u5NpcCount3=2 u5StartHour3=20 u5EndHour3=23|mob schedule \"mob_demo\" names the mob list \"ml_night\", which r_mob_list has no record for"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name sheet row report <<< "$c"
  cp "$SHEETS/r_mob_list.txt" "$SHEETS/r_mob_sch.txt" "$WORK/"
  { grep -E '^(sheet|field) ' "$SHEETS/$sheet.txt"; echo "$row"; } > "$WORK/$sheet.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_mob_list mob-lists FAILED: $report" "$WORK/out.txt" || fail "$name: $(grep -F mob-lists "$WORK/out.txt")"
done
echo "ok"
