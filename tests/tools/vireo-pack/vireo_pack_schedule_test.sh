#!/usr/bin/env bash
# usage: vireo_pack_schedule_test.sh VIREO_PACK
# "vireo-pack schedule": a cutscene text becomes a schedule the data-folder check reads; bad
# texts are refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/cut.txt" <<'TEXT'
block scene 30   # one second
keep 5 30
keep 0 10
camera 0 30 -2 1.5 4 2 1.5 4 0 1 0
motion 0 20 walk_sch
sound 3 9 se_bank 2 80
TEXT
"$PACK" schedule "$WORK/cut.txt" "$WORK/t.scb" || fail "schedule"
# Format revision 2, little-endian (byte 12 zero).
[ "$(od -An -tu4 -j8 -N4 "$WORK/t.scb" | tr -d ' ')" = 2 ] || fail "revision"
[ "$(od -An -tu1 -j12 -N1 "$WORK/t.scb" | tr -d ' ')" = 0 ] || fail "byte order"
# The camera's binary rides in the schedule; the motion schedule and bank are named resources.
grep -qa 'LocalCameraClip' "$WORK/t.scb" || fail "no camera clip"
grep -qa 'walk_sch' "$WORK/t.scb" || fail "no motion schedule name"
grep -qa 'se_bank' "$WORK/t.scb" || fail "no bank name"
printf 'motion-schedule walk 40\n' > "$WORK/walk.txt"
"$PACK" schedule "$WORK/walk.txt" "$WORK/walk.mcb" || fail "motion schedule"
printf 'root trb\nw/walk_sch mcb 0 1 %s\n' "$WORK/walk.mcb" > "$WORK/pack.txt"
"$PACK" resources "$WORK/pack.txt" "$WORK/w.trb" || fail "package"
printf '0x0300000050 %s plain cut/t.scb\n0x0300000051 %s plain chr/w.trb\n' "$WORK/t.scb" "$WORK/w.trb" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'cut/t.scb schedule ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"
grep -qx 'chr/w.trb:w/walk_sch motion-schedule ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# An action schedule: a motion schedule over the span, a strike at frame 8 and a chain's
# start point at frame 4, in the light form the scene's action player reads; other clips and
# a block line are refused.
printf 'action-schedule 30\nmotion 0 30 walk_sch\ndamage-source 8 ? 0\ncut-in 4 10\n' > "$WORK/strike.txt"
"$PACK" schedule "$WORK/strike.txt" "$WORK/strike.acb" || fail "action schedule"
grep -qa 'VireoBtDamageSourceClip' "$WORK/strike.acb" || fail "no damage-source clip class"
grep -qa 'VireoBtActionShortCutInClip' "$WORK/strike.acb" || fail "no cut-in clip class"
grep -qa 'walk_sch' "$WORK/strike.acb" || fail "no motion schedule name in the action"
printf 'root trb\nw/strike acb 0 1 %s\n' "$WORK/strike.acb" > "$WORK/apack.txt"
"$PACK" resources "$WORK/apack.txt" "$WORK/a.trb" || fail "action package"
printf '0x0300000052 %s plain chr/a.trb\n' "$WORK/a.trb" > "$WORK/amanifest.txt"
"$PACK" build "$WORK/amanifest.txt" "$WORK/adata" > /dev/null || fail "action build"
complete_folder "$PACK" "$WORK/adata"
"$PACK" check "$WORK/adata" > "$WORK/aout.txt" || fail "action check: $(cat "$WORK/aout.txt")"
grep -qx 'chr/a.trb:w/strike action-schedule ok' "$WORK/aout.txt" || fail "action check line: $(cat "$WORK/aout.txt")"
for bad in 'action-schedule 30\nkeep 0 5\n' 'action-schedule 30\nblock b 30\nmotion 0 5 w\n' \
           'motion 0 5 w\naction-schedule 30\n' 'action-schedule 0\nmotion 0 5 w\n' \
           'action-schedule 30\ncut-in 31 0\n' 'action-schedule 30\ncut-in 2 x\n' 'action-schedule 30\ncut-in 2\n'; do
  printf "$bad" > "$WORK/bad.txt"
  rm -f "$WORK/bad.acb"
  if "$PACK" schedule "$WORK/bad.txt" "$WORK/bad.acb" 2> "$WORK/err.txt"; then fail "took: $bad"; fi
  grep -q 'bad.txt' "$WORK/err.txt" || fail "no file named for: $bad"
  [ ! -e "$WORK/bad.acb" ] || fail "output left for: $bad"
done

# The action clips: prop and prop-span records, the field-action prop slot with its spec list
# and attach point as resource names, the end-cancel and height-offset spans, a damage source,
# an action effect.
cat > "$WORK/act.txt" <<'TEXT'
block act 30
prop 2 0 31 0 0 -
prop 4 0 17 5 0 body_a
prop-span 5 20 0 1 50 5 5 1 0
fa-prop 6 attach 1 c101+c102 for_vfx_01 15
fa-prop 25 detach 1 c101+c102 - 0
end-cancel 0 10
height-offset 10 20 0.5 -1.25
damage-source 8 ?_b 0
action-effect 3 18 0 @trail_glow 2 6 1
ik-target 10 20 0.3 1.1 0.4 1.0
TEXT
"$PACK" schedule "$WORK/act.txt" "$WORK/act.scb" || fail "action schedule"
for text in VireoActionPropClip VireoActionPropSpanClip FaObjOnOffClip FieldActionEndCancelClip \
    RandomHeightOffsetClip VireoBtDamageSourceClip 'c101 c102' for_vfx_01 body_a '?_b' \
    VireoActionEffectClip '@trail_glow' IKTargetClip; do
  grep -qa "$text" "$WORK/act.scb" || fail "no $text"
done
printf '0x0300000050 %s plain cut/act.scb\n' "$WORK/act.scb" > "$WORK/manifest2.txt"
"$PACK" build "$WORK/manifest2.txt" "$WORK/data2" > /dev/null || fail "build action"
complete_folder "$PACK" "$WORK/data2"
"$PACK" check "$WORK/data2" > "$WORK/out2.txt" || fail "check: $(cat "$WORK/out2.txt")"
grep -qx 'cut/act.scb schedule ok' "$WORK/out2.txt" || fail "check line: $(cat "$WORK/out2.txt")"

# name | text | message
cases=(
  "a prop without its name|block scene 30\nprop 1 0 31 0 0|line 2"
  "a prop of side 2|block scene 30\nprop 1 2 31 0 0 -|line 2"
  "a damage-source name of 16|block scene 30\ndamage-source 1 abcdefghijklmnop 0|line 2"
  "a prop name too long|block scene 30\nprop 1 0 31 0 0 abcdefghijklmnopq|line 2"
  "a prop past the block|block scene 30\nprop 31 0 31 0 0 -|line 2"
  "a prop-span hold flag of 2|block scene 30\nprop-span 1 5 0 1 50 0 0 2 0|line 2"
  "a negative ease|block scene 30\nprop-span 1 5 0 1 50 -1 0 0 0|line 2"
  "an fa-prop neither attach nor detach|block scene 30\nfa-prop 1 swap 0 c101 - 0|line 2"
  "an fa-prop slot of 3|block scene 30\nfa-prop 1 attach 3 c101 - 0|line 2"
  "a spec list too long|block scene 30\nfa-prop 1 attach 0 c101+c102+c103+c104 - 0|line 2"
  "a fade too long|block scene 30\nfa-prop 1 attach 0 c101 - 65536|line 2"
  "a height offset that is no number|block scene 30\nheight-offset 1 5 x 0|line 2"
  "an end-cancel that ends first|block scene 30\nend-cancel 5 5|line 2"
  "an action effect without its keep flag|block scene 30\naction-effect 1 5 0 trail 0 0|line 2"
  "an action effect slot of 128|block scene 30\naction-effect 1 5 128 trail 0 0 0|line 2"
  "an action effect text of 17|block scene 30\naction-effect 1 5 0 abcdefghijklmnopq 0 0 0|line 2"
  "repeat bounds the wrong way round|block scene 30\naction-effect 1 5 0 trail 10 5 0|line 2"
  "a repeat bound too long|block scene 30\naction-effect 1 5 0 trail 0 65536 0|line 2"
  "a keep flag of 2|block scene 30\naction-effect 1 5 0 trail 0 0 2|line 2"
  "an ik-target without its weight|block scene 30\nik-target 1 5 0 1 0|line 2"
  "an ik-target point that is no number|block scene 30\nik-target 1 5 0 x 0 1|line 2"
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
  "an unknown item|block scene 30\nlight 0 5|line 2"
  "a camera without its aim|block scene 30\ncamera 0 5 0 0 0 1 1 1|line 2"
  "a camera point that is no number|block scene 30\ncamera 0 5 0 0 x 1 1 1 0 0 0|line 2"
  "a camera past the block|block scene 30\ncamera 0 31 0 0 0 1 1 1 0 0 0|line 2"
  "a motion without its schedule|block scene 30\nmotion 0 5|line 2"
  "a motion schedule name too long|block scene 30\nmotion 0 5 abcdefghijklmnop|line 2"
  "a sound without its volume|block scene 30\nsound 0 5 se 1|line 2"
  "a bank name too long|block scene 30\nsound 0 5 abcdefghijklmnop 1 100|line 2"
  "a negative sound number|block scene 30\nsound 0 5 se -1 100|line 2"
  "a volume out of range|block scene 30\nsound 0 5 se 1 4294967296|line 2"
  "a motion schedule's missing length|motion-schedule walk|line 1"
  "a motion schedule of no length|motion-schedule walk 0|line 1"
  "a motion name too long|motion-schedule abcdefghijklmnop 30|line 1"
  "a motion schedule with more|motion-schedule walk 30\nkeep 0 1|line 2"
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
