#!/usr/bin/env bash
# usage: vireo_pack_npc_places_test.sh VIREO_PACK DEMO
# "vireo-pack check" over the interest definitions and the home positions that name the
# townsfolk's AI points: the demo's pass; an interest row shorter than its 8 bytes, one whose
# slot lies past the 64 slots, one sharing another's slot and an AI point numbered past 15 each
# fail with the sheet and the row.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the two sheets, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_npcinte_def.txt" "$WORK/hp0100.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}
demo() {
  cp "$DEMO/sheets/r_npcinte_def.txt" "$DEMO/field/hp0100.txt" "$WORK/"
}

demo
check demo
[ $status -eq 0 ] || fail "demo: $(grep FAILED "$WORK/out.txt")"
for line in 'db/demo.xkq:r_npcinte_def npc-places ok' 'db/demo.xkq:hp0100 npc-places ok'; do
  grep -qxF "$line" "$WORK/out.txt" || fail "no check line $line: $(grep npc-places "$WORK/out.txt")"
done

# name | sheet | what replaces it | the report
cases=(
  "slot past 63|r_npcinte_def|row look_far look_far 64|row look_far: its slot 64 lies past the 64 interest slots (0-63)"
  "shared slot|r_npcinte_def|row look_twin look_twin 63|row look_twin: its slot 63 is row look_demo's too"
  "short row|r_npcinte_def|short|row look_demo: shorter than its 8 bytes"
  "point past 15|hp0100|row ms_16 0 0 0 0|the AI point \"ms_16\" is not numbered 00-15"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name sheet row report <<< "$c"
  demo
  if [ "$row" = short ]; then
    printf 'sheet r_npcinte_def\nfield sWord0\nrow look_demo look_demo\n' > "$WORK/r_npcinte_def.txt"
  else
    echo "$row" >> "$WORK/$sheet.txt"
  fi
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qxF "db/case.xkq:$sheet npc-places FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F npc-places "$WORK/out.txt")"
  [ "$(grep -c 'FAILED' "$WORK/out.txt")" -eq 1 ] || fail "$name: other lines fail: $(grep FAILED "$WORK/out.txt")"
done
echo "ok"
