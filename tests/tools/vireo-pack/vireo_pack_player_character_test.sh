#!/usr/bin/env bash
# usage: vireo_pack_player_character_test.sh VIREO_PACK DEMO_SHEETS
# "vireo-pack check" over a sheet package holding the character sets and specs: the demo's
# pass; no "chset_only_pc" row, a row naming no spec and a row naming a spec the spec sheet
# lacks fail with their line.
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
check() {  # name: packs $WORK/r_charaset.txt and $WORK/r_charaspec.txt, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$WORK/r_charaset.txt" "$WORK/r_charaspec.txt" > /dev/null || fail "$1: package"
  echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

cp "$SHEETS/r_charaset.txt" "$SHEETS/r_charaspec.txt" "$WORK/"
check demo
[ $status -eq 0 ] || fail "demo sheets: $(cat "$WORK/out.txt")"
grep -q '^db/demo.xkq:r_charaset player-character ok$' "$WORK/out.txt" || fail "no check line: $(cat "$WORK/out.txt")"

# name | character set rows | the report
cases=(
  "no default set|keyed chset_other sCharaSpecId0=p_idrel|r_charaset has no \"chset_only_pc\" row"
  "no spec|keyed chset_only_pc iMemorySizeLimit=1|the \"chset_only_pc\" row names no character spec"
  "unknown spec|keyed chset_only_pc sCharaSpecId0=p_nobody|character spec \"p_nobody\" is not in r_charaspec"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name sets report <<< "$row"
  { header r_charaset; echo "$sets"; } > "$WORK/r_charaset.txt"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "db/case.xkq:r_charaset player-character FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F player-character "$WORK/out.txt")"
done
echo "ok"
