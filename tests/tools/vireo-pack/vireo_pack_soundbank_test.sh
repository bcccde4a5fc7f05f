#!/usr/bin/env bash
# usage: vireo_pack_soundbank_test.sh VIREO_PACK SOX OGGENC
# "vireo-pack soundbank": sounds over tones made by sox (and encoded by oggenc) become a bank
# the data-folder check reads; bad texts are refused with the file and line and leave no
# output file.
set -euo pipefail
PACK="$1"
SOX="$2"
OGGENC="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$SOX" -n -r 48000 -c 1 -b 16 "$WORK/beep.wav" synth 0.2 sine 500 vol 0.5 || fail "sox"
"$OGGENC" -Q -o "$WORK/beep.ogg" "$WORK/beep.wav" || fail "oggenc"
printf 'not audio at all' > "$WORK/noise.bin"
cat > "$WORK/bank.txt" <<'TEXT'
bank 7     # a comment
audio beep beep.ogg
audio raw beep.wav
sound 0 1 beep 200
sound 12 2 raw 50
TEXT
"$PACK" soundbank "$WORK/bank.txt" "$WORK" "$WORK/bank.qzb" || fail "soundbank"
[ "$(head -c 8 "$WORK/bank.qzb")" = "VRKTHXQF" ] || fail "magic"
# Two sounds, two tracks, two audio entries, bank number 7 (table header at 48).
[ "$(od -An -tu2 -j48 -N8 "$WORK/bank.qzb" | tr -s ' ')" = " 2 2 2 7" ] || fail "counts $(od -An -tu2 -j48 -N8 "$WORK/bank.qzb")"
printf '0x0300000040 %s plain sound/t.qzb\n' "$WORK/bank.qzb" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'sound/t.qzb sound-bank ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# name | text | message
cases=(
  "a missing column|bank 7\naudio beep beep.ogg\nsound 0 1 beep|line 3"
  "an extra column|bank 7 8|line 1"
  "a bank number out of range|bank 65536|line 1"
  "a bus of 0|bank 7\naudio beep beep.ogg\nsound 0 0 beep 100|line 3"
  "a bus out of range|bank 7\naudio beep beep.ogg\nsound 0 256 beep 100|line 3"
  "a length out of range|bank 7\naudio beep beep.ogg\nsound 0 1 beep 600001|line 3"
  "text for a number|bank 7\naudio beep beep.ogg\nsound x 1 beep 100|line 3"
  "a missing audio|bank 7\nsound 0 1 beep 100|line 2"
  "an audio given twice|bank 7\naudio beep beep.ogg\naudio beep beep.wav|line 3"
  "a missing file|bank 7\naudio beep none.ogg|line 2"
  "a file that is no audio|bank 7\naudio beep noise.bin|line 2"
  "no bank number first|audio beep beep.ogg|line 1"
  "an unknown item|bank 7\nvoice beep|line 2"
  "no sound|bank 7\naudio beep beep.ogg|no sound"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.qzb"
  set +e
  "$PACK" soundbank "$WORK/bad.txt" "$WORK" "$WORK/bad.qzb" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.qzb" ] || fail "$name: an output file was written"
done
echo ok
