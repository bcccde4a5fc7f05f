#!/usr/bin/env bash
# usage: vireo_pack_script_ids_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the script id sheet: the demo's passes; a
# row without a method, one with five integers and one with four strings fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_script.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_script.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_script.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheet: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_script script-ids ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | row | the report
cases=(
  "no method|row ev_a Gate \"\" 0 0 0 0 0 0 \"\" \"\" \"\"|script id \"ev_a\" names no class or method"
  "five integers|row ev_b Gate open 5 1 2 3 4 0 \"\" \"\" \"\"|script id \"ev_b\" has more than four integers"
  "four strings|row ev_c Gate open 0 0 0 0 0 4 a b c|script id \"ev_c\" has more than three strings"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row report <<< "$c"
  { grep -E '^(sheet|field) ' "$SHEETS/r_script.txt"; echo "$row"; } > "$WORK/r_script.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_script script-ids FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F script-ids "$WORK/out.txt")"
done
echo "ok"
