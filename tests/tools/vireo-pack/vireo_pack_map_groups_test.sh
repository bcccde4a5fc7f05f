#!/usr/bin/env bash
# usage: vireo_pack_map_groups_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the map-block groups: the demo's pass; a
# group going on in a name that is no group, or a chain coming back on itself, fails with
# its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_mpinf_grp.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_mpinf_grp.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_mpinf_grp.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_mpinf_grp map-groups ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

header() { grep -E '^(sheet|field) ' "$SHEETS/r_mpinf_grp.txt"; }
case_text() {  # name: the case's sheet text
  header
  case "$1" in
    missing) echo 'row grp_a mb_a "" "" "" "" "" "" "" grp_none' ;;
    loop)
      echo 'row grp_a mb_a "" "" "" "" "" "" "" grp_b'
      echo 'row grp_b mb_b "" "" "" "" "" "" "" grp_a' ;;
    chain)
      echo 'row grp_a mb_a "" "" "" "" "" "" "" grp_b'
      echo 'row grp_b mb_b "" "" "" "" "" "" "" ""' ;;
  esac
}

# case | status | the line
cases=(
  "missing|1|FAILED: group \"grp_a\" goes on in \"grp_none\", no group of the sheet"
  "loop|1|FAILED: group \"grp_a\" comes back on itself"
  "chain|0|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want report <<< "$c"
  case_text "$name" > "$WORK/r_mpinf_grp.txt"
  check "case"
  [ $status -eq "$want" ] || fail "$name: status $status: $(cat "$WORK/out.txt")"
  grep -qF "db/case.xkq:r_mpinf_grp map-groups $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F map-groups "$WORK/out.txt")"
done
echo "ok"
