#!/usr/bin/env bash
# usage: vireo_pack_talk_lines_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the field's talk lines ("r_talk"): the
# demo's pass; a line without a speaker, a line text other than its own id, a next line that
# is no row and a chain that comes back on itself each fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_talk.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_talk.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_talk.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_talk talk-lines ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# Each case: a sed edit of the demo sheet | the message expected.
while IFS='|' read -r edit expected; do
  sed -e "$edit" "$SHEETS/r_talk.txt" > "$WORK/r_talk.txt"
  check case
  [ $status -eq 1 ] || fail "$edit: status $status"
  grep -qF "db/case.xkq:r_talk talk-lines FAILED: $expected" "$WORK/out.txt" ||
    fail "$edit: $(grep -F talk-lines "$WORK/out.txt")"
done <<'CASES'
s/^keyed \$tk_well_02 s9Speaker=c003 /keyed $tk_well_02 /|talk line $tk_well_02 names no speaker
s/s13Line=\$tk_well_03/s13Line=$tk_well_01/|talk line $tk_well_03: its line text "$tk_well_01" is not its own text id
s/s13Next=\$tk_well_03/s13Next=$tk_nowhere/|talk line $tk_well_01: next line "$tk_nowhere" is not in r_talk
/^keyed \$tk_well_03 /s/u24Duration/s13Next=$tk_well_01 u24Duration/|talk line $tk_well_01: its chain does not end within 128 lines
CASES
echo "ok"
