#!/usr/bin/env bash
# usage: vireo_pack_field_camera_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the field camera's parameter sets: the demo's
# pass; a package without the walking or the mount's set, with short records, or with a set
# whose camera radius is 0 fails with its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_fldcam.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_fldcam.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_fldcam.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_fldcam field-camera ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

header() { grep -E '^(sheet|field) ' "$SHEETS/r_fldcam.txt"; }
row() { grep -E "^row $1 " "$SHEETS/r_fldcam.txt"; }
# The demo's mount row with its camera radius (record word 34, bits 18-31) cleared.
no_radius() {
  local words
  read -r -a words <<< "$(row fc_pc_gln)"
  words[36]=$(printf '0x%08X' $(( words[36] & 0x3FFFF )))
  echo "${words[*]}"
}
case_text() {  # name: the case's sheet text
  case "$1" in
    walking) header; row fc_pc_gln ;;
    mount) header; row fc_pc_common ;;
    short) printf 'sheet r_fldcam\nfield iWord0\nfield iWord1\nrow fc_pc_common 1 2\nrow fc_pc_gln 1 2\n' ;;
    radius) header; row fc_pc_common; no_radius ;;
  esac
}

# case | the report
cases=(
  "walking|r_fldcam has no parameter set \"fc_pc_common\""
  "mount|r_fldcam has no parameter set \"fc_pc_gln\""
  "short|parameter set \"fc_pc_common\" is shorter than a record (8 bytes)"
  "radius|parameter set \"fc_pc_gln\" has no camera radius"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name report <<< "$c"
  case_text "$name" > "$WORK/r_fldcam.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status: $(cat "$WORK/out.txt")"
  grep -qF "db/case.xkq:r_fldcam field-camera FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F field-camera "$WORK/out.txt")"
done
echo "ok"
