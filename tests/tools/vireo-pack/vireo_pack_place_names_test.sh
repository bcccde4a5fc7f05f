#!/usr/bin/env bash
# usage: vireo_pack_place_names_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the navigation map's place names with the
# map layers: the demo's pass; a place of a kind the map does not know or on a layer its map
# does not have fails with its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_place_name.txt with the demo's layers, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_place_name.txt" "$SHEETS/r_map_layer.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_place_name.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_place_name place-names ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

header() { grep -E '^(sheet|field) ' "$SHEETS/r_place_name.txt"; }
case_text() {  # name: the case's sheet text
  header
  case "$1" in
    kind) echo 'row pl_bad 0 0 $pl_bad "" "" 100 1 14 0 0' ;;
    layer) echo 'row pl_bad 0 0 $pl_bad "" "" 100 5 1 0 0' ;;
    other) echo 'row pl_other 0 0 $pl_other "" "" 200 5 1 0 0' ;;
  esac
}

# case | status | the line
cases=(
  "kind|1|FAILED: place \"pl_bad\": kind 14 outside 0-13"
  "layer|1|FAILED: place \"pl_bad\": layer 5 is not a layer of map 100"
  "other|0|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want report <<< "$c"
  case_text "$name" > "$WORK/r_place_name.txt"
  check "case"
  [ $status -eq "$want" ] || fail "$name: status $status: $(cat "$WORK/out.txt")"
  grep -qF "db/case.xkq:r_place_name place-names $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F place-names "$WORK/out.txt")"
done
echo "ok"
