#!/usr/bin/env bash
# usage: vireo_pack_successions_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the cinema successions: the demo's pass; a
# sheet without "suc_default" (the row a cinema without its own falls back to, and without
# which the program stops) fails with its line.
set -euo pipefail
PACK="$1"
SHEETS="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # name: packs $WORK/r_succession.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_succession.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_succession.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_succession successions ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

grep -v '^keyed suc_default ' "$SHEETS/r_succession.txt" > "$WORK/r_succession.txt"
check case
[ $status -eq 1 ] || fail "no default row: status $status"
grep -qF 'db/case.xkq:r_succession successions FAILED: r_succession has no "suc_default" row' "$WORK/out.txt" ||
  fail "no default row: $(grep -F successions "$WORK/out.txt")"
echo "ok"
