#!/usr/bin/env bash
# usage: vireo_pack_light_schedule_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the light streaming's block and schedule
# sheets: the demo's pass; a schedule without entries, one past eight, entries out of order,
# a time outside a day, no default schedule and a block row naming a missing schedule fail
# with their line. Then "vireo-pack probes": a light set the check passes, texts it refuses
# in one line with nothing written, and a light-set pack whose data is cut short failing.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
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
  complete_folder "$PACK" "$WORK/data"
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

# Light sets: the demo's text, refusals, and a pack of a good and a cut set.
"$PACK" probes "$SHEETS/../map/b460_l06.probe.txt" "$WORK/good.blpo" || fail "the demo light set"
[ "$(head -c 4 "$WORK/good.blpo")" = "BLPO" ] || fail "no probe data written"
refusals=(
  "a missing probe|probe 0 0 0\nprobe 1 0 0\ntetra 0 1 2 3|line 3: a tetrahedron names four probes given before it"
  "no tetrahedron|probe 0 0 0|holds no tetrahedron"
  "a bad kind|kind 3|line 1: a kind is 0, 1 or 2"
  "a flat cell|probe 0 0 0\nprobe 1 0 0\nprobe 2 0 0\nprobe 3 0 0\ntetra 0 1 2 3|tetrahedron 0 is flat"
  "a light with a word that is no number|probe 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 sun|line 1: a probe takes x y z and one coefficient or 28"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name text message <<< "$row"
  # shellcheck disable=SC2059  # the text is a printf form on purpose
  printf "$text\n" > "$WORK/bad.txt"
  rm -f "$WORK/bad.blpo"
  set +e
  "$PACK" probes "$WORK/bad.txt" "$WORK/bad.blpo" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] && grep -qF -- "$message" "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.blpo" ] || fail "$name: data was written"
done
head -c 40 "$WORK/good.blpo" > "$WORK/cut.blpo"
printf 'good bsb file good.blpo\ncut bsb file cut.blpo\n' > "$WORK/sets.txt"
"$PACK" xkq "$WORK/sets.txt" "$WORK/sets.lsp" > /dev/null || fail "light-set pack"
echo "1:sets:0:Lights $WORK/sets.lsp plain map/sets.lsp" > "$WORK/manifest.txt"
rm -rf "$WORK/data"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "light-set data folder"
complete_folder "$PACK" "$WORK/data"
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] && grep -qF "map/sets.lsp light-set-pack FAILED: light set cut: the renderer's probe reader refuses it" \
  "$WORK/out.txt" || fail "cut light set: $(cat "$WORK/out.txt")"
echo "light schedules: ok"
