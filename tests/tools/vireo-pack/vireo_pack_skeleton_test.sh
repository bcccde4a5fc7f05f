#!/usr/bin/env bash
# usage: vireo_pack_skeleton_test.sh VIREO_PACK
# "vireo-pack skeleton": a joint list becomes a skeleton binary the game's check reads; bad
# lists are refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/good.txt" <<'TEXT'
# a root, a child with a rotation and a grandchild
joint root - 0 0 0
joint hips root 0 0.95 0 0 90 0
joint knee hips 0.1 -0.4 0
TEXT
"$PACK" skeleton "$WORK/good.txt" "$WORK/good.skl" || fail "skeleton"
[ "$(head -c 8 "$WORK/good.skl")" = "VRKTSKL " ] || fail "magic"
# Node records take 176 bytes each (their byte size at offset 72, little-endian).
nodes=$(od -An -tu4 -j72 -N4 "$WORK/good.skl" | tr -d ' ')
[ "$nodes" -eq $((3 * 176)) ] || fail "node bytes $nodes"
# Read back through the data-folder check, as the demo data is.
printf '0x0300000030 %s plain chr/t.skl\n' "$WORK/good.skl" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -q '^chr/t.skl skeleton ok$' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

long=$(printf 'n%.0s' $(seq 1 512))
# name | text | message
cases=(
  "a missing column|joint root - 0 0|line 1"
  "an extra column|joint root - 0 0 0 1|line 1"
  "a value past a float|joint root - 0 1e39 0|line 1"
  "text for a number|joint root - 0 up 0|line 1"
  "a missing parent|joint root - 0 0 0\njoint arm shoulder 1 0 0|line 2"
  "a parent named later|joint arm root 1 0 0\njoint root - 0 0 0|line 1"
  "a joint given twice|joint root - 0 0 0\njoint root - 0 0 0|line 2"
  "a name too long|joint $long - 0 0 0|line 1"
  "an unknown item|bone root - 0 0 0|line 1"
  "no joint|# nothing\n|no joint"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.skl"
  set +e
  "$PACK" skeleton "$WORK/bad.txt" "$WORK/bad.skl" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.skl" ] || fail "$name: an output file was written"
done
echo ok
