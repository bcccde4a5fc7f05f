#!/usr/bin/env bash
# usage: vireo_pack_map_test.sh VIREO_PACK
# "vireo-pack phb" and "layout": a map block's collision and layout from texts, read back in
# a package through the data-folder check; bad texts are refused with the file and line and
# leave no output file.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/collision.txt" <<'TEXT'
body floor   # a comment after an item
box slab 0 -0.5 0 10 0.5 10
box ramp 2 0.5 2 1 0.2 2 30 0 0
body pillar
box column -3 2 0 0.3 2 0.3
mesh hill
vertex 0 0 0
vertex 4 1 0
vertex 4 1 4
triangle 0 2 1
TEXT
cat > "$WORK/layout.txt" <<'TEXT'
trigger door 0 1 -5 2 2 1
param door 10 84=7
sound birds 1 3 1
soundinfo birds birds_bank 2 3 9
light lamp 0 4 0 1 1 0.5 3 10
marker spawn 0 0 2 90
param spawn 0
npcinfo villager 0x1001 talk_a talk_b talk_c 1 -2 3
marker villager 3 0 4 180
param villager 3
screenenv bscr_env_0000 0 5 0 40 20 40 0x10
screenenvcs bscr_env_0000 7 0x07 1 2.5 3
bgchip rock 3 rock_model 1 0 1 45
effect glow 1 2 3 in_demo lf_demo
collisionbox floor 0 -1 0 20 1 20 1
param floor 3
grid -32 -16 -32 32 64 32 2 1 2
block 0 0 door birds rock glow
block 1 1 floor
TEXT
"$PACK" phb "$WORK/collision.txt" "$WORK/t.phb" || fail "phb"
"$PACK" layout "$WORK/layout.txt" "$WORK/t.lyb" || fail "layout"
[ "$(head -c 7 "$WORK/t.phb")" = "VRKTPHB" ] || fail "phb magic"
[ "$(head -c 7 "$WORK/t.lyb" | tail -c 3)" = "lyb" ] || fail "layout magic"
# Version 288 little-endian, and two objects in the object list (its count at 64).
[ "$(od -An -tu4 -j8 -N4 "$WORK/t.phb" | tr -d ' ')" = 288 ] || fail "phb version"
[ "$(od -An -tu4 -j64 -N4 "$WORK/t.phb" | tr -d ' ')" = 2 ] || fail "phb objects"
cat > "$WORK/package.txt" <<TEXT
root trb
t/t.phb phb 0 1 $WORK/t.phb
t/t.lyb lyb 0 2 $WORK/t.lyb
TEXT
"$PACK" resources "$WORK/package.txt" "$WORK/t.trb" || fail "resources"
printf '2:0000009_0000009:1 %s plain map/t.trb\n' "$WORK/t.trb" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'map/t.trb:t/t.phb physics ok' "$WORK/out.txt" || fail "no physics line: $(cat "$WORK/out.txt")"
grep -qx 'map/t.trb:t/t.lyb layout ok' "$WORK/out.txt" || fail "no layout line: $(cat "$WORK/out.txt")"

long256=$(printf 'b%.0s' $(seq 1 256))
long64=$(printf 'i%.0s' $(seq 1 64))
# command | name | text | message
cases=(
  "phb|a missing column|body b\nbox s 0 0 0 1 1|line 2"
  "phb|a rotation cut short|body b\nbox s 0 0 0 1 1 1 0 0|line 2"
  "phb|a half size of 0|body b\nbox s 0 0 0 1 0 1|line 2"
  "phb|a value past a float|body b\nbox s 0 1e39 0 1 1 1|line 2"
  "phb|a body name too long|body $long256|line 1"
  "phb|a box name too long|body b\nbox $long256 0 0 0 1 1 1|line 2"
  "phb|a name given twice|body b\nbox b 0 0 0 1 1 1|line 2"
  "phb|a box before a body|box s 0 0 0 1 1 1|line 1"
  "phb|an unknown item|body b\nsphere s 0 0 0 1|line 2"
  "phb|no body|# nothing|no body"
  "phb|a body without a shape|body b|body b has no shape"
  "phb|a vertex before a mesh|body b\nvertex 0 0 0|line 2"
  "phb|a vertex after a box|body b\nmesh m\nvertex 0 0 0\nbox s 0 0 0 1 1 1\nvertex 1 0 0|line 5"
  "phb|a vertex missing a column|body b\nmesh m\nvertex 0 0|line 3"
  "phb|a vertex that is no number|body b\nmesh m\nvertex 0 x 0|line 3"
  "phb|a triangle naming no vertex|body b\nmesh m\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 0 1\ntriangle 0 1 3|line 6"
  "phb|a negative index|body b\nmesh m\nvertex 0 0 0\ntriangle 0 0 -1|line 4"
  "phb|a mesh without a triangle|body b\nmesh m\nvertex 0 0 0|line 2: the mesh m has no triangle"
  "phb|a mesh name given twice|body b\nbox m 0 0 0 1 1 1\nmesh m|line 3"
  "layout|a missing column|trigger t 0 0 0 1 1|line 1"
  "layout|an extra column|marker m 0 0 0 0 0|line 1"
  "layout|a trigger size of 0|trigger t 0 0 0 1 0 1|line 1"
  "layout|a colour out of range|light l 0 0 0 1.5 1 1 1 5|line 1"
  "layout|a radius of 0|light l 0 0 0 1 1 1 1 0|line 1"
  "layout|an effect without its leaf|effect e 0 0 0 in_demo|line 1: an effect takes"
  "layout|an effect's name too long|effect e 0 0 0 in_demo_0123456789 lf_demo|line 1: the resource name"
  "layout|an effect's position that is no number|effect e 0 x 0 in_demo lf_demo|line 1"
  "layout|text for a number|sound s 0 up 0|line 1"
  "layout|an id too long|sound $long64 0 0 0|line 1"
  "layout|an id given twice|sound s 0 0 0\nmarker s 0 0 0 0|line 2"
  "layout|a soundinfo before its sound|soundinfo s b 0 1 2\nsound s 0 0 0|line 1: no sound s before its soundinfo line"
  "layout|a soundinfo of a marker|marker s 0 0 0 0\nsoundinfo s b 0 1 2|line 2: no sound s"
  "layout|a second soundinfo|sound s 0 0 0\nsoundinfo s b 0 1 2\nsoundinfo s b 0 1 2|line 3: a second soundinfo"
  "layout|a soundinfo missing a range|sound s 0 0 0\nsoundinfo s b 0 1|line 2"
  "layout|a resource name too long|sound s 0 0 0\nsoundinfo s bbbbbbbbbbbbbbbb 0 1 2|line 2: the resource name"
  "layout|a sound number out of range|sound s 0 0 0\nsoundinfo s b 65535 1 2|line 2"
  "layout|a full range of 0|sound s 0 0 0\nsoundinfo s b 0 0 2|line 2: the ranges"
  "layout|a silent range inside the full one|sound s 0 0 0\nsoundinfo s b 0 4 4|line 2: the ranges"
  "layout|an unknown item|camera c 0 0 0|line 1"
  "layout|a screen environment of size 0|screenenv e 0 0 0 1 0 1 0|line 1"
  "layout|a settings word that is no whole number|screenenv e 0 0 0 1 1 1 0.5|line 1"
  "layout|a screenenvcs before its screenenv|screenenvcs e 7 1 1\nscreenenv e 0 0 0 1 1 1 0|line 1"
  "layout|a screenenvcs flag past bit 4|screenenv e 0 0 0 1 1 1 0\nscreenenvcs e 7 0x20 1|line 2"
  "layout|a second screenenvcs|screenenv e 0 0 0 1 1 1 0\nscreenenvcs e 7 1 1\nscreenenvcs e 7 1 1|line 3"
  "layout|a screenenvcs value that is no number|screenenv e 0 0 0 1 1 1 0\nscreenenvcs e 7 1 fog|line 2"
  "layout|no instance|# nothing|no instance"
  "layout|a background model past the last block|bgchip c 1024 m 0 0 0 0|line 1"
  "layout|a background model's name too long|bgchip c 0 a_model_name_of16 0 0 0 0|line 1"
  "layout|a background model without its turn|bgchip c 0 m 0 0 0|line 1"
  "layout|a param kind no trigger box has|trigger t 0 0 0 1 1 1\nparam t 2|line 2"
  "layout|a param before its trigger|param t 0\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|a param word past its record|trigger t 0 0 0 1 1 1\nparam t 0 40=1|line 2"
  "layout|a second param|trigger t 0 0 0 1 1 1\nparam t 0\nparam t 0|line 3"
  "layout|a marker kind no class has|marker m 0 0 0 0\nparam m 11|line 2"
  "layout|an npcinfo after its marker|marker m 0 0 0 0\nnpcinfo m 0 a b c 1 2 3|line 2"
  "layout|an npcinfo missing a value|npcinfo m 0 a b c 1 2\nmarker m 0 0 0 0|line 1"
  "layout|an npcinfo without its marker|npcinfo m 0 a b c 1 2 3\nmarker n 0 0 0 0|no marker m for its npcinfo"
  "layout|an npcinfo on a trigger|npcinfo t 0 a b c 1 2 3\ntrigger t 0 0 0 1 1 1|line 2"
  "layout|a collision box without its group|collisionbox c 0 0 0 1 1 1|line 1"
  "layout|a collision group past 31|collisionbox c 0 0 0 1 1 1 32|line 1"
  "layout|a collision group that is no whole number|collisionbox c 0 0 0 1 1 1 1.5|line 1"
  "layout|a collision box of size 0|collisionbox c 0 0 0 1 0 1 1|line 1"
  "layout|a param kind no collision box has|collisionbox c 0 0 0 1 1 1 1\nparam c 4|line 2"
  "layout|an areainfo after its trigger|trigger t 0 0 0 1 1 1\nareainfo t a m 1 0 1|line 2"
  "layout|an areainfo missing its visit flag|areainfo t a m 1 0\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|an areainfo visit flag of 2|areainfo t a m 1 0 2\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|an areainfo area name too long|areainfo t an_area_name_of16 m 1 0 1\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|an areainfo without its trigger|areainfo t a m 1 0 1\ntrigger u 0 0 0 1 1 1|no trigger t for its areainfo"
  "layout|an areainfo on a marker|areainfo m a m 1 0 1\nmarker m 0 0 0 0|line 2"
  "layout|an eventinfo after its trigger|trigger t 0 0 0 1 1 1\neventinfo t ev_a flg_a|line 2"
  "layout|an eventinfo missing its flag|eventinfo t ev_a\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|an eventinfo script id too long|eventinfo t a_script_id_of_16 -\ntrigger t 0 0 0 1 1 1|line 1"
  "layout|an eventinfo on a trigger of another kind|eventinfo t ev_a -\ntrigger t 0 0 0 1 1 1\nparam t 0|line 3"
  "layout|an event box without its eventinfo|trigger t 0 0 0 1 1 1\nparam t 22|line 2"
  "layout|an attribute without columns|attribute a 0 0 0 b_x|line 1"
  "layout|an attribute value past its bits|attrcolumn a MainArea 8 1 256\nattribute a 0 0 0 b_x|line 1"
  "layout|an attribute bit count of 32|attrcolumn a MainArea 32 1\nattribute a 0 0 0 b_x|line 1"
  "layout|attribute columns of unequal rows|attrcolumn a MainArea 8 1\nattrcolumn a MobNpc 8 1 2\nattribute a 0 0 0 b_x|line 2"
  "layout|an attribute column given twice|attrcolumn a MainArea 8 1\nattrcolumn a MainArea 8 2\nattribute a 0 0 0 b_x|line 2"
  "layout|attribute columns after the attribute|attrcolumn a MainArea 8 1\nattribute a 0 0 0 b_x\nattrcolumn a MobNpc 8 1|line 3"
  "layout|attribute columns without their attribute|attrcolumn a MainArea 8 1\nsound s 0 0 0|no attribute a for its columns"
  "layout|a block before the grid|sound s 0 0 0\nblock 0 0 s|line 2: a block before the grid"
  "layout|a second grid|grid 0 0 0 1 1 1 1 1 1\ngrid 0 0 0 1 1 1 1 1 1|line 2: a second grid"
  "layout|a grid block size of 0|grid 0 0 0 1 0 1 1 1 1|line 1"
  "layout|a grid block count of 0|grid 0 0 0 1 1 1 0 1 1|line 1"
  "layout|a grid missing its counts|grid 0 0 0 1 1 1|line 1"
  "layout|a block outside the grid|grid 0 0 0 1 1 1 2 1 2\nsound s 0 0 0\nblock 2 0 s|line 3: the block 2 0 lies outside the grid"
  "layout|a block at a negative cell|grid 0 0 0 1 1 1 2 1 2\nsound s 0 0 0\nblock 0 -1 s|line 3: the block 0 -1 lies outside"
  "layout|a block given twice|grid 0 0 0 1 1 1 2 1 2\nsound s 0 0 0\nsound t 0 0 0\nblock 0 0 s\nblock 0 0 t|line 5: the block 0 0 is given twice"
  "layout|a block without instances|grid 0 0 0 1 1 1 2 1 2\nsound s 0 0 0\nblock 0 0|line 3"
  "layout|a block before its instance|grid 0 0 0 1 1 1 2 1 2\nblock 0 0 s\nsound s 0 0 0|line 2: no instance s before its block"
  "layout|an instance in two blocks|grid 0 0 0 1 1 1 2 1 2\nsound s 0 0 0\nblock 0 0 s\nblock 1 0 s|line 4: the instance s is in a block already"
  "layout|a collision model name too long|attrcolumn a MainArea 8 1\nattribute a 0 0 0 b_area_ground_xyz|line 2"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r command name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.out"
  set +e
  "$PACK" "$command" "$WORK/bad.txt" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$command, $name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$command, $name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.out" ] || fail "$command, $name: an output file was written"
done
# The demo block's obstacles (map collision, group 18) each have a camera block (kind 0, group
# 11, the group the field camera's sweeps meet) at their place and size: without one the
# camera passes into the crates and the wall.
DEMO_LAYOUT="$(dirname "$0")/../../../tools/vireo-pack/demo/map/b000.layout.txt"
awk '
  $1 == "collisionbox" { place[$2] = $3 " " $4 " " $5 " " $6 " " $7 " " $8; group[$2] = $9 }
  $1 == "param" && ($2 in group) { kind[$2] = $3 }
  END {
    for (b in group) if (kind[b] == 3 && group[b] == 18) { obstacles++; blocked = 0
      for (c in group) if (kind[c] == 0 && group[c] == 11 && place[c] == place[b]) blocked = 1
      if (!blocked) { print "no camera block over " b; bad = 1 } }
    if (!obstacles) { print "no obstacle in the demo layout"; bad = 1 }
    exit bad
  }' "$DEMO_LAYOUT" || fail "the demo's camera blocks"
echo ok
