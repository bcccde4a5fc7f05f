#!/usr/bin/env bash
# usage: vireo_pack_lipsync_test.sh VIREO_PACK
# "vireo-pack lipsync": texts written as the stream bytes the format lays out, refusals in one
# line with nothing written; then "vireo-pack check" over a lip-sync pack holding good streams
# and streams damaged the ways the reader must survive, each named as failing alone.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
hex() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# name | text (printf form) | the written bytes
writes=(
  "one empty record|record 0\n|53 52 44 00 00 00 00 00 00 00 00 00 00 00 00 00"
  "mouth flag, two records|mouthflag 1\nrecord 0 mouth 12 20 gesture 2 1\nrecord 30\n|53 52 44 01 00 00 00 00 00 00 00 00 00 00 08 02 8c 14 02 01 1e 00 00 00"
  "largest values|record 65535 mouth 127 255 gesture 127 255\n|53 52 44 00 00 00 00 00 00 00 00 00 ff ff 00 02 ff ff 7f ff"
  "equal times, comments|# a comment\nrecord 5 gesture 0 0 # after\nrecord 5 mouth 0 0\n|53 52 44 00 00 00 00 00 00 00 00 00 05 00 06 01 00 00 05 00 00 01 80 00"
)
for row in "${writes[@]}"; do
  IFS='|' read -r name text bytes <<< "$row"
  # shellcheck disable=SC2059  # the text is a printf form on purpose
  printf "$text" > "$WORK/in.txt"
  rm -f "$WORK/out.srd"
  "$PACK" lipsync "$WORK/in.txt" "$WORK/out.srd" 2> "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ "$(hex "$WORK/out.srd")" = "$bytes" ] || fail "$name: wrote $(hex "$WORK/out.srd")"
done

# The most events a record holds, and one more.
many() { printf 'record 0'; for _ in $(seq "$1"); do printf ' gesture 1 1'; done; printf '\nrecord 1\n'; }
many 125 > "$WORK/in.txt"
"$PACK" lipsync "$WORK/in.txt" "$WORK/out.srd" || fail "125 events refused"
[ "$(od -An -tu1 -j14 -N2 "$WORK/out.srd" | tr -s ' ')" = " 254 125" ] || fail "125 events: wrong record head"
many 126 > "$WORK/many.txt"

# name | text (printf form) | expected message
refusals=(
  "no record||at least one record"
  "unknown line|speak 1\n|unknown line"
  "time past 16 bits|record 65536\n|a time is 0 to 65535"
  "negative time|record -1\n|a time is 0 to 65535"
  "mouth shape 128|record 0 mouth 128 1\n|a mouth shape is 0 to 127"
  "duration 256|record 0 mouth 1 256\n|a mouth shape is 0 to 127, its duration 0 to 255"
  "gesture code 128|record 0 gesture 128 0\n|a gesture code is 0 to 127"
  "an event cut short|record 0 mouth 1\n|an event is"
  "an unknown event|record 0 blink 1 2\n|an event is"
  "time going back|record 10\nrecord 9\n|comes before the record ahead of it"
  "mouth flag 256|mouthflag 256\nrecord 0\n|the mouth flag is 0 to 255"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name text message <<< "$row"
  # shellcheck disable=SC2059
  printf "$text" > "$WORK/in.txt"
  rm -f "$WORK/out.srd"
  set +e
  "$PACK" lipsync "$WORK/in.txt" "$WORK/out.srd" > "$WORK/stdout.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] || fail "$name: not one line: $(cat "$WORK/err.txt")"
  grep -qF -- "$message" "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/out.srd" ] || fail "$name: the stream was written"
done
set +e
"$PACK" lipsync "$WORK/many.txt" "$WORK/out.srd" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && grep -qF "at most 125 events" "$WORK/err.txt" || fail "126 events: $(cat "$WORK/err.txt")"

# A good stream of three records: header 12 bytes, then records at 12 (2 events), 20 (1), 26.
printf 'record 0 mouth 12 20 gesture 2 1\nrecord 10 mouth 3 10\nrecord 20\n' > "$WORK/good.txt"
"$PACK" lipsync "$WORK/good.txt" "$WORK/good.srd" || fail "good stream"
put_byte() {  # file offset octal-byte
  printf "\\$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2> /dev/null
}
# line | damage | the byte the report names
damages=(
  "next_past|next offset past the end|the record at byte 267 "
  "count_past|event count past the end|the record at byte 20 "
  "cut_record|a record cut by the end|the record at byte 26 "
  "empty|an empty resource|shorter than its 16-byte header"
  "short_header|a header cut short|shorter than its 16-byte header"
)
: > "$WORK/pack.txt"
for row in "${damages[@]}"; do
  IFS='|' read -r line _ _ <<< "$row"
  cp "$WORK/good.srd" "$WORK/$line.srd"
  case "$line" in
    next_past) put_byte "$WORK/$line.srd" 14 377 ;;   # the first record's next offset
    count_past) put_byte "$WORK/$line.srd" 23 177 ;;  # the second record's event count
    cut_record) truncate -s 28 "$WORK/$line.srd" ;;   # two bytes of the last record's head
    empty) : > "$WORK/$line.srd" ;;
    short_header) truncate -s 15 "$WORK/$line.srd" ;;
  esac
  echo "$line - file $WORK/$line.srd" >> "$WORK/pack.txt"
done
echo "good - file $WORK/good.srd" >> "$WORK/pack.txt"
"$PACK" xkq "$WORK/pack.txt" "$WORK/act_pc.lip" > /dev/null || fail "lip-sync pack"
echo "1:act_pc:0:Lip $WORK/act_pc.lip plain chr/lip/act_pc.lip" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "data folder"
complete_folder "$PACK" "$WORK/data"
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "damaged streams: status $status"
grep -q '^chr/lip/act_pc.lip lip-sync-pack ok$' "$WORK/out.txt" || fail "no pack line: $(cat "$WORK/out.txt")"
grep -q '^chr/lip/act_pc.lip:good lip-sync ok$' "$WORK/out.txt" || fail "the good stream: $(cat "$WORK/out.txt")"
for row in "${damages[@]}"; do
  IFS='|' read -r line name report <<< "$row"
  grep -qF "chr/lip/act_pc.lip:$line lip-sync FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F ":$line " "$WORK/out.txt")"
done
[ "$(grep -c FAILED "$WORK/out.txt")" -eq ${#damages[@]} ] || fail "other entries fail: $(cat "$WORK/out.txt")"

# A pack that is no package.
printf 'SRD\0not a package' > "$WORK/act_pc.lip"
"$PACK" build "$WORK/manifest.txt" "$WORK/data2" > /dev/null || fail "data folder"
complete_folder "$PACK" "$WORK/data2"
set +e
"$PACK" check "$WORK/data2" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] && grep -q '^chr/lip/act_pc.lip lip-sync-pack FAILED: not a readable XKQ package$' "$WORK/out.txt" ||
  fail "no package: $(cat "$WORK/out.txt")"
echo "lip-sync streams: ok"
