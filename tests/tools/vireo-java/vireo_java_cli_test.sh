#!/usr/bin/env bash
# usage: vireo_java_cli_test.sh VIREO_JAVA CLASSDIR
set -uo pipefail
RUNNER="$1"
CLASSES="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A loop without end is stopped after the limit, not before, and well before the outer bound.
start=$(date +%s%N)
timeout 60 "$RUNNER" --max-seconds 2 "$CLASSES" Forever spin >"$WORK/out" 2>"$WORK/err"
rc=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 1 ] || fail "spin: exit code $rc, wanted 1 (124 means the limit never fired)"
grep -q "Forever.spin still running after 2 s (--max-seconds): stopped" "$WORK/err" \
  || fail "spin: no limit message in: $(cat "$WORK/err")"
[ "$elapsed_ms" -ge 1900 ] || fail "spin stopped after $elapsed_ms ms, before its 2 s"
[ "$elapsed_ms" -lt 30000 ] || fail "spin stopped only after $elapsed_ms ms"

# A run that ends in time prints its result and exits 0, with or without the limit.
for args in "--max-seconds 30" ""; do
  # shellcheck disable=SC2086
  out=$("$RUNNER" $args "$CLASSES" Forever quick 2>"$WORK/err") || fail "quick ($args) failed: $(cat "$WORK/err")"
  [ "$(echo "$out" | tail -n 1)" = "4950" ] || fail "quick ($args) printed: $out"
done

# Limits that are not a whole number of seconds in range are refused with the usage code.
for bad in 0 -3 abc 2.5 "" 1000001; do
  "$RUNNER" --max-seconds "$bad" "$CLASSES" Forever quick >/dev/null 2>"$WORK/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "--max-seconds '$bad': exit code $rc, wanted 2"
  grep -q "max-seconds" "$WORK/err" || fail "--max-seconds '$bad': no message"
done
"$RUNNER" --max-seconds 5 "$CLASSES" Forever >/dev/null 2>&1
[ $? -eq 2 ] || fail "a missing method argument is not refused"
echo "vireo-java command line: all checks passed"
