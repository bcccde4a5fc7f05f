#!/usr/bin/env bash
# usage: vireo_pack_character_test.sh VIREO_PACK CONVERT
# "vireo-pack model", "material", "motion", "ik" and "cloth": texts become model data, material
# data, motion binaries, IK data and cloth chains that the data-folder check reads inside a character package; bad texts are
# refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
CONVERT="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/bones.txt" <<'TEXT'
joint root - 0 0 0
joint hips root 0 1 0
joint knee hips 0.1 -0.5 0
TEXT
"$PACK" skeleton "$WORK/bones.txt" "$WORK/bones.skl" || fail "skeleton"
cat > "$WORK/model.txt" <<'TEXT'
part body   # a comment after an item
box skin hips 0 1 0 0.2 0.1 0.1
box skin knee 0.1 0.5 0 0.05 0.2 0.05
part cap 9   # in instance group 9
box cap_mat root 0 2 0 0.1 0.05 0.1
TEXT
cat > "$WORK/body.hlsl" <<'TEXT'
float4x4 s_worldMatrix;
float4 VS(float3 p : POSITION) : SV_Position { return mul(float4(p, 1.0), s_worldMatrix); }
float4 tint;
sampler2D TEX;
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(TEX, uv) * tint; }
TEXT
cat > "$WORK/material.txt" <<'TEXT'
program body body.hlsl VS PS
flags 0x40
constant tint 1 0.5 0.25 1
sampler TEX
TEXT
cat > "$WORK/motion.txt" <<'TEXT'
end 30
curve hips ty 0:1 15:0.9 30:1
curve knee rx 0:0 30:45
curve knee tz 0:0
TEXT
"$CONVERT" -size 4x4 -strip xc:'#808080' "$WORK/tex.png" || fail "convert"
"$PACK" txb "$WORK/tex.png" "$WORK/tex.txb" || fail "txb"
"$PACK" model "$WORK/model.txt" "$WORK/bones.skl" "$WORK/m.wrb" || fail "model"
"$PACK" material "$WORK/material.txt" "$WORK/m.shd" "$WORK/tex.txb" || fail "material"
"$PACK" motion "$WORK/motion.txt" "$WORK/bones.skl" "$WORK/m.mtb" || fail "motion"
cat > "$WORK/ik.txt" <<'TEXT'
joints knee
layer
solver 1 hips hips knee
constraint 6 1 knee
footprobe knee 0 0.08 0 0.5 2
TEXT
"$PACK" ik "$WORK/ik.txt" "$WORK/bones.skl" "$WORK/m.fbib" || fail "ik"
cat > "$WORK/cloth.txt" <<'TEXT'
chain tail 4 1 0.5 0.2 1.2
particle hips 0.05
particle knee 0.04
TEXT
"$PACK" cloth "$WORK/cloth.txt" "$WORK/bones.skl" "$WORK/m.phb" || fail "cloth"
[ "$(head -c 7 "$WORK/m.phb")" = "VRKTPHB" ] || fail "cloth magic"
# Version 288 at 8; one object (count at 64), a cloth chain (kind 4).
[ "$(od -An -tu4 -j8 -N4 "$WORK/m.phb" | tr -d ' ')" = 288 ] || fail "cloth version"
[ "$(od -An -tu4 -j64 -N4 "$WORK/m.phb" | tr -d ' ')" = 1 ] || fail "cloth objects"
# Version 3 at 4, one layer (count at 12).
[ "$(od -An -tu4 -j4 -N4 "$WORK/m.fbib" | tr -d ' ')" = 3 ] || fail "ik version"
[ "$(od -An -tu4 -j12 -N4 "$WORK/m.fbib" | tr -d ' ')" = 1 ] || fail "ik layers"
[ "$(head -c 7 "$WORK/m.wrb")" = "VRKTwrb" ] || fail "model magic"
# The parts' placements (MINS heads): root joint -1, part number, pass mask 0x81 and the
# instance group, 0 for the body, 9 for the cap.
LC_ALL=C grep -qaP '\xff\xff\xff\xff\x00\x00\x00\x00\x00\x81\x00\x00' "$WORK/m.wrb" || fail "the body's group 0"
LC_ALL=C grep -qaP '\xff\xff\xff\xff\x00\x00\x00\x01\x00\x81\x09\x00' "$WORK/m.wrb" || fail "the cap's group 9"
[ "$(head -c 7 "$WORK/m.shd")" = "VRKTshd" ] || fail "material magic"
[ "$(head -c 8 "$WORK/m.mtb" | tail -c 4)" = "MTB " ] || fail "motion magic"
# Read back inside a package through the data-folder check.
cat > "$WORK/package.txt" <<TEXT
root trb
t/m.wrb wrb 0 1 $WORK/m.wrb
t/skin sdrb 0 2 $WORK/m.shd
t/tex.txb txb 0 3 $WORK/tex.txb
t/bones.skl skl 0 4 $WORK/bones.skl
t/move mtb 0 5 $WORK/m.mtb
t/legs fbib 0 6 $WORK/m.fbib
t/tail phb 0 7 $WORK/m.phb
TEXT
"$PACK" resources "$WORK/package.txt" "$WORK/t.trb" || fail "resources"
printf '0:t001:0:trb %s plain chr/t.trb\n' "$WORK/t.trb" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
for line in "chr/t.trb:t/m.wrb model" "chr/t.trb:t/skin material" "chr/t.trb:t/tex.txb texture" \
    "chr/t.trb:t/bones.skl skeleton" "chr/t.trb:t/move motion" "chr/t.trb:t/legs ik" \
    "chr/t.trb:t/tail physics"; do
  grep -qx "$line ok" "$WORK/out.txt" || fail "no line \"$line ok\": $(cat "$WORK/out.txt")"
done

long32=$(printf 'p%.0s' $(seq 1 32))
long256=$(printf 'm%.0s' $(seq 1 256))
long214=$(printf 's%.0s' $(seq 1 214))
# command | name | text | message
cases=(
  "model|a missing column|part body\nbox skin hips 0 1 0 0.2 0.1|line 2"
  "model|an extra column|part body 1 extra|line 1"
  "model|an instance group that is no number|part body cap|line 1"
  "model|an instance group past 31|part body 32|line 1"
  "model|a half size of 0|part body\nbox skin hips 0 1 0 0.2 0 0.1|line 2"
  "model|a value past a float|part body\nbox skin hips 0 1e39 0 0.2 0.1 0.1|line 2"
  "model|text for a number|part body\nbox skin hips 0 up 0 0.2 0.1 0.1|line 2"
  "model|a part name too long|part $long32|line 1"
  "model|a material name too long|part body\nbox $long256 hips 0 1 0 0.2 0.1 0.1|line 2"
  "model|a missing joint|part body\nbox skin elbow 0 1 0 0.2 0.1 0.1|line 2"
  "model|a box before a part|box skin hips 0 1 0 0.2 0.1 0.1|line 1"
  "model|a part given twice|part body\nbox skin hips 0 1 0 1 1 1\npart body|line 3"
  "model|an unknown item|sphere skin hips|line 1"
  "model|no part|# nothing|no part"
  "model|a part without a box|part body|part body has no box"
  "material|a missing texture|program body body.hlsl VS PS\nsampler rock.diffuse|line 2"
  "material|a missing column|program body body.hlsl VS PS\nconstant tint 1 1 1|line 2"
  "material|flags out of range|program body body.hlsl VS PS\nflags 65536|line 2"
  "material|a sampler name too long|program body body.hlsl VS PS\nsampler tex.$long214|line 2"
  "material|a program name too long|program $long256 body.hlsl VS PS|line 1"
  "material|a program without entry points|program body body.hlsl|line 1"
  "material|a missing program source|program body none.hlsl VS PS|line 1: cannot read"
  "material|a missing entry point|program body body.hlsl VS Main|line 1: Main of"
  "material|no program|flags 1|no program"
  "material|a sampler no pixel program reads|program body body.hlsl VS PS\nsampler tex.diffuse|line 2: no pixel program reads a sampler named tex.diffuse"
  "material|an unknown address mode|program body body.hlsl VS PS\nsampler TEX sideways|line 2: \"sideways\" is no address mode"
  "material|a sampler with two address modes|program body body.hlsl VS PS\nsampler TEX wrap clamp|line 2: a sampler takes a name and at most an address mode"
  "material|a constant no program reads|program body body.hlsl VS PS\nconstant body.tint 1 1 1 1|line 2: no program reads a constant named body.tint"
  "motion|a missing joint|end 30\ncurve elbow rx 0:0|line 2"
  "motion|a frame past the end|end 30\ncurve hips ty 0:1 31:1|line 2"
  "motion|frames that do not rise|end 30\ncurve hips ty 10:1 10:2|line 2"
  "motion|an end out of range|end 100001|line 1"
  "motion|an end of 0|end 0|line 1"
  "motion|an unknown channel|end 30\ncurve hips qq 0:1|line 2"
  "motion|a missing column|end 30\ncurve hips ty|line 2"
  "motion|a key without a value|end 30\ncurve hips ty 0|line 2"
  "motion|a curve before the end|curve hips ty 0:1|line 1"
  "motion|a channel given twice|end 30\ncurve hips ty 0:1\ncurve hips ty 0:2|line 3"
  "motion|no curve|end 30|no curve"
  "ik|a missing joint|joints elbow|line 1"
  "ik|a missing chain joint|layer\nsolver 1 hips hips elbow|line 2"
  "ik|a solver type out of range|layer\nsolver 8 hips|line 2"
  "ik|a solver before a layer|solver 1 hips|line 1"
  "ik|a constraint kind out of range|layer\nsolver 1 hips\nconstraint 9 1 knee|line 3"
  "ik|flags that are no number|layer\nsolver 1 hips\nconstraint 6 zz knee|line 3"
  "ik|a probe without a foot constraint|layer\nsolver 1 hips\nconstraint 0 1 knee\nfootprobe knee 0 0 0 1 1|line 4"
  "ik|a third probe|layer\nsolver 1 hips\nconstraint 6 1 knee\nfootprobe knee 0 0 0 1 1\nfootprobe knee 0 0 0 1 1\nfootprobe knee 0 0 0 1 1|line 6"
  "ik|a probe's missing column|layer\nsolver 1 hips\nconstraint 6 1 knee\nfootprobe knee 0 0 0 1|line 4"
  "ik|an unknown item|layer\nlookat 1|line 2"
  "ik|no layer|joints knee|no layer"
  "cloth|a missing joint|chain tail 4 1 0.5 0.2 1.2\nparticle hips 0.05\nparticle elbow 0.04|line 3"
  "cloth|a missing column|chain tail 4 1 0.5 0.2|line 1"
  "cloth|an extra column|chain tail 4 1 0.5 0.2 1.2\nparticle hips 0.05 1|line 2"
  "cloth|iterations out of range|chain tail 256 1 0.5 0.2 1.2|line 1"
  "cloth|a stiffness past 1|chain tail 4 1 1.5 0.2 1.2|line 1"
  "cloth|a damping below 0|chain tail 4 1 0.5 -0.1 1.2|line 1"
  "cloth|a stretch limit below 1|chain tail 4 1 0.5 0.2 0.9|line 1"
  "cloth|text for a number|chain tail 4 down 0.5 0.2 1.2|line 1"
  "cloth|a negative radius|chain tail 4 1 0.5 0.2 1.2\nparticle hips -0.05|line 2"
  "cloth|a chain name too long|chain $long256 4 1 0.5 0.2 1.2|line 1"
  "cloth|a chain given twice|chain tail 4 1 0.5 0.2 1.2\nparticle hips 0\nparticle knee 0\nchain tail 4 1 0.5 0.2 1.2|line 4"
  "cloth|a joint twice in a chain|chain tail 4 1 0.5 0.2 1.2\nparticle hips 0\nparticle hips 0|line 3"
  "cloth|a particle before a chain|particle hips 0.05|line 1"
  "cloth|a chain of one particle|chain tail 4 1 0.5 0.2 1.2\nparticle hips 0.05|line 1: the chain tail has fewer"
  "cloth|an unknown item|chain tail 4 1 0.5 0.2 1.2\ncapsule hips|line 2"
  "cloth|no chain|# nothing|no chain"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r command name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.out"
  case "$command" in
    material) args=("$WORK/bad.txt" "$WORK/bad.out" "$WORK/tex.txb") ;;
    *) args=("$WORK/bad.txt" "$WORK/bones.skl" "$WORK/bad.out") ;;
  esac
  set +e
  "$PACK" "$command" "${args[@]}" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$command, $name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$command, $name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.out" ] || fail "$command, $name: an output file was written"
done
# A skeleton the check refuses is named as such.
printf 'VRKTSKL broken' > "$WORK/broken.skl"
set +e
"$PACK" model "$WORK/model.txt" "$WORK/broken.skl" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && grep -q "broken.skl: the skeleton check refuses it" "$WORK/err.txt" || fail "broken skeleton"
[ ! -e "$WORK/bad.out" ] || fail "broken skeleton: an output file was written"
echo ok
