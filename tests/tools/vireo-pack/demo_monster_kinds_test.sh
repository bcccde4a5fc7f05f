#!/usr/bin/env bash
# usage: demo_monster_kinds_test.sh DEMO_DIR
# Every monster of the demo's book that the battles can meet (a row with its book slot and its
# kind) has its group's and its kind's names in the system texts: the main menu's Records >
# Enemy report lists the groups of the monsters met as "$m_ene_gNN" rows and their kinds as
# "$m_ene_tNN" rows, and a name the texts lack is an empty row. The groups start at the kinds
# 0, 10, 26, 46, 53, 60 and 68, as the enemy report reads them.
set -euo pipefail
DEMO="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
firsts=(0 10 26 46 53 60 68)
checked=0
while read -r name kind; do
  group=0
  for g in "${!firsts[@]}"; do [ "$kind" -ge "${firsts[$g]}" ] && group=$g; done
  for id in "$(printf '$m_ene_g%02d' "$group")" "$(printf '$m_ene_t%02d' "$kind")"; do
    grep -qaF -- "$id " "$DEMO/text/system.txt" || fail "$name (kind $kind, group $group): no text $id"
  done
  checked=$((checked + 1))
done < <(awk '$1 == "keyed" && /u9SaveIndex=/ && /u7NewRace=/ {
  for (i = 3; i <= NF; ++i) if ($i ~ /^u7NewRace=/) { split($i, v, "="); print $2, v[2] } }' "$DEMO/sheets/r_monsbk.txt")
[ "$checked" -gt 0 ] || fail "no monster of the book read"
echo "ok ($checked monsters)"
