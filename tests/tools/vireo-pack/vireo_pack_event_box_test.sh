#!/usr/bin/env bash
# usage: vireo_pack_event_box_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a layout with an event box and the resident script id and event flag
# sheets: a box naming the demo's welcome and its flag passes; one naming a script or a flag
# the sheets lack, and a folder without the sheets, fail with their line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" xkq "$WORK/events.xkq" "$SHEETS/r_script.txt" "$SHEETS/r_eventflag.txt" > /dev/null || fail "the sheets"
"$PACK" xkq "$WORK/other.xkq" "$SHEETS/r_stream.txt" > /dev/null || fail "another sheet"

check() {  # sheets, script id, flag: writes the layout and a data folder, leaves out.txt
  {
    echo "eventinfo gate_in $2 $3"
    echo "trigger gate_in 0 1 0 2 2 2"
    echo "param gate_in 22"
    echo "marker start 0 0 4 0"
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

for flag in flg_ev_settle -; do
  check events ev_settle_in "$flag"
  [ $status -eq 0 ] || fail "the welcome ($flag): $(cat "$WORK/out.txt")"
  grep -q '^map/t.lyb:events event-boxes ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"
done

# sheets | script id | flag | the report
cases=(
  "events|ev_nowhere|flg_ev_settle|map/t.lyb: the event box gate_in runs the script ev_nowhere, which r_script lacks"
  "events|ev_settle_in|flg_nowhere|map/t.lyb: the event box gate_in names the event flag flg_nowhere, which r_eventflag lacks"
  "other|ev_settle_in|-|no readable r_script among the resident sheets"
)
for row in "${cases[@]}"; do
  IFS='|' read -r sheets script flag report <<< "$row"
  check "$sheets" "$script" "$flag"
  [ $status -eq 1 ] || fail "$script $flag over $sheets: status $status"
  grep -qF "map/t.lyb:events event-boxes FAILED: $report" "$WORK/out.txt" ||
    fail "$script $flag over $sheets: $(grep -F event-boxes "$WORK/out.txt")"
done
echo "ok"
