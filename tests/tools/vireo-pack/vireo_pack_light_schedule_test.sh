#!/usr/bin/env bash
# usage: vireo_pack_light_schedule_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the light streaming's block and schedule
# sheets: the demo's pass; a schedule without entries, one past eight, entries out of order,
# a time outside a day, no default schedule and a block row naming a missing schedule fail
# with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

header() {  # the sheet and field lines of a demo sheet
  grep -E '^(sheet|field) ' "$SHEETS/$1.txt"
}
check() {  # name: packs $WORK/r_stream.txt and $WORK/r_streamsch.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_stream.txt" "$WORK/r_streamsch.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_stream.txt" "$SHEETS/r_streamsch.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_streamsch light-schedules ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | schedule rows | block rows | the report
cases=(
  "no entries|row a 0x00000001 0 0 0 0 0 0 0 0||schedule a: holds 0 entries"
  "nine entries|row a 0x00000013 0 0 0 0 0 0 0 0||schedule a: holds 9 entries"
  "out of order|row a 0x01001CC5 0x00A01231 0x00000001 0 0 0 0 0 0||schedule a: entry 1 does not start after the one before"
  "minute 60|row a 0x011E1CC3 0x00000001 0 0 0 0 0 0 0||schedule a: entry 0 has a time outside a day"
  "no default|row a 0x01001CC2 0x00000001 0 0 0 0 0 0 0||no schedule is marked default"
  "missing schedule|row a 0x01001CC3 0x00000001 0 0 0 0 0 0 0|row loc001_m002 b|block row loc001_m002: schedule \"b\" is not in r_streamsch"
  "bad block name|row a 0x01001CC3 0x00000001 0 0 0 0 0 0 0|row block2 a|block row block2: not named loc%03d_m%03d"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name schedules blocks report <<< "$row"
  { header r_streamsch; echo "$schedules"; } > "$WORK/r_streamsch.txt"
  { header r_stream; [ -z "$blocks" ] || echo "$blocks"; } > "$WORK/r_stream.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_streamsch light-schedules FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F light-schedules "$WORK/out.txt")"
done
echo "light schedules: ok"
