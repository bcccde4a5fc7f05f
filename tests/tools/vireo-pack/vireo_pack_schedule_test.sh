#!/usr/bin/env bash
# usage: vireo_pack_schedule_test.sh VIREO_PACK
# "vireo-pack schedule": a cutscene text becomes a schedule the data-folder check reads; bad
# texts are refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/cut.txt" <<'TEXT'
block scene 30   # one second
keep 0 10
keep 5 30
TEXT
"$PACK" schedule "$WORK/cut.txt" "$WORK/t.scb" || fail "schedule"
# Format revision 2, little-endian (byte 12 zero).
[ "$(od -An -tu4 -j8 -N4 "$WORK/t.scb" | tr -d ' ')" = 2 ] || fail "revision"
[ "$(od -An -tu1 -j12 -N1 "$WORK/t.scb" | tr -d ' ')" = 0 ] || fail "byte order"
printf '0x0300000050 %s plain cut/t.scb\n' "$WORK/t.scb" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'cut/t.scb schedule ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# name | text | message
cases=(
  "a missing column|block scene|line 1"
  "an extra column|block scene 30\nkeep 1 2 3|line 2"
  "a keep without its end|block scene 30\nkeep 1|line 2"
  "a length of 0|block scene 0|line 1"
  "a length out of range|block scene 100001|line 1"
  "a name too long|block abcdefghijklmnop 30|line 1"
  "a second block|block a 30\nblock b 30|line 2"
  "a frame past the block|block scene 30\nkeep 0 31|line 2"
  "a negative frame|block scene 30\nkeep -1 5|line 2"
  "a span that ends first|block scene 30\nkeep 10 10|line 2"
  "text for a number|block scene 30\nkeep x 5|line 2"
  "a clip before the block|keep 0 1|line 1"
  "an unknown item|block scene 30\ncamera 0|line 2"
  "no block|# nothing|no block"
  "no clip|block scene 30|no clip"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.scb"
  set +e
  "$PACK" schedule "$WORK/bad.txt" "$WORK/bad.scb" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.scb" ] || fail "$name: an output file was written"
done
echo ok
