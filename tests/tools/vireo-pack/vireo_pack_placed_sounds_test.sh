#!/usr/bin/env bash
# usage: vireo_pack_placed_sounds_test.sh VIREO_PACK DEMO_MAP
# "vireo-pack check" over a scene pack holding the placed-sound rows or the placed-effect rows:
# the demo's pass; a row not named after a map (location) and block and an instance name past
# 15 characters fail with the row.
set -euo pipefail
PACK="$1"
MAP="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name sheet: packs $WORK/<sheet>.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/$2.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

# sheet | check line | name | row | the report
cases=(
  "sc_soundobjlist|placed-sounds|row name|keyed sebl_000 s10SeName000=crates_hum|row sebl_000: not named sebl_<map>_<block>"
  "sc_soundobjlist|placed-sounds|long name|keyed sebl_000_001 s10SeName000=crates_hum s10SeName001=a_name_of_sixteen|row sebl_000_001: the instance name \"a_name_of_sixteen\" is longer than 15"
  "sc_vfxobjlist|placed-effects|row name|keyed eblk_1_0 s10VfxName000=fx_torch|row eblk_1_0: not named eblk_<location>_<block>"
  "sc_vfxobjlist|placed-effects|long name|keyed eblk_001_000 s10VfxName000=fx_torch s10VfxName001=a_name_of_sixteen|row eblk_001_000: the instance name \"a_name_of_sixteen\" is longer than 15"
)
for sheet in sc_soundobjlist sc_vfxobjlist; do
  line=placed-sounds
  [ "$sheet" = sc_vfxobjlist ] && line=placed-effects
  cp "$MAP/$sheet.txt" "$WORK/"
  check demo "$sheet"
  [ $status -eq 0 ] || fail "demo rows of $sheet: $(cat "$WORK/out.txt")"
  grep -q "^db/demo.xkq:$sheet $line ok\$" "$WORK/out.txt" || fail "no check line for $sheet: $(cat "$WORK/out.txt")"
done
for c in "${cases[@]}"; do
  IFS='|' read -r sheet line name row report <<< "$c"
  { grep -E '^(sheet|version|field) ' "$MAP/$sheet.txt"; echo "$row"; } > "$WORK/$sheet.txt"
  check "case" "$sheet"
  [ $status -eq 1 ] || fail "$sheet, $name: status $status"
  grep -qF "db/case.xkq:$sheet $line FAILED: $report" "$WORK/out.txt" ||
    fail "$sheet, $name: $(grep -F "$line" "$WORK/out.txt")"
done
echo "ok"
