#!/usr/bin/env bash
# usage: vireo_pack_destination_points_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the mission destinations, the places and the
# map layers: the demo's pass; a point with two of its icons on one layer (which the world map
# lists as two rows of the point's one text), or naming a layer or a place the data lacks,
# fails with its line. Icons on different layers are the way a point crosses layers.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs the points of $WORK with the demo's places and layers, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_destpoint.txt" "$SHEETS/r_place_name.txt" "$SHEETS/r_map_layer.txt" \
    > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_destpoint.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_destpoint destination-points ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | point row | the report (the demo's places: gate, square, road and well on layer 1)
cases=(
  "sub-destination on its own layer|row dp_a \$m_a ml0100_01 0 0 0 \"\" pl_gate \"\" \"\" \"\" \"\" 1 0|destination \"dp_a\": the sub-destination \"pl_gate\" lies on layer 1 with its own icon (the world map lists it twice)"
  "two sub-destinations on one layer|row dp_b \$m_b ml0100_02 0 0 0 \"\" pl_gate pl_road \"\" \"\" \"\" 1 0|destination \"dp_b\": the sub-destination \"pl_road\" lies on layer 1 with the sub-destination \"pl_gate\" (the world map lists it twice)"
  "missing layer|row dp_c \$m_c ml0100_09 0 0 0 \"\" \"\" \"\" \"\" \"\" \"\" 1 0|destination \"dp_c\" names the layer \"ml0100_09\", which r_map_layer has no record for"
  "missing place|row dp_d \$m_d ml0100_02 0 0 0 \"\" pl_gone \"\" \"\" \"\" \"\" 1 0|destination \"dp_d\" names the sub-destination \"pl_gone\", which r_place_name has no record for"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row report <<< "$c"
  { grep -E '^(sheet|field) ' "$SHEETS/r_destpoint.txt"; echo "$row"; } > "$WORK/r_destpoint.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_destpoint destination-points FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F destination-points "$WORK/out.txt")"
done
echo "ok"
