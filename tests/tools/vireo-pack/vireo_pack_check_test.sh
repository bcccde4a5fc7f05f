#!/usr/bin/env bash
# usage: vireo_pack_check_test.sh VIREO_PACK DEMO_DATA
# "vireo-pack check" over the demo data folder, then over copies with one byte changed in one
# file of each kind: exit 1, that file (and only it) named as failing.
set -euo pipefail
PACK="$1"
DEMO_DATA="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" check "$DEMO_DATA" > "$WORK/out.txt" 2> "$WORK/err.txt" || fail "demo data: $(cat "$WORK/err.txt")"
[ ! -s "$WORK/err.txt" ] || fail "demo data: messages: $(cat "$WORK/err.txt")"
for kind in file-list archive sheet sheet-package class-pack resource-package text-table skeleton model material \
    texture motion motion-schedule ik physics layout gui-resource gui-package sound-bank sound-package sound-stream schedule scene-save action-effect-table \
    joint-expression lip-sync-pack lip-sync light-set-pack action-pack debug-font text; do
  grep -q " $kind ok\$" "$WORK/out.txt" || fail "demo data: no file of kind $kind: $(cat "$WORK/out.txt")"
done
grep -q '^sys/resident.xkq sheet-package ok$' "$WORK/out.txt" || fail "no line for the resident sheets"
grep -q '^db/debug.kvq sheet ok$' "$WORK/out.txt" || fail "no line for the motion viewer's jump positions"
grep -q '^sys/resident.xkq:r_streamsch light-schedules ok$' "$WORK/out.txt" || fail "no line for the light schedules"
grep -q '^map/loc001/b000.trb:b000/b000.lyb:Material ground-materials ok$' "$WORK/out.txt" ||
  fail "no line for the ground materials"
grep -q '^sys/resident.xkq:r_charaset player-character ok$' "$WORK/out.txt" || fail "no line for the player's character"
grep -q '^sys/resident.xkq:r_script script-ids ok$' "$WORK/out.txt" || fail "no line for the script ids"
grep -q '^sys/resident.xkq:r_charafamily character-families ok$' "$WORK/out.txt" || fail "no line for the character families"
grep -q '^sys/resident.xkq:r_fldcam field-camera ok$' "$WORK/out.txt" || fail "no line for the field camera's sets"
grep -q '^save/scenedatasheet.sds scene-save ok$' "$WORK/out.txt" || fail "no line for the saved scene section"
grep -q '^save/qorvex-00.dat save-slot ok$' "$WORK/out.txt" || fail "no line for the saved game"
grep -q '^event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb:sounds cut-sounds ok$' "$WORK/out.txt" ||
  fail "no line for the welcome cutscene's sounds"
grep -q '^event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb:characters cut-characters ok$' "$WORK/out.txt" ||
  fail "no line for the welcome cutscene's characters"
for icon in 00 07 14; do
  grep -q "^gui/saveicon/saveicon_$icon.png save-icon ok\$" "$WORK/out.txt" || fail "no line for the save icon $icon"
done
grep -q '^gui/system.dat gui-package ok$' "$WORK/out.txt" || fail "no line for the GUI pack system"
grep -q '^gui/font.dat gui-package ok$' "$WORK/out.txt" || fail "no line for the GUI pack font"
grep -q '^gui/fontx.dat gui-package ok$' "$WORK/out.txt" || fail "no line for the GUI pack fontx"
for set in 01 20 21 22 23 28 30 31 32; do
  grep -q "^gui/shop_$set.dat gui-package ok\$" "$WORK/out.txt" || fail "no line for the shop picture set $set"
done
for tag in kr ck ch; do
  grep -q "^gui/font_$tag.dat gui-package ok\$" "$WORK/out.txt" || fail "no line for the GUI pack font of $tag"
done
for line in vc001_0001 vc001_0002; do
  grep -q "^chr/lip/act_pc.lip:$line lip-sync ok\$" "$WORK/out.txt" || fail "no line for the lip-sync stream $line"
done
# The characters' action pack: the idle and the forward walk, each a motion schedule and its
# motion, and the strike, an action schedule (its first, so the damaged one below).
for line in "a2z_attack1 action-schedule" "a2z_idle1 motion-schedule" "a2z_idle1_m motion" "a2z_walk1_1 motion-schedule" "a2z_walk1_1_m motion"; do
  grep -q "^chr/act/act_pc.a2:${line% *} ${line#* } ok\$" "$WORK/out.txt" || fail "no line for the action pack's $line"
done
grep -q '^zone/z0100/notes.txt text ok$' "$WORK/out.txt" || fail "the zone archive's entries are not read"
grep -q '^save/scene.ssc scene-section ok$' "$WORK/out.txt" || fail "no line for the saved scene section"
grep -q '^effect/demo.leaf effect-leaf ok$' "$WORK/out.txt" || fail "no line for the demo leaves"
grep -q '^effect/cmn_resident.eff effect-pack ok$' "$WORK/out.txt" || fail "no line for the resident effect pack"
grep -q '^effect/demo.vins effect-leaf-instance ok$' "$WORK/out.txt" || fail "no line for the demo leaf instances"
grep -q '^sys/debug/veffbin/demo.pkl effect-package-list ok$' "$WORK/out.txt" || fail "no line for the demo package list"
grep -q '^sys/gmaster/MotionTestList.txt motion-test-list ok$' "$WORK/out.txt" || fail "no line for the motion test list"
for file in fx_spark.ps3.veff:effect fx_chime.ps3.veff:effect fx_quake.ps3.veff:effect fx_shine.ps3.veff:effect tx_spark.ps3.vtex:effect-texture \
    md_spark.ps3.vmdl:effect-model-resource; do
  grep -q "^sys/debug/veffbin/${file%%:*} ${file#*:} ok\$" "$WORK/out.txt" || fail "no line for the demo package's $file"
done
# The scenery's model package is nested in the block's body: its resources are checked too.
for resource in b000_scene:b000/b000.wrb:model b000_scene:b000/b000_ground:material b000_scene:b000/b000_sky:material \
    b000_scene:b000/b000_grass.txb:texture b000_scene:b000/b000.skl:skeleton b000.phb:physics \
    b000_area:collision-model b000.lyb:layout; do
  grep -q "^map/loc001/b000.trb:b000/${resource%:*} ${resource##*:} ok\$" "$WORK/out.txt" ||
    fail "no line for the map block's resource $resource"
done
for table in cm_sky_color1 polari_sam1 solar_sam1; do
  grep -q "^map/loc001/b460.trb:b460/$table texture ok\$" "$WORK/out.txt" || fail "no line for the sky table $table"
done
for resource in c001.wrb:model c001_body:material c001_skin.txb:texture c001.skl:skeleton idle:motion walk:motion \
    c001.fbib:ik c001.phb:physics c001_walk:motion-schedule c001_jeb:joint-expression c001.fsb:foot-sound \
    c001.iklb:ik-limits c001.acdb:overlap-data; do
  grep -q "^chr/c001/c001.trb:c001/${resource%%:*} ${resource#*:} ok\$" "$WORK/out.txt" ||
    fail "no line for the character's resource $resource"
done

# The demo entries as plain files, repacked stored, so a changed byte reaches the reader.
mkdir -p "$WORK/src"
"$PACK" list "$DEMO_DATA" > "$WORK/list.txt"
: > "$WORK/src/manifest.txt"
n=0
while read -r id size storage path; do
  n=$((n + 1))
  "$PACK" cat "$DEMO_DATA" "$id" > "$WORK/src/entry$n"
  echo "$id entry$n plain $path" >> "$WORK/src/manifest.txt"
done < "$WORK/list.txt"
source_of() { awk -v p="$1" '$4 == p { print $2 }' "$WORK/src/manifest.txt"; }
make_folder() {  # folder
  "$PACK" build "$WORK/src/manifest.txt" "$1" > /dev/null || fail "repack"
  cp -r "$DEMO_DATA/zone" "$1/zone"
  cp "$DEMO_DATA"/sys/filelist2.win32.bin "$DEMO_DATA"/sys/vireo_img2.win32.bin "$1/sys/"
  cp "$DEMO_DATA"/sys/filelist_scr.win32.bin "$DEMO_DATA"/sys/vireo_scr.win32.bin "$1/sys/"
  cp -r "$DEMO_DATA/sys/debug" "$1/sys/debug"
}
make_folder "$WORK/good"
"$PACK" check "$WORK/good" > /dev/null 2> "$WORK/err.txt" || fail "repacked demo data: $(cat "$WORK/err.txt")"

put_byte() {  # file offset octal-byte
  printf "\\$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2> /dev/null
}
# The offset of the first place text occurs in a file.
offset_of() { LC_ALL=C grep -obUaF "$2" "$1" | head -n 1 | cut -d: -f1; }
# The offset of resource i of a (big-endian) resource package: the data area follows the
# descriptors (count at 48), each descriptor's data offset at +4.
resource_at() {
  local count offset
  count=$(od -An -tu1 -j48 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  offset=$(od -An -tu1 -j$((64 + 16 * $2 + 4)) -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  echo $((64 + 16 * count + offset))
}
# A stored byte at the first data block of a package (offset at bytes 32-35, big-endian).
first_block() { od -An -tu1 -j32 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
# The data of a package's entry by name (its table row's big-endian offset).
entry_block() {
  local row
  row=$(LC_ALL=C grep -obUaP "$2\x00" "$1" | head -n 1 | cut -d: -f1)
  od -An -tu1 -j$((row + 16)) -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}

# stored path | kind | what to change
cases=(
  'db/zone/z0100.kvq|sheet|magic'
  'sys/resident.xkq|sheet-package|first sheet'
  'script/ScriptGroup03.pack|class-pack|first class'
  'res/demo.res|resource-package|magic'
  'text/system.txb|text-table|count'
  'zone/z0100.lst|file-list|header'
  'chr/c001/c001.skl|skeleton|magic'
  'chr/c001/c001.trb:c001/c001.wrb|model|inner VRKTwrb'
  'chr/c001/c001.trb:c001/c001_body|material|inner VRKTshd'
  'chr/c001/c001.trb:c001/c001_skin.txb|texture|inner VRKTtxb'
  'chr/c001/c001.trb:c001/idle|motion|inner MTB '
  'sound/se_demo.qzb|sound-bank|magic'
  'sound/system_.qzb|sound-package|first bank'
  'sound/stream/st_demo.qzb|sound-stream|audio count'
  'chr/c001/c001.trb:c001/c001.fbib|ik|resource 6 +12'
  'cut/c001_intro.scb|schedule|revision'
  'cut/c001_act.scb|schedule|short clip'
  'event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb|cutscene-package|inner revision'
  'event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb|cutscene-package|inner SRB'
  'event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb|cutscene-package|plan sound'
  'event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb:sounds|cut-sounds|every se_demo'
  'event/schedule/ev_wgat_000/bin/ev_wgat_000.vireo.win32.xwb:characters|cut-characters|cut spec'
  'gui/demo_screen.gui|gui-resource|table count'
  'gui/system.dat|gui-package|texture length'
  'gui/system.dat|gui-package|key cap'
  'gui/font.dat|gui-package|trail bytes'
  'gui/font.dat|gui-package|kerning count'
  'gui/font_kr.dat|gui-package|kerning count'
  'gui/font_ch.dat|gui-package|trail bytes'
  'gui/fontx.dat|gui-package|no columns'
  'chr/c001/c001.trb:c001/c001_walk|motion-schedule|inner+12 VIREOMCB'
  'map/loc001/b000.trb:b000/b000.phb|physics|inner+9 VRKTPHB'
  'map/loc001/b000.trb:b000/b000.lyb|layout|inner+4 VRKTlyb'
  'map/loc001/b000.trb:b000/b000_area|collision-model|resource 2 +9'
  'map/loc001/b000.trb:b000/b000_scene:b000/b000.wrb|model|inner VRKTwrb'
  'chr/c001/c001.trb:c001/c001.phb|physics|inner VRKTPHB'
  'chr/c001/c001.trb:c001/c001.fsb|foot-sound|resource 10 +8'
  'chr/c001/c001.trb:c001/c001.iklb|ik-limits|resource 11 +4'
  'chr/c001/c001.trb:c001/c001.acdb|overlap-data|resource 12 +4'
  'map/loc001/b000.trb:b000/b000.lyb|layout|inner VRKTlyb'
  'effect/demo_acteff.aetb|action-effect-table|item count'
  'map/demo_train.trp|train-path|point count'
  'chr/c001/c001.trb:c001/c001_jeb|joint-expression|resource 9 +0'
  'chr/lip/act_pc.lip:vc001_0001|lip-sync|next record'
  'chr/act/act_pc.a2:a2z_attack1|action-schedule|inner+12 VIREOACB'
  'map/loc001/s01000_b000.scp|block-scene-pack|path count'
  'effect/cmn_resident.eff|effect-pack|entry m_rep_load'
  'gui/system.dat|gui-package|magic'
  'gui/font.dat|gui-package|magic'
  'map/loc001/s01000_b000.scp|block-scene-pack|edge to 0xFFFF'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r path kind change <<< "$entry"
  source="$WORK/src/$(source_of "${path%%:*}")"
  [ -f "$source" ] || fail "no demo entry $path"
  cp "$source" "$WORK/saved"
  case "$change" in
    magic) put_byte "$source" 0 132 ;;                                  # 'Z'
    'first sheet' | 'first bank') put_byte "$source" "$(first_block "$source")" 132 ;;
    'first class') put_byte "$source" $(($(first_block "$source") + 8)) 377 ;;  # constant count past the file
    count) put_byte "$source" 3 177 ;;                                 # a count of about 2^31
    'table count') put_byte "$source" 131 177 ;;                       # the GUI block's component count
    'trail bytes') put_byte "$source" $(($(first_block "$source") + 2)) 377 ;;  # a code page's L past its item
    'kerning count')  # the first 18-pixel font metrics item (cell, height 18, margin 6): pairs far past it
      at=$(LC_ALL=C grep -obUaP '\x00\x00\x00\x00\x12\x00\x00\x00\x12\x00\x00\x00\x06\x00\x00\x00' "$source" | head -n 1 | cut -d: -f1)
      [ -n "$at" ] || fail "no 18-pixel font metrics item in $path"
      put_byte "$source" $((at + 19)) 177 ;;
    'no columns')  # the 18-pixel font's extension item (16 characters, 21 columns): 0 columns
      at=$(LC_ALL=C grep -obUaP '\x00\x10\x00\x15' "$source" | head -n 1 | cut -d: -f1)
      [ -n "$at" ] || fail "no 18-pixel extension item in $path"
      put_byte "$source" $((at + 3)) 000 ;;
    'texture length') put_byte "$source" $(($(first_block "$source") + 15)) 377 ;;  # a first texture's e past its entry
    'key cap')  # the Return key's cap (code 0x1C: column 12, row 1) of "button_En" made transparent:
      # the texture header (48 bytes), the DDS header (128), texel (250, 30)'s alpha byte
      put_byte "$source" $(($(entry_block "$source" button_En) + 48 + 128 + 4 * (30 * 512 + 250) + 3)) 000 ;;
    header) put_byte "$source" 0 377 ;;
    'item count') put_byte "$source" 7 177 ;;                        # items far past the file's end
    'point count') put_byte "$source" 4 377 ;;                       # 255 points, past the record
    revision) put_byte "$source" 8 001 ;;  # a format revision below 2
    'inner revision') put_byte "$source" $(($(offset_of "$source" VIREOSCB) + 8)) 001 ;;  # the packed schedule's
    'short clip')  # the end-cancel record (20 bytes, type 7) named a prop clip (type 4, 68 bytes)
      at=$(LC_ALL=C grep -obUaP '\x14\x00\x07\x00' "$source" | head -n 1 | cut -d: -f1)
      [ -n "$at" ] || fail "no end-cancel record in $path"
      put_byte "$source" $((at + 2)) 004 ;;
    'entry m_rep_load') put_byte "$source" $(($(entry_block "$source" m_rep_load) + 4)) 132 ;;  # the effect's type code
    'path count') put_byte "$source" $(($(entry_block "$source" path001) + 19)) 177 ;;  # path entries far past the resource
    'edge to 0xFFFF')  # the first edge of block 0 of path001 ends at node 0xFFFF, which the block does not hold
      at=$(entry_block "$source" path001)
      table=$(od -An -tu1 -j$((at + 20 + 24)) -N4 "$source" | awk '{ print $1 + $2 * 256 + $3 * 65536 + $4 * 16777216 }')
      put_byte "$source" $((at + 16 + table + 8)) 377
      put_byte "$source" $((at + 16 + table + 9)) 377 ;;
    'next record') put_byte "$source" $(($(first_block "$source") + 14)) 377 ;;  # the first record's next offset
    'audio count') put_byte "$source" 52 002 ;;  # a stream file holds one audio entry (its count at 52)
    # The sound plan's first resource (after its 24-byte head, the block record and the language
    # word) renamed: the sound clip's bank is one the cut does not load.
    'plan sound') put_byte "$source" $(($(entry_block "$source" '!!cutsndrsinf') + 68)) 132 ;;
    'cut spec')  # the spec before the bind clip's character name: "Z001", which r_charaspec lacks
      at=$(LC_ALL=C grep -obUaF wgat_traveller "$source" | head -n 1 | cut -d: -f1)
      [ -n "$at" ] || fail "no cut character in $path"
      put_byte "$source" $((at - 16)) 132 ;;
    'every se_demo')  # the clip's bank and the plan's alike: a bank no sound file holds
      for at in $(LC_ALL=C grep -obUaF se_demo "$source" | cut -d: -f1); do put_byte "$source" "$at" 132; done ;;
    resource*)  # "resource I +N": the byte N into resource I of a package (the IK layer count, a version)
      read -r index skip <<< "${change#resource }"
      put_byte "$source" $(($(resource_at "$source" "$index") + ${skip#+})) 177 ;;
    inner*)  # a resource's header inside a package: "inner[+N] TEXT" changes the byte N past TEXT
      skip="${change%% *}"; skip="${skip#inner}"; skip="${skip#+}"
      put_byte "$source" $(($(offset_of "$source" "${change#* }") + ${skip:-0})) 132 ;;
  esac
  rm -rf "$WORK/bad"
  make_folder "$WORK/bad"
  cp "$WORK/saved" "$source"
  set +e
  "$PACK" check "$WORK/bad" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$path: status $status"
  grep -q "^$path $kind FAILED: " "$WORK/out.txt" || fail "$path: no failing $kind line: $(cat "$WORK/out.txt")"
  [ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "$path: other files fail: $(grep FAILED "$WORK/out.txt")"
  grep -q ": $path\$" "$WORK/err.txt" || fail "$path: not named on standard error: $(cat "$WORK/err.txt")"
done

# Damage to the files beside the main archive, on copies of the demo folder itself (with its
# saved sections): each copy fails, naming that file (and only it).
flip() {  # file from to: the bytes [from, to) inverted
  python3 - "$@" <<'PY'
import sys
path, a, b = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = bytearray(open(path, 'rb').read())
for i in range(a, min(b, len(data))): data[i] ^= 0xFF
open(path, 'wb').write(data)
PY
}
half() { truncate -s $(($(stat -c %s "$1") / 2)) "$1"; }
font=sys/debug/DebugFontTextureDDS.bin
# what | the file named | its kind | the damage (in the folder $D)
files=(
  'second list removed|sys/filelist2.win32.bin|file-list|rm $D/sys/filelist2.win32.bin'
  'script list removed|sys/filelist_scr.win32.bin|file-list|rm $D/sys/filelist_scr.win32.bin'
  'second list empty|sys/filelist2.win32.bin|file-list|: > $D/sys/filelist2.win32.bin'
  'zone archive removed|zone/vireo_z0100_img.win32.bin|archive|rm $D/zone/vireo_z0100_img.win32.bin'
  'zone archive garbage|zone/vireo_z0110_img.win32.bin|archive|head -c 2048 /dev/urandom > $D/zone/vireo_z0110_img.win32.bin'
  'debug font of 0 bytes|'$font'|debug-font|: > $D/'$font
  'debug font of 1000 bytes|'$font'|debug-font|truncate -s 1000 $D/'$font
  'debug font cut in half|'$font'|debug-font|half $D/'$font
  'debug font removed|'$font'|debug-font|rm $D/'$font
  'debug font flipped|'$font'|debug-font|flip $D/'$font' 4 16'
  'scene section header flipped|save/scene.ssc|scene-section|flip $D/save/scene.ssc 0 16'
  'total score section removed|save/db_totalbtscore.tbs|saved-section|rm $D/save/db_totalbtscore.tbs'
  'destination points cut by a byte|save/destpoints.dpt|destination-points|truncate -s 35551 $D/save/destpoints.dpt'
  'destination point name unterminated|save/destpoints.dpt|destination-points|printf "%064d" 0 | tr 0 x | dd of=$D/save/destpoints.dpt bs=1 seek=37 conv=notrunc 2> /dev/null'
  'destination points removed|save/destpoints.dpt|saved-section|rm $D/save/destpoints.dpt'
  'effect model flipped in the middle|sys/debug/veffbin/md_spark.ps3.vmdl|effect-model-resource|flip $D/sys/debug/veffbin/md_spark.ps3.vmdl 540 552'
  # The first NPC record (at 63136) with +inf as its position x (record byte 72).
  'scene save with an infinite position|save/scenedatasheet.sds|scene-save|printf "\\177\\200\\000\\000" | dd of=$D/save/scenedatasheet.sds bs=1 seek=63208 conv=notrunc 2> /dev/null'
)
# Every archive cut at half its length.
for archive in sys/vireo_img.win32.bin sys/vireo_img2.win32.bin sys/vireo_scr.win32.bin "$DEMO_DATA"/zone/*.bin; do
  archive="${archive#"$DEMO_DATA"/}"
  files+=("$archive cut in half|$archive|archive|half \$D/$archive")
done
for row in "${files[@]}"; do
  IFS='|' read -r what path kind damage <<< "$row"
  rm -rf "$WORK/damaged" && cp -r "$DEMO_DATA" "$WORK/damaged"
  D="$WORK/damaged"
  eval "$damage"
  set +e
  "$PACK" check "$D" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$what: status $status"
  grep -q "^$path $kind FAILED: " "$WORK/out.txt" || fail "$what: no failing $kind line for $path: $(grep FAILED "$WORK/out.txt")"
  # A cut main archive also fails the entries past the cut; anything else fails alone.
  if [ "$path" != sys/vireo_img.win32.bin ]; then
    [ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "$what: other files fail: $(grep FAILED "$WORK/out.txt")"
  fi
  grep -q " $path\( \|\$\)" "$WORK/err.txt" || fail "$what: $path not named on standard error: $(cat "$WORK/err.txt")"
done

# The saved scene section beside the archives: a reserve word that is not zero, then a cut.
for damage in reserve cut; do
  rm -rf "$WORK/save" && cp -r "$WORK/good" "$WORK/save" && cp -r "$DEMO_DATA/save" "$WORK/save/save"
  section="$WORK/save/save/scenedatasheet.sds"
  if [ "$damage" = reserve ]; then put_byte "$section" $(($(stat -c %s "$section") - 1)) 001; else truncate -s 204000 "$section"; fi
  set +e
  "$PACK" check "$WORK/save" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "scene section ($damage): status $status"
  grep -q "^save/scenedatasheet.sds scene-save FAILED: " "$WORK/out.txt" || fail "scene section ($damage): $(cat "$WORK/out.txt")"
  [ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "scene section ($damage): other files fail"
done

# The saved game beside the archives: cut short, then of a newer format, then naming an icon
# no picture of the archives stands for (the header's id 0x4008002320 becomes 0x4008007320).
for damage in cut newer icon; do
  rm -rf "$WORK/slot" && cp -r "$WORK/good" "$WORK/slot" && mkdir -p "$WORK/slot/save"
  cp "$DEMO_DATA/save/qorvex-00.dat" "$WORK/slot/save/"
  slot="$WORK/slot/save/qorvex-00.dat"
  # The check sees the shape only (the key is the game's): a cut off the 8-byte blocks.
  case "$damage" in
    cut) truncate -s 1003 "$slot" ;;
    newer) put_byte "$slot" 0 016 ;;
    icon) put_byte "$slot" 9 163 ;;
  esac
  set +e
  "$PACK" check "$WORK/slot" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "saved game ($damage): status $status"
  grep -q "^save/qorvex-00.dat save-slot FAILED: " "$WORK/out.txt" || fail "saved game ($damage): $(cat "$WORK/out.txt")"
  if [ "$damage" = icon ]; then
    grep -q "save-slot FAILED: its header's icon id 0x4008007320 names no save icon picture" "$WORK/out.txt" ||
      fail "saved game (icon): $(grep qorvex "$WORK/out.txt")"
  fi
  [ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "saved game ($damage): other files fail"
done

# A cut archive: the entries past the cut fail, the folder fails.
rm -rf "$WORK/cut" && cp -r "$WORK/good" "$WORK/cut"
truncate -s 4096 "$WORK/cut/sys/vireo_img.win32.bin"
set +e
"$PACK" check "$WORK/cut" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "cut archive: status $status"
grep -q "cannot be read back" "$WORK/out.txt" || fail "cut archive: $(cat "$WORK/out.txt")"
# The saved "scene" section: a reserve word that is not zero, then a cut into the record.
for damage in reserve cut; do
  rm -rf "$WORK/scene" && cp -r "$WORK/good" "$WORK/scene" && cp -r "$DEMO_DATA/save" "$WORK/scene/save"
  section="$WORK/scene/save/scene.ssc"
  if [ "$damage" = reserve ]; then put_byte "$section" 255 001; else truncate -s 10 "$section"; fi
  set +e
  "$PACK" check "$WORK/scene" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "scene section ($damage): status $status"
  grep -q "^save/scene.ssc scene-section FAILED: " "$WORK/out.txt" || fail "scene section ($damage): $(cat "$WORK/out.txt")"
  [ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "scene section ($damage): other files fail"
done

# The motion viewer's test list ending in an id without its newline: that id would never load.
rm -rf "$WORK/list" && cp -r "$WORK/good" "$WORK/list" && mkdir -p "$WORK/list/sys/gmaster"
cp "$DEMO_DATA/sys/gmaster/MotionTestList.txt" "$WORK/list/sys/gmaster/"
printf 'c002' >> "$WORK/list/sys/gmaster/MotionTestList.txt"
set +e
"$PACK" check "$WORK/list" > "$WORK/out.txt" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] || fail "motion test list: status $status"
grep -q "^sys/gmaster/MotionTestList.txt motion-test-list FAILED: its last id has no newline" "$WORK/out.txt" ||
  fail "motion test list: $(cat "$WORK/out.txt")"
[ "$(grep -c FAILED "$WORK/out.txt")" -eq 1 ] || fail "motion test list: other files fail"

# No folder, no main list.
set +e
"$PACK" check "$WORK/nothing" > /dev/null 2>&1; [ $? -eq 1 ] || fail "missing folder"
mkdir -p "$WORK/empty"
"$PACK" check "$WORK/empty" > "$WORK/out.txt" 2>&1; [ $? -eq 1 ] || fail "folder without lists"
set -e
grep -q "sys/filelist.win32.bin file-list FAILED: missing" "$WORK/out.txt" || fail "no missing-list line"
echo "ok"
