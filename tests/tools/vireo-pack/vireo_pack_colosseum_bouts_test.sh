#!/usr/bin/env bash
# usage: vireo_pack_colosseum_bouts_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the colosseum's bouts, the battle characters'
# records and the reward chains: the demo's pass; a bout whose opponent has no battle record
# and one whose prize has no reward chain fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_tsycolosseum.txt with the demo's records and chains, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_tsycolosseum.txt" "$SHEETS/r_bt_chspec.txt" "$SHEETS/r_treasurebox.txt" \
    > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_tsycolosseum.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheet: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_tsycolosseum colosseum-bouts ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | row | the report
cases=(
  "no opponent|row b1 1 nobody 0 \"\" \"\" tb_clsm_day \"\" \"\" 589969|bout \"b1\" names the opponent \"nobody\", which r_bt_chspec has no record for"
  "no prize|row b2 1 day_bout 0 \"\" \"\" tb_nothing \"\" \"\" 589969|bout \"b2\" names the prize \"tb_nothing\", which r_treasurebox has no record for"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row report <<< "$c"
  { grep -E '^(sheet|field) ' "$SHEETS/r_tsycolosseum.txt"; echo "$row"; } > "$WORK/r_tsycolosseum.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_tsycolosseum colosseum-bouts FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F colosseum-bouts "$WORK/out.txt")"
done
echo "ok"
