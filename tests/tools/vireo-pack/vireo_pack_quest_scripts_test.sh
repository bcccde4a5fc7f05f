#!/usr/bin/env bash
# usage: vireo_pack_quest_scripts_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the quest-control and script id sheets: the
# demo's pass; a quest naming a script id the id sheet lacks, one numbered where the field
# gives no slot (1513), one whose script name is too long and one counted by script ("scm_qst_item"
# as its first clear item) without the counting scripts' ids fail with their line; the last
# board quest, 1512, passes.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name [script ids]: packs $WORK/r_quest_ctrl.txt and the script ids (the demo's), checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_quest_ctrl.txt" "${2:-$SHEETS/r_script.txt}" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_quest_ctrl.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheet: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_quest_ctrl quest-scripts ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"
grep -q 's9ClearItem0=scm_qst_item' "$SHEETS/r_quest_ctrl.txt" || fail "no demo quest is counted by script"

# The demo's quests with the demo's script ids less the count's.
grep -v '^row scm_qst_count ' "$SHEETS/r_script.txt" > "$WORK/r_script.txt"
check uncounted "$WORK/r_script.txt"
[ $status -eq 1 ] || fail "no count script: status $status"
grep -qF 'quest-scripts FAILED: quest "bbd_cmn_003" is counted by the script "scm_qst_count", which r_script has no row for' \
  "$WORK/out.txt" || fail "no count script: $(grep -F quest-scripts "$WORK/out.txt")"

{ grep -E '^(sheet|field) ' "$SHEETS/r_quest_ctrl.txt"; echo "keyed bbd_last iQuestIndex=1512 sIsActiveScript=isActive"; } \
  > "$WORK/r_quest_ctrl.txt"
check last
[ $status -eq 0 ] || fail "quest 1512: $(grep -F quest-scripts "$WORK/out.txt")"

# name | row | the report
cases=(
  "unknown id|keyed bbd_a iQuestIndex=1001 sClearScript=noSuchId|quest \"bbd_a\" names the script \"noSuchId\", which r_script has no row for"
  "no slot|keyed bbd_b iQuestIndex=1513|quest \"bbd_b\" has the number 1513, outside the quest ranges"
  "long name|keyed bbd_c iQuestIndex=1003 sBoardScript=aScriptIdOfSixteen|quest \"bbd_c\" names the script \"aScriptIdOfSixteen\", longer than 15 characters"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row report <<< "$c"
  { grep -E '^(sheet|field) ' "$SHEETS/r_quest_ctrl.txt"; echo "$row"; } > "$WORK/r_quest_ctrl.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_quest_ctrl quest-scripts FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F quest-scripts "$WORK/out.txt")"
done
echo "ok"
