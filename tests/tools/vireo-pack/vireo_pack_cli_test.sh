#!/usr/bin/env bash
# usage: vireo_pack_cli_test.sh VIREO_PACK DEMO_DATA DEMO_SOURCES
set -euo pipefail
PACK="$1"
DEMO_DATA="$2"
DEMO_SOURCES="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/src/text"
seq 1 300000 > "$WORK/src/big.txt"                      # about 2 MB, compresses well
head -c 1100000 /dev/urandom > "$WORK/src/noise.bin"    # over 1 MiB, does not compress
printf 'short text\n' > "$WORK/src/text/a.txt"
: > "$WORK/src/empty.bin"
cat > "$WORK/src/manifest.txt" <<'MANIFEST'
# test archive

0x0200000010 big.txt zlib data/big.txt
0x0200000002 noise.bin zlib
0x0200000001 text/a.txt plain
0x00ffffffff empty.bin plain data/empty.bin
0xff00000001 text/a.txt zlib
MANIFEST
"$PACK" build "$WORK/src/manifest.txt" "$WORK/out" || fail "build"
[ -f "$WORK/out/sys/filelist.win32.bin" ] || fail "no sys/filelist.win32.bin"
[ -f "$WORK/out/sys/vireo_img.win32.bin" ] || fail "no sys/vireo_img.win32.bin"
size=$(stat -c %s "$WORK/out/sys/vireo_img.win32.bin")
[ $((size % 2048)) -eq 0 ] || fail "archive of $size bytes is not made of 2,048-byte sectors"

"$PACK" list "$WORK/out" > "$WORK/list.txt" || fail "list"
big=$(stat -c %s "$WORK/src/big.txt")
cat > "$WORK/expected.txt" <<LIST
0x00ffffffff 0 stored data/empty.bin
0x0200000001 11 stored text/a.txt
0x0200000002 1100000 compressed noise.bin
0x0200000010 $big compressed data/big.txt
0xff00000001 11 compressed text/a.txt
LIST
diff -u "$WORK/expected.txt" "$WORK/list.txt" || fail "list output"

check_cat() {  # id source
  "$PACK" cat "$WORK/out" "$1" > "$WORK/got" || fail "cat $1"
  cmp "$WORK/got" "$2" || fail "cat $1 differs from $2"
}
check_cat 0x0200000010 "$WORK/src/big.txt"
check_cat 0200000002 "$WORK/src/noise.bin"
check_cat 0x0200000001 "$WORK/src/text/a.txt"
check_cat 0xff00000001 "$WORK/src/text/a.txt"
check_cat 0x00ffffffff "$WORK/src/empty.bin"

# Area letter and platform text name the files.
"$PACK" build "$WORK/src/manifest.txt" "$WORK/area" --area u --platform linux || fail "build --area"
[ -f "$WORK/area/sys/filelistu.linux.bin" ] && [ -f "$WORK/area/sys/vireo_imgu.linux.bin" ] || fail "area names"
"$PACK" cat "$WORK/area" 0x0200000001 --area u --platform linux > "$WORK/got" || fail "cat --area"
cmp "$WORK/got" "$WORK/src/text/a.txt" || fail "cat --area differs"

# Errors: exit status 1 and a message on standard error.
expect_error() {  # description command...
  local description="$1"; shift
  if "$@" > "$WORK/out.txt" 2> "$WORK/err.txt"; then fail "$description succeeded"; fi
  [ -s "$WORK/err.txt" ] || fail "$description: no message"
}
set +e
"$PACK" cat "$WORK/out" 0x0200000099 > /dev/null 2> "$WORK/err.txt"; [ $? -eq 1 ] || fail "missing id status"
set -e
[ -s "$WORK/err.txt" ] || fail "missing id: no message"
expect_error "id of 2^40" bash -c "printf '0x10000000000 big.txt plain\n' > '$WORK/src/m2.txt' && '$PACK' build '$WORK/src/m2.txt' '$WORK/bad'"
expect_error "unsafe path" bash -c "printf '0x1 big.txt plain ../x\n' > '$WORK/src/m3.txt' && '$PACK' build '$WORK/src/m3.txt' '$WORK/bad'"

# Damaged data: a corrupt compressed entry, a cut archive, a cut list.
cp -r "$WORK/out" "$WORK/corrupt"
printf '\xff\xff\xff\xff\xff\xff\xff\xff' | dd of="$WORK/corrupt/sys/vireo_img.win32.bin" bs=1 seek=4200 conv=notrunc 2> /dev/null
set +e
"$PACK" cat "$WORK/corrupt" 0x0200000002 > /dev/null 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && [ -s "$WORK/err.txt" ] || fail "corrupt entry: status $status"
cp -r "$WORK/out" "$WORK/cut"
truncate -s 100000 "$WORK/cut/sys/vireo_img.win32.bin"
set +e
"$PACK" cat "$WORK/cut" 0x0200000002 > /dev/null 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "cut archive: status $status"
truncate -s 30 "$WORK/cut/sys/filelist.win32.bin"
set +e
"$PACK" cat "$WORK/cut" 0x0200000001 > /dev/null 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "cut list: status $status"

# A list with the enciphered marker in bytes 20-23 (its counts all zero): list and cat both
# refuse it with a message and status 1, as the game's registration does.
mkdir -p "$WORK/enciphered/sys"
printf '\0\0\0\0\0\0\0\0\0\0\0\0\x78\x34\xe0\x1d\x00\x8a\x8a\x8a\x78\x34\xe0\x1d' \
  > "$WORK/enciphered/sys/filelist.win32.bin"
: > "$WORK/enciphered/sys/vireo_img.win32.bin"
[ "$(stat -c %s "$WORK/enciphered/sys/filelist.win32.bin")" -eq 24 ] || fail "enciphered list fixture"
for command in "list $WORK/enciphered" "cat $WORK/enciphered 0x0200000001"; do
  set +e
  "$PACK" $command > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$command of an enciphered list: status $status"
  grep -q 'damaged' "$WORK/err.txt" || fail "$command of an enciphered list: no message"
  if [ -s "$WORK/out.txt" ]; then fail "$command of an enciphered list wrote output"; fi
done

# The demo data folder the build makes reads back as its sources.
while read -r id source storage rest; do
  case "$id" in ''|'#'*) continue ;; esac
  "$PACK" cat "$DEMO_DATA" "$id" > "$WORK/got" || fail "demo cat $id"
  case "$source" in /*) ;; *) source="$DEMO_SOURCES/$source" ;; esac
  cmp "$WORK/got" "$source" || fail "demo entry $id differs"
done < "$DEMO_SOURCES/manifest.txt"
# kvq sheets: the registry's version, a different one with --older, refusal of bad text.
cat > "$WORK/sheet.txt" <<'SHEET'
sheet r_loc_name
field sLocationSimpleName
field fX
row town Westgate 1.5
SHEET
"$PACK" kvq "$WORK/sheet.txt" "$WORK/now.kvq" || fail "kvq"
"$PACK" kvq "$WORK/sheet.txt" "$WORK/old.kvq" --older || fail "kvq --older"
[ "$(head -c 3 "$WORK/now.kvq")" = "XKQ" ] || fail "kvq magic"
cmp -s "$WORK/now.kvq" "$WORK/old.kvq" && fail "--older wrote the same version"
"$PACK" xkq "$WORK/res.xkq" "$WORK/sheet.txt" || fail "xkq"
printf 'sheet x\nbogus line\n' > "$WORK/bad.txt"
set +e
"$PACK" kvq "$WORK/bad.txt" "$WORK/bad.kvq" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "bad sheet text: status $status"
grep -q 'unknown item' "$WORK/err.txt" || fail "bad sheet text: no message"
# Bad input: exit status 1, a message that names the file, the line and the field where there
# is one, and no output file.
refused() {  # description output expected-text... -- command...
  local description="$1" output="$2"; shift 2
  local expected=()
  while [ "$1" != "--" ]; do expected+=("$1"); shift; done
  shift
  rm -rf "$output"
  set +e
  "$@" > /dev/null 2> "$WORK/err.txt"; local status=$?
  set -e
  [ $status -eq 1 ] || fail "$description: status $status, wanted 1 ($(cat "$WORK/err.txt"))"
  local text
  for text in "${expected[@]}"; do
    grep -qF -- "$text" "$WORK/err.txt" || fail "$description: the message lacks \"$text\": $(cat "$WORK/err.txt")"
  done
  [ ! -e "$output" ] || fail "$description: $output was written"
}

# kvq sheet texts: name | text (printf %b) | line | field
kvq_cases=(
  'text in a float field|sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town Westgate abc|line 4|field fX'
  'a float with trailing text|sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town Westgate 1.5x|line 4|field fX'
  'a u8 of 300|sheet t_range\nversion 1\nfield u8Count\nrow a 300|line 4|field u8Count'
  'a u8 of -1|sheet t_range\nversion 1\nfield u8Count\nrow a -1|line 4|field u8Count'
  'an i8 of 128|sheet t_range\nversion 1\nfield i8Delta\nrow a 128|line 4|field i8Delta'
  'a fixed-point value too large|sheet t_range\nversion 1\nfield f8/16Speed\nrow a 8|line 4|field f8/16Speed'
  'a whole word past 32 bits|sheet t_range\nversion 1\nfield uBig\nrow a 4294967296|line 4|field uBig'
  'text in an integer field|sheet t_range\nversion 1\nfield iCount\nrow a ten|line 4|field iCount'
  'a missing value|sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town Westgate|line 4|row town'
  'an extra value|sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town Westgate 1.5 2.5|line 4|row town'
  'a sheet neither in the registry nor given a version|sheet t_nowhere\nfield uA\nrow a 1|line 1|t_nowhere'
  'an unknown field kind|sheet t_range\nversion 1\nfield x8Foo\nrow a 1|line 3|x8Foo'
  'a field width past 32|sheet t_range\nversion 1\nfield u33Foo\nrow a 1|line 3|u33Foo'
  'a field the registry does not list|sheet r_loc_name\nfield sLocationSimpleName\nfield fDepth\nrow town Westgate 1|line 3|fDepth'
  'an unterminated quote|sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town "West gate 1.5|line 4|quote'
  'a version that is no number|sheet t_range\nversion twelve\nfield uA\nrow a 1|line 2|version'
)
for entry in "${kvq_cases[@]}"; do
  IFS='|' read -r name text line field <<< "$entry"
  printf '%b\n' "$text" > "$WORK/case.txt"
  refused "kvq: $name" "$WORK/case.kvq" "$WORK/case.txt:" "$line" "$field" -- "$PACK" kvq "$WORK/case.txt" "$WORK/case.kvq"
done
# One bad sheet in a package: no package.
printf 'sheet t_range\nversion 1\nfield u8Count\nrow a 300\n' > "$WORK/case.txt"
refused "xkq with a bad sheet" "$WORK/case.xkq" "$WORK/case.txt:" "line 4" "field u8Count" -- "$PACK" xkq "$WORK/case.xkq" "$WORK/sheet.txt" "$WORK/case.txt"
# The edges of each width are accepted and read back as given.
printf 'sheet t_edges\nversion 1\nfield u8A\nfield i8B\nfield f4/2C\nfield i8D\nrow r 255 -128 3.5 127\nrow s 0 0x7f -4 -0x80\n' > "$WORK/edges.txt"
"$PACK" kvq "$WORK/edges.txt" "$WORK/edges.kvq" || fail "kvq at the edges of the widths"

# Manifests: a line naming a folder, a manifest path that is a folder.
mkdir -p "$WORK/src/folder"
printf '0x0200000001 folder plain\n' > "$WORK/src/m4.txt"
refused "build: a manifest line naming a folder" "$WORK/bad" "$WORK/src/m4.txt:1" "folder" -- "$PACK" build "$WORK/src/m4.txt" "$WORK/bad"
refused "build: the manifest is a folder" "$WORK/bad" "$WORK/src/folder" "is a folder" -- "$PACK" build "$WORK/src/folder" "$WORK/bad"

# Movies: values the container cannot hold.
head -c 384 /dev/zero > "$WORK/frames.yuv"   # two 16 x 8 frames
head -c 400 /dev/zero > "$WORK/sound.pcm"
"$PACK" movie "$WORK/frames.yuv" 16 8 25 1 "$WORK/good.mov" --pcm 48000 2 "$WORK/sound.pcm" || fail "movie"
refused "movie: 65,537 channels" "$WORK/bad.mov" "65537" -- "$PACK" movie "$WORK/frames.yuv" 16 8 25 1 "$WORK/bad.mov" --pcm 48000 65537 "$WORK/sound.pcm"
refused "movie: 6 channels" "$WORK/bad.mov" "6 channels" -- "$PACK" movie "$WORK/frames.yuv" 16 8 25 1 "$WORK/bad.mov" --pcm 48000 6 "$WORK/sound.pcm"
refused "movie: a sample rate of 0" "$WORK/bad.mov" "sample rate 0" -- "$PACK" movie "$WORK/frames.yuv" 16 8 25 1 "$WORK/bad.mov" --pcm 0 2 "$WORK/sound.pcm"
refused "movie: a sample rate past 192,000" "$WORK/bad.mov" "sample rate 192001" -- "$PACK" movie "$WORK/frames.yuv" 16 8 25 1 "$WORK/bad.mov" --pcm 192001 1 "$WORK/sound.pcm"
refused "movie: a frame rate of 0" "$WORK/bad.mov" "frame rate" -- "$PACK" movie "$WORK/frames.yuv" 16 8 0 1 "$WORK/bad.mov"
refused "movie: a frame rate divisor of 0" "$WORK/bad.mov" "frame rate" -- "$PACK" movie "$WORK/frames.yuv" 16 8 25 0 "$WORK/bad.mov"

# Script class packs: a folder of class files and a single class file as the demo build packs
# its first group; a file that is no class is refused with a message.
"$PACK" classpack "$WORK/group.pack" --rename "QuestWindow=#QuestWindow" "$DEMO_SOURCES/scripts/ScriptGroup00/classes/demo" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/VireoResident.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/scr255.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/btl/fsm/FsmBase.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/btl/fsm/FsmContext.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/btl/sys/ApiExpression.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/fsm_pc_walk.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/GuiTour.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/ChoiceDemo.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/DemoQuests.class" \
  "$DEMO_SOURCES/scripts/ScriptGroup00/classes/QuestWindow.class" || fail "classpack"
[ "$(head -c 3 "$WORK/group.pack")" = "XKQ" ] || fail "classpack magic"
cmp "$WORK/group.pack" "$DEMO_SOURCES/scripts/ScriptGroup00.pack" || fail "classpack differs from the demo pack"
set +e
"$PACK" classpack "$WORK/bad.pack" "$WORK/sheet.txt" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "classpack of a text file: status $status"
grep -q 'not a readable class file' "$WORK/err.txt" || fail "classpack of a text file: no message"
set +e
"$PACK" classpack "$WORK/bad.pack" --rename QuestWindow "$DEMO_SOURCES/scripts/ScriptGroup00/classes/QuestWindow.class" \
  2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "classpack with a rename without =: status $status"
grep -q 'takes FROM=TO' "$WORK/err.txt" || fail "classpack with a rename without =: no message"
# Typed XKQ packages from an entry description: sorted by name, count big-endian, state word
# 0, type letters in bytes 24-27, shared data at one offset, an empty entry without data.
printf 'abcdefgh' > "$WORK/src/body.bin"
cat > "$WORK/entries.txt" <<'ENTRIES'
# name letters data
zeta tx file src/body.bin
alpha mt hex 01 02 0304
beta - same zeta
empty vm hex
ENTRIES
"$PACK" xkq "$WORK/entries.txt" "$WORK/typed.xkq" || fail "xkq from entries"
hexof() { od -An -tx1 -v -j "$2" -N "$3" "$1" | tr -d ' \n'; }
[ "$(hexof "$WORK/typed.xkq" 0 16)" = "584b510000000004""0000000000000000" ] || fail "typed xkq header $(hexof "$WORK/typed.xkq" 0 16)"
names=""
for i in 0 1 2 3; do names="$names$(od -An -c -j $((16 + 32 * i)) -N 5 "$WORK/typed.xkq" | tr -d ' \\0')/"; done
[ "$names" = "alpha/beta/empty/zeta/" ] || fail "typed xkq order: $names"
[ "$(hexof "$WORK/typed.xkq" $((16 + 24)) 4)" = "6d740000" ] || fail "typed xkq letters of alpha"
[ "$(hexof "$WORK/typed.xkq" $((16 + 32 * 2 + 16)) 8)" = "0000000000000000" ] || fail "typed xkq empty entry"
[ "$(hexof "$WORK/typed.xkq" $((16 + 32 + 16)) 8)" = "$(hexof "$WORK/typed.xkq" $((16 + 96 + 16)) 8)" ] || fail "typed xkq shared data"
zoff=$((16#$(hexof "$WORK/typed.xkq" $((16 + 96 + 16)) 4)))
[ "$(dd if="$WORK/typed.xkq" bs=1 skip=$zoff count=8 status=none)" = "abcdefgh" ] || fail "typed xkq file data"
xkq_cases=(
  'an unknown data form|x mt copy a|line 1|unknown data form'
  'an odd hex digit count|x mt hex 123|line 1|odd number'
  'a share of a later entry|a mt same b\nb mt hex 00|line 1|no earlier entry'
  'a missing file|x mt file nowhere.bin|line 1|cannot read'
  'five type letters|x abcde hex 00|entry x|four type letters'
)
for entry in "${xkq_cases[@]}"; do
  IFS='|' read -r name text line what <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad_entries.txt"
  refused "xkq entries: $name" "$WORK/bad.xkq" "$line" "$what" -- "$PACK" xkq "$WORK/bad_entries.txt" "$WORK/bad.xkq"
done

# Manifest ids the way the game names files: data sheets (kind 3), script class files
# (kind 5, "%07x_%07x" names); a malformed or unknown one is refused with the line.
printf '3:z0001 text/a.txt plain db/z0001.kvq\n5:0000012_0000003 text/a.txt plain script/c3\n' > "$WORK/src/m_ids.txt"
"$PACK" build "$WORK/src/m_ids.txt" "$WORK/ids" || fail "build with composed ids"
"$PACK" list "$WORK/ids" > "$WORK/ids.txt" || fail "list of composed ids"
grep -q '^0x4000020001 11 stored db/z0001.kvq$' "$WORK/ids.txt" || fail "sheet id: $(cat "$WORK/ids.txt")"
grep -q '^0x6000001203 11 stored script/c3$' "$WORK/ids.txt" || fail "class id: $(cat "$WORK/ids.txt")"
printf '3:z0001:x:y:z text/a.txt plain\n' > "$WORK/src/m_bad.txt"
refused "build: a composed id of five parts" "$WORK/bad" "m_bad.txt:1" "kind:NAME" -- "$PACK" build "$WORK/src/m_bad.txt" "$WORK/bad"
printf '99:z0001 text/a.txt plain\n' > "$WORK/src/m_bad.txt"
refused "build: a kind past 15" "$WORK/bad" "m_bad.txt:1" "kind must be" -- "$PACK" build "$WORK/src/m_bad.txt" "$WORK/bad"
printf '3:qqq text/a.txt plain\n' > "$WORK/src/m_bad.txt"
refused "build: a name no sheet form holds" "$WORK/bad" "m_bad.txt:1" "names no file id" -- "$PACK" build "$WORK/src/m_bad.txt" "$WORK/bad"

# Resource packages and dependency lists: written from manifests, listed through the game's
# reader (which converts the big-endian image and reads the ids as numbers); damaged packages
# and bad manifest lines are refused.
printf 'model bytes' > "$WORK/model.bin"
cat > "$WORK/res.txt" <<'RES'
root chr
# NAME TYPE HIGH LOW [SOURCE]
chr/body mdl 0x0102030405060708 0x1112131415161718 model.bin
chr/ref ref 0 9
RES
cat > "$WORK/deps.txt" <<'DEPS'
dep 0:9 tex body mdl
remap 0:9 1:2
DEPS
"$PACK" depb "$WORK/deps.txt" "$WORK/deps.depb" || fail "depb"
[ "$(head -c 8 "$WORK/deps.depb")" = "VRKTdepb" ] || fail "depb magic"
[ "$(stat -c %s "$WORK/deps.depb")" -eq $((56 + 40 + 32)) ] || fail "depb size"
echo "deps depb 0 4 deps.depb" >> "$WORK/res.txt"
"$PACK" resources "$WORK/res.txt" "$WORK/pkg.res" || fail "resources"
[ "$(head -c 8 "$WORK/pkg.res")" = "VRKTRES " ] || fail "resources magic"
"$PACK" reslist "$WORK/pkg.res" > "$WORK/reslist.txt" || fail "reslist"
cat > "$WORK/expected-res.txt" <<'LIST'
root chr
chr/body mdl 0x0102030405060708 0x1112131415161718 11
chr/ref ref 0x0000000000000000 0x0000000000000009 0
deps depb 0x0000000000000000 0x0000000000000004 128
LIST
diff -u "$WORK/expected-res.txt" "$WORK/reslist.txt" || fail "reslist output"
"$PACK" reslist "$DEMO_SOURCES/resources/demo.res" | grep -q '^deps depb ' || fail "reslist of the demo package"
head -c 100 "$WORK/pkg.res" > "$WORK/cut.res"
refused "reslist: a cut package" "$WORK/none" "not a readable resource package" "damaged resource package" -- "$PACK" reslist "$WORK/cut.res"
printf 'chr/body toolong 0 1\n' > "$WORK/bad-res.txt"
refused "resources: a type of five characters" "$WORK/bad.res" "line 1" -- "$PACK" resources "$WORK/bad-res.txt" "$WORK/bad.res"
printf 'chr/body mdl 0 1 missing.bin\n' > "$WORK/bad-res.txt"
refused "resources: a missing source" "$WORK/bad.res" "cannot read" -- "$PACK" resources "$WORK/bad-res.txt" "$WORK/bad.res"
printf 'dep a-name-longer-than-15 tex b mdl\n' > "$WORK/bad-deps.txt"
refused "depb: an id name too long" "$WORK/bad.depb" "line 1" -- "$PACK" depb "$WORK/bad-deps.txt" "$WORK/bad.depb"
# Additional collision data: two entries of 88 bytes after the 8-byte header; a bad line or a
# stored count past the entries is refused and writes nothing.
printf 'entry body - 0.1 0 0 0x3\nentry hand_r body 0.05 1 2 0x4\n' > "$WORK/two.acdb.txt"
"$PACK" acdb "$WORK/two.acdb.txt" "$WORK/two.acdb" || fail "acdb"
[ "$(stat -c %s "$WORK/two.acdb")" -eq 184 ] || fail "acdb: $(stat -c %s "$WORK/two.acdb") bytes, wanted 184"
[ "$(od -An -tx1 -j4 -N4 "$WORK/two.acdb" | tr -d ' ')" = 02000000 ] || fail "acdb: the count is not 2"
printf 'entry body - 0.1 0 0 0x3\nentry hand_r body 0.05 300 2 0x4\n' > "$WORK/bad.acdb.txt"
refused "acdb: a group past 255" "$WORK/bad.acdb" "line 2" -- "$PACK" acdb "$WORK/bad.acdb.txt" "$WORK/bad.acdb"
printf 'entry body - 0.1 0 0 0x3\ncount 2\n' > "$WORK/bad.acdb.txt"
refused "acdb: a count past the entries" "$WORK/bad.acdb" "entry count runs past" -- "$PACK" acdb "$WORK/bad.acdb.txt" "$WORK/bad.acdb"
echo "vireo-pack command line: all checks passed"
