#!/usr/bin/env bash
# usage: vireo_pack_teleport_points_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the teleport points and their destinations:
# the demo's pass; a package without the destinations, with a destination row missing or out
# of its point's place, or with a point number used twice fails with its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name and the sheet files: packs them, checks, leaves out.txt
  local name="$1"
  shift
  "$PACK" xkq "$WORK/$name.xkq" "$@" > /dev/null || fail "$name: package"
  echo "1:$name:0:Sheets $WORK/$name.xkq plain db/$name.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$name: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

mkdir -p "$WORK/demo" "$WORK/case"
cp "$SHEETS/r_telepopoint.txt" "$SHEETS/r_telepopoint_1.txt" "$WORK/demo/"
check demo "$WORK/demo/r_telepopoint.txt" "$WORK/demo/r_telepopoint_1.txt"
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_telepopoint teleport-points ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

header() { grep -E '^(sheet|field|version) ' "$SHEETS/$1.txt"; }
row() { grep -E "^row $2 " "$SHEETS/$1.txt"; }
case_sheets() {  # case: writes the case's two sheet texts ("" for none)
  rm -f "$WORK/case/"*.txt
  case "$1" in
    noplaces) { header r_telepopoint; row r_telepopoint tp_gate; } > "$WORK/case/r_telepopoint.txt" ;;
    missing)
      { header r_telepopoint; row r_telepopoint tp_gate; row r_telepopoint tp_well; } > "$WORK/case/r_telepopoint.txt"
      { header r_telepopoint_1; row r_telepopoint_1 tp_well; } > "$WORK/case/r_telepopoint_1.txt" ;;
    twice)
      { header r_telepopoint; row r_telepopoint tp_gate; echo "row tp_zz \$a \$b 0 0 2"; } > "$WORK/case/r_telepopoint.txt"
      { header r_telepopoint_1; row r_telepopoint_1 tp_gate; echo "row tp_zz 1 0 1 1 0"; } > "$WORK/case/r_telepopoint_1.txt" ;;
  esac
}

# case | the report
cases=(
  "noplaces|no destinations (r_telepopoint_1): every teleport would leave the player where she is"
  "missing|point tp_gate: r_telepopoint_1 has no place of its name at its row"
  "twice|point tp_zz: point number 2 used twice"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name report <<< "$c"
  case_sheets "$name"
  check case "$WORK/case/"*.txt
  [ $status -eq 1 ] || fail "$name: status $status: $(cat "$WORK/out.txt")"
  grep -qF "db/case.xkq:r_telepopoint teleport-points FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F teleport-points "$WORK/out.txt")"
done
echo "ok"
