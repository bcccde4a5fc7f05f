#!/usr/bin/env bash
# usage: vireo_pack_pkl_test.sh VIREO_PACK DEMO_EFFECTS
# "vireo-pack pkl": the demo text becomes a package list the data-folder check reads; lists
# the player would drop entries of or play no effect from fail the check; bad texts are
# refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/data/fx"
"$PACK" pkl "$DEMO/demo.pkl.txt" "$WORK/data/fx/demo.pkl" || fail "pkl"
grep -qx '#file,"fx_spark        ","veff","fx_spark.\*.veff"' "$WORK/data/fx/demo.pkl" ||
  fail "effect entry: $(cat "$WORK/data/fx/demo.pkl")"
[ "$(tail -n1 "$WORK/data/fx/demo.pkl" | cut -c1-27)" = '#file,"fx_spark        ","v' ] || fail "the effect is not last"
# Damaged copies: an unknown type, a path without ".*.", a missing closing quote, the model last.
sed 's/"vmdl"/"abcd"/' "$WORK/data/fx/demo.pkl" > "$WORK/data/fx/type.pkl"
sed 's/md_spark\.\*\./md_spark./' "$WORK/data/fx/demo.pkl" > "$WORK/data/fx/star.pkl"
head -c -2 "$WORK/data/fx/demo.pkl" > "$WORK/data/fx/quote.pkl"
head -n3 "$WORK/data/fx/demo.pkl" > "$WORK/data/fx/model.pkl"
printf '# empty\n' > "$WORK/data/fx/empty.pkl"
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] || fail "check passed damaged lists: $(cat "$WORK/out.txt")"
grep -qx 'fx/demo.pkl effect-package-list ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
for entry in "type:1 of 3 entries are dropped" "star:1 of 3 entries are dropped" "quote:1 of 3 entries are dropped" \
    "model:the last entry is not an effect" "empty:no entries"; do
  grep -qx "fx/${entry%%:*}.pkl effect-package-list FAILED: ${entry#*:}" "$WORK/out.txt" ||
    fail "${entry%%:*}: $(cat "$WORK/out.txt")"
done

# name | text | message
cases=(
  "an unknown line|sparkle a veff a.*.veff|line 1"
  "a missing column|file a veff|line 1"
  "an id longer than 16|file abcdefghijklmnopq veff a.*.veff|line 1"
  "an unknown type|file a abcd a.*.abcd|line 1"
  "a path without the platform mark|file a veff a.veff|line 1"
  "a model last|file a veff a.*.veff\nfile b vmdl b.*.vmdl|the last entry is not an effect"
  "no entries|# nothing|no entries"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  set +e
  "$PACK" pkl "$WORK/bad.txt" "$WORK/bad.pkl" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -q "$message" "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] || fail "$name: more than one line"
  [ ! -e "$WORK/bad.pkl" ] || fail "$name: an output file was left"
done
echo ok
