#!/usr/bin/env bash
# usage: vireo_pack_ground_material_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a layout whose attribute face names ground materials and the
# resident attribute-effect sheet: a material the demo set gives a step-sound pack passes; one
# no set names, one past the 34 materials and a folder without the sheet fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/area.phb.txt" <<'TEXT'
body area
mesh ground
vertex -5 0 -5
vertex 5 0 -5
vertex 5 0 5
vertex -5 0 5
triangle 0 2 3
triangle 0 1 2
TEXT
"$PACK" phb "$WORK/area.phb.txt" "$WORK/area.phb" || fail "phb"
"$PACK" xkq "$WORK/attreff.xkq" "$SHEETS/r_attreff.txt" > /dev/null || fail "the attribute-effect sheet"
"$PACK" xkq "$WORK/other.xkq" "$SHEETS/r_stream.txt" > /dev/null || fail "another sheet"

check() {  # sheets, materials of the two rows: writes the layout and a data folder, leaves out.txt
  {
    echo "attrcolumn ground MainArea 8 1 1"
    echo "attrcolumn ground Material 8 $2 $3"
    echo "attribute ground 0 0.01 0 area"
    echo "marker start 0 0 0 0"
  } > "$WORK/layout.txt"
  "$PACK" layout "$WORK/layout.txt" "$WORK/t.lyb" || fail "layout $2 $3"
  {
    echo "1:sheets:0:Sheets $WORK/$1.xkq plain sys/resident.xkq"
    echo "1:layout:0:Map $WORK/t.lyb plain map/t.lyb"
  } > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

check attreff 1 1
[ $status -eq 0 ] || fail "soil: $(cat "$WORK/out.txt")"
grep -q '^map/t.lyb:Material ground-materials ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# sheets | materials | the report
cases=(
  "attreff|1 5|map/t.lyb: material 5 has a foot-sound pack in no attribute-effect set"
  "attreff|40 1|map/t.lyb: material 40 is none of the 34 materials"
  "other|1 1|no r_attreff among the resident sheets"
)
for row in "${cases[@]}"; do
  IFS='|' read -r sheets materials report <<< "$row"
  read -r first second <<< "$materials"
  check "$sheets" "$first" "$second"
  [ $status -eq 1 ] || fail "$materials over $sheets: status $status"
  grep -qF "map/t.lyb:Material ground-materials FAILED: $report" "$WORK/out.txt" ||
    fail "$materials over $sheets: $(grep -F ground-materials "$WORK/out.txt")"
done
echo "ok"
