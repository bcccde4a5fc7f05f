#!/usr/bin/env bash
# usage: vireo_pack_placed_sounds_test.sh VIREO_PACK DEMO_MAP
# "vireo-pack check" over a scene pack holding the placed-sound rows: the demo's pass; a row
# not named after a map and block and an instance name past 15 characters fail with the row.
set -euo pipefail
PACK="$1"
MAP="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/sc_soundobjlist.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/sc_soundobjlist.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$MAP/sc_soundobjlist.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo rows: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:sc_soundobjlist placed-sounds ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | row | the report
cases=(
  "row name|keyed sebl_000 s10SeName000=crates_hum|row sebl_000: not named sebl_<map>_<block>"
  "long name|keyed sebl_000_001 s10SeName000=crates_hum s10SeName001=a_name_of_sixteen|row sebl_000_001: the instance name \"a_name_of_sixteen\" is longer than 15"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name row report <<< "$c"
  { grep -E '^(sheet|version|field) ' "$MAP/sc_soundobjlist.txt"; echo "$row"; } > "$WORK/sc_soundobjlist.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:sc_soundobjlist placed-sounds FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F placed-sounds "$WORK/out.txt")"
done
echo "ok"
