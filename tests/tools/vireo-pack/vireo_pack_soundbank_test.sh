#!/usr/bin/env bash
# usage: vireo_pack_soundbank_test.sh VIREO_PACK SOX OGGENC
# "vireo-pack soundbank" and "stream": sounds over tones made by sox (and encoded by oggenc)
# become a bank and a stream file the data-folder check reads; bad texts are refused with the file and line and leave no
# output file.
set -euo pipefail
PACK="$1"
SOX="$2"
OGGENC="$3"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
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
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'sound/t.qzb sound-bank ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# A looping sound (music) beside a plain one: the bank check reads its endless loop.
printf 'bank 8\naudio beep beep.ogg\nloop 0 1 beep 200\nsound 1 2 beep 200\n' > "$WORK/loop.txt"
"$PACK" soundbank "$WORK/loop.txt" "$WORK" "$WORK/loop.qzb" || fail "loop soundbank"
[ "$(od -An -tu2 -j48 -N8 "$WORK/loop.qzb" | tr -s ' ')" = " 2 2 1 8" ] || fail "loop counts"
printf '0x0300000040 %s plain sound/t.qzb\n' "$WORK/loop.qzb" > "$WORK/manifest.txt"
rm -rf "$WORK/data"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "loop build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "loop check: $(cat "$WORK/out.txt")"
grep -qx 'sound/t.qzb sound-bank ok' "$WORK/out.txt" || fail "loop check line: $(cat "$WORK/out.txt")"

# The looping bank packed with a map block (an "hxqf" entry of the block's resource package,
# the bank a placed sound of its layout plays): the check reads it as a bank and refuses one
# cut short.
head -c 100 "$WORK/loop.qzb" > "$WORK/cut.qzb"
for bank in loop cut; do
  printf 'root trb\nb/hum hxqf 0 1 %s\n' "$WORK/$bank.qzb" > "$WORK/package.txt"
  "$PACK" resources "$WORK/package.txt" "$WORK/t.trb" || fail "$bank resources"
  printf '2:0000009_0000009:1 %s plain map/t.trb\n' "$WORK/t.trb" > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$bank package build"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt"; status=$?
  set -e
  if [ "$bank" = loop ]; then
    [ $status -eq 0 ] || fail "packed bank check: $(cat "$WORK/out.txt")"
    grep -qx 'map/t.trb:b/hum sound-bank ok' "$WORK/out.txt" || fail "packed bank line: $(cat "$WORK/out.txt")"
  else
    [ $status -ne 0 ] || fail "a cut packed bank passes the check"
    grep -q '^map/t.trb:b/hum sound-bank .*refuses' "$WORK/out.txt" || fail "cut packed bank line: $(cat "$WORK/out.txt")"
  fi
done

# A stream of the Ogg tone: one sound, one track, one audio entry, bank 9.
printf 'bank 9\naudio beep.ogg\n' > "$WORK/stream.txt"
"$PACK" stream "$WORK/stream.txt" "$WORK" "$WORK/stream.qzb" || fail "stream"
[ "$(od -An -tu2 -j48 -N8 "$WORK/stream.qzb" | tr -s ' ')" = " 1 1 1 9" ] || fail "stream counts"
printf '0x0300000041 %s plain sound/stream/s.qzb\n' "$WORK/stream.qzb" > "$WORK/manifest.txt"
rm -rf "$WORK/data"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'sound/stream/s.qzb sound-stream ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# command | name | text | message
cases=(
  "soundbank|a missing column|bank 7\naudio beep beep.ogg\nsound 0 1 beep|line 3"
  "soundbank|a loop without its length|bank 7\naudio beep beep.ogg\nloop 0 1 beep|line 3"
  "soundbank|an extra column|bank 7 8|line 1"
  "soundbank|a bank number out of range|bank 65536|line 1"
  "soundbank|a bus of 0|bank 7\naudio beep beep.ogg\nsound 0 0 beep 100|line 3"
  "soundbank|a bus out of range|bank 7\naudio beep beep.ogg\nsound 0 256 beep 100|line 3"
  "soundbank|a length out of range|bank 7\naudio beep beep.ogg\nsound 0 1 beep 600001|line 3"
  "soundbank|text for a number|bank 7\naudio beep beep.ogg\nsound x 1 beep 100|line 3"
  "soundbank|a missing audio|bank 7\nsound 0 1 beep 100|line 2"
  "soundbank|an audio given twice|bank 7\naudio beep beep.ogg\naudio beep beep.wav|line 3"
  "soundbank|a missing file|bank 7\naudio beep none.ogg|line 2"
  "soundbank|a file that is no audio|bank 7\naudio beep noise.bin|line 2"
  "soundbank|no bank number first|audio beep beep.ogg|line 1"
  "soundbank|an unknown item|bank 7\nvoice beep|line 2"
  "soundbank|no sound|bank 7\naudio beep beep.ogg|no sound"
  "stream|a second audio|bank 9\naudio beep.ogg\naudio beep.ogg|line 3"
  "stream|a WAVE file|bank 9\naudio beep.wav|line 2: beep.wav is no Ogg Vorbis"
  "stream|a file that is no audio|bank 9\naudio noise.bin|line 2"
  "stream|a missing file|bank 9\naudio none.ogg|line 2"
  "stream|an extra column|bank 9\naudio beep beep.ogg|line 2"
  "stream|a bank number out of range|bank -1|line 1"
  "stream|no bank number first|audio beep.ogg|line 1"
  "stream|an unknown item|bank 9\nsound 0 1 beep 100|line 2"
  "stream|no audio|bank 9|no audio"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r command name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.qzb"
  set +e
  "$PACK" "$command" "$WORK/bad.txt" "$WORK" "$WORK/bad.qzb" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$command, $name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$command, $name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.qzb" ] || fail "$command, $name: an output file was written"
done
echo ok
