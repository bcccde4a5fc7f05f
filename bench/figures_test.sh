#!/usr/bin/env bash
# The kept figures of scripts/bench are matched by processor: two processors that name
# themselves alike keep figures apart, a run compares only with its own processor's, says when
# it has none, and --accept replaces only its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/figures.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
  local what="$1" pattern="$2" text="$3"
  if ! grep -qF -- "$pattern" <<<"$text"; then
    echo "FAIL: $what: no \"$pattern\" in:"; echo "$text"; failures=$((failures + 1))
  fi
}
refuse() {
  local what="$1" pattern="$2" text="$3"
  if grep -qF -- "$pattern" <<<"$text"; then
    echo "FAIL: $what: \"$pattern\" in:"; echo "$text"; failures=$((failures + 1))
  fi
}

# Two blocks of one processor each; only the first is read (its name ends in a space, as
# some processors' do).
cpuinfo() {
  printf 'processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: %s\nmodel\t\t: %s\nmodel name\t: AMD EPYC \nstepping\t: %s\nflags\t\t: fpu sse\n\n' "$1" "$2" "$3"
  printf 'processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\nmodel name\t: Other\nstepping\t: 7\n\n'
}
cpuinfo 26 2 1 >"$work/new"
cpuinfo 25 1 1 >"$work/old"
cpuinfo 25 17 0 >"$work/third"
printf 'processor\t: 0\nBogoMIPS\t: 50.00\n' >"$work/bare"
new="$(figures_machine "$work/new" 15)"
old="$(figures_machine "$work/old" 15)"
third="$(figures_machine "$work/third" 15)"
[ "$new" = "AMD EPYC (AuthenticAMD family 26 model 2 stepping 1), 15 cores" ] ||
  { echo "FAIL: machine key: $new"; failures=$((failures + 1)); }
[ "$(figures_machine "$work/new" 8)" != "$new" ] || { echo "FAIL: the core count is not in the key"; failures=$((failures + 1)); }
[ "$old" != "$new" ] || { echo "FAIL: two processors named alike share a key: $old"; failures=$((failures + 1)); }
[ "$(figures_machine "$work/bare" 4)" = "unnamed processor, 4 cores" ] ||
  { echo "FAIL: key without processor fields: $(figures_machine "$work/bare" 4)"; failures=$((failures + 1)); }

# Kept: the step is 1.0 here and 0.5 on the old processor; the frame rate 60 here, 30 there.
{
  printf '%s\n' "$FIGURES_HEADER"
  printf 'bench_phy\tstep\tBullet\tlower\t0.5\t2026-12-20\t20\t%s\n' "$old"
  printf 'bench_phy\tstep\tBullet\tlower\t1.0\t2027-01-02\t30\t%s\n' "$new"
  printf 'bench_frame\tfield\tframes_a_second\thigher\t30\t2026-12-20\t20\t%s\n' "$old"
  printf 'bench_frame\tfield\tframes_a_second\thigher\t60\t2027-01-02\t30\t%s\n' "$new"
} >"$work/kept"
cp "$work/kept" "$work/kept.before"
run() { printf 'bench_phy\tstep\tBullet\tlower\t%s\t5\nbench_frame\tfield\tframes_a_second\thigher\t%s\t5\n' "$1" "$2" >"$work/run"; }

# Within 10 % of this processor's figures, though far off the old one's.
run 1.05 56
out="$(figures_compare "$work/kept" "$work/run" "$new")"
expect "same processor, within 10 %" "no figure more than 10 % worse" "$out"
refuse "same processor, within 10 %" "slipped:" "$out"
# Worse by more than 10 % both ways; the kept figure and its date are this processor's.
run 1.2 50
out="$(figures_compare "$work/kept" "$work/run" "$new")"
expect "slipped step" "slipped: bench_phy step (Bullet): 1.2 against 1.0 of 2027-01-02 (+20 %, load 5)" "$out"
expect "slipped frame rate" "slipped: bench_frame field (frames_a_second): 50 against 60 of 2027-01-02 (-17 %, load 5)" "$out"
# The old processor's run compares with its own figures.
run 1.05 56
out="$(figures_compare "$work/kept" "$work/run" "$old")"
expect "old processor" "slipped: bench_phy step (Bullet): 1.05 against 0.5 of 2026-12-20" "$out"
refuse "old processor" "bench_frame field" "$out"
# A processor without kept figures compares with nothing and says so.
out="$(figures_compare "$work/kept" "$work/run" "$third")"
expect "no kept figures" "no figures kept for $third yet" "$out"
refuse "no kept figures" "slipped:" "$out"

# The table holds this processor's rows only, or says there are none.
out="$(figures_table "$work/kept" "$new")"
expect "table" "| bench_phy | step | 1.0 | Bullet | lower | 2027-01-02 | 30 |" "$out"
refuse "table" "0.5" "$out"
out="$(figures_table "$work/kept" "$third")"
expect "empty table" "no figures kept for $third yet" "$out"
refuse "empty table" "| bench_phy" "$out"

# Accepting replaces this processor's figures and keeps the old one's.
run 0.9 61
figures_accept "$work/kept" "$work/run" "$new" 2027-01-03
out="$(cat "$work/kept")"
expect "accept: new step" "bench_phy	step	Bullet	lower	0.9	2027-01-03	5	$new" "$out"
expect "accept: old step kept" "bench_phy	step	Bullet	lower	0.5	2026-12-20	20	$old" "$out"
expect "accept: old frame kept" "bench_frame	field	frames_a_second	higher	30	2026-12-20	20	$old" "$out"
refuse "accept: replaced" "1.0	2027-01-02" "$out"
[ "$(head -n 1 "$work/kept")" = "$FIGURES_HEADER" ] || { echo "FAIL: accept lost the header"; failures=$((failures + 1)); }
[ "$(wc -l <"$work/kept")" -eq 5 ] || { echo "FAIL: accept kept $(wc -l <"$work/kept") lines, not 5"; failures=$((failures + 1)); }
# A third processor's first accept adds its rows beside the others.
figures_accept "$work/kept" "$work/run" "$third" 2027-01-04
[ "$(grep -cF "$third" "$work/kept")" -eq 2 ] && [ "$(wc -l <"$work/kept")" -eq 7 ] ||
  { echo "FAIL: a new processor's accept:"; cat "$work/kept"; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "figures_test: all passed"
