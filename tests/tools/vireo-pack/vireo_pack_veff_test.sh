#!/usr/bin/env bash
# usage: vireo_pack_veff_test.sh VIREO_PACK DEMO_EFFECTS
# "vireo-pack veff", "vtex" and "vmdl": the demo texts become the effect, texture and model the
# demo package list names, each with its data-folder check line; damaged copies fail the check;
# bad texts (and tables the effects engine's block check refuses) are refused with the file
# and line and leave no output file.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/data/fx"
"$PACK" vfxmodel "$DEMO/spark.vfxm.txt" "$WORK/spark.vfxm" 2> /dev/null || fail "vfxmodel"
"$PACK" veff "$DEMO/fx_spark.veff.txt" "$WORK/data/fx/fx_spark.ps3.veff" || fail "veff"
"$PACK" veff "$DEMO/fx_chime.veff.txt" "$WORK/data/fx/fx_chime.ps3.veff" || fail "veff with a parameter block"
"$PACK" veff "$DEMO/fx_quake.veff.txt" "$WORK/data/fx/fx_quake.ps3.veff" || fail "veff with graphs"
"$PACK" vtex "$DEMO/tx_spark.vtex.txt" "$WORK/data/fx/tx_spark.ps3.vtex" || fail "vtex"
"$PACK" vmdl "$DEMO/md_spark.vmdl.txt" "$WORK/spark.vfxm" "$WORK/data/fx/md_spark.ps3.vmdl" 2> /dev/null || fail "vmdl"
"$PACK" pkl "$DEMO/demo.pkl.txt" "$WORK/data/fx/demo.pkl" || fail "pkl"
[ "$(head -c 4 "$WORK/data/fx/fx_spark.ps3.veff" | od -An -c | tr -d ' ')" != "" ] || fail "empty effect"
# Damaged copies: cut short by one byte, and an effect named as a texture.
for f in fx_spark.ps3.veff tx_spark.ps3.vtex md_spark.ps3.vmdl; do
  head -c "$(($(stat -c %s "$WORK/data/fx/$f") - 1))" "$WORK/data/fx/$f" > "$WORK/data/fx/cut_$f"
done
cp "$WORK/data/fx/fx_spark.ps3.veff" "$WORK/data/fx/named.vtex"
# A graph set of a type the graph table does not fill (15): the effect's build refuses it, so
# the check does too. The type byte is where a type of the same key size (3) differs.
sed 's/^graphset 4$/graphset 3/' "$DEMO/fx_quake.veff.txt" > "$WORK/quake3.txt"
"$PACK" veff "$WORK/quake3.txt" "$WORK/quake3.veff" || fail "veff with graph set type 3"
at="$({ cmp -l "$WORK/data/fx/fx_quake.ps3.veff" "$WORK/quake3.veff" || true; } | awk '{print $1; n++} END {if (n != 1) exit 1}')" ||
  fail "the graph set type is not one byte"
cp "$WORK/data/fx/fx_quake.ps3.veff" "$WORK/data/fx/type15.ps3.veff"
printf '\017' | dd of="$WORK/data/fx/type15.ps3.veff" bs=1 seek=$((at - 1)) conv=notrunc status=none
set +e
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
set -e
[ $status -eq 1 ] || fail "check passed damaged files: $(cat "$WORK/out.txt")"
for line in 'fx/fx_spark.ps3.veff effect ok' 'fx/fx_chime.ps3.veff effect ok' 'fx/fx_quake.ps3.veff effect ok' \
    'fx/tx_spark.ps3.vtex effect-texture ok' \
    'fx/md_spark.ps3.vmdl effect-model-resource ok' 'fx/demo.pkl effect-package-list ok'; do
  grep -qx "$line" "$WORK/out.txt" || fail "no line \"$line\": $(cat "$WORK/out.txt")"
done
for entry in 'cut_fx_spark.ps3.veff|effect' 'cut_tx_spark.ps3.vtex|effect-texture' \
    'cut_md_spark.ps3.vmdl|effect-model-resource' 'named.vtex|effect-texture'; do
  grep -q "^fx/${entry%%|*} ${entry#*|} FAILED: " "$WORK/out.txt" || fail "${entry%%|*}: $(cat "$WORK/out.txt")"
done
grep -qx 'fx/named.vtex effect-texture FAILED: its type code is not the one its name says' "$WORK/out.txt" ||
  fail "named: $(cat "$WORK/out.txt")"
grep -qx 'fx/type15.ps3.veff effect FAILED: the effect build refuses graph set 0 of type 15 (stand-in effect)' \
  "$WORK/out.txt" || fail "graph set type 15: $(cat "$WORK/out.txt")"
# The writer refuses the same text, in one line, and leaves no file.
sed 's/^graphset 4$/graphset 15/' "$DEMO/fx_quake.veff.txt" > "$WORK/quake15.txt"
set +e
"$PACK" veff "$WORK/quake15.txt" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && [ ! -e "$WORK/bad.out" ] &&
  grep -qF "$WORK/quake15.txt: the effect build refuses graph set 0 of type 15 (stand-in effect)" "$WORK/err.txt" ||
  fail "veff with graph set type 15: $status $(cat "$WORK/err.txt")"

# A draw line sets the last instance's draw settings and nothing else: the auto-save sign, both
# of its instances drawn in the renderer's layer 3 in screen space, differs from the same text
# without its draw lines in those two bytes of each instance.
"$PACK" veff "$DEMO/m_reautosave.veff.txt" "$WORK/screen.veff" || fail "veff with a draw line"
grep -v '^draw ' "$DEMO/m_reautosave.veff.txt" > "$WORK/nodraw.txt"
"$PACK" veff "$WORK/nodraw.txt" "$WORK/nodraw.veff" || fail "veff without its draw line"
[ "$({ cmp -l "$WORK/nodraw.veff" "$WORK/screen.veff" || true; } | awk '{print $3}' | tr '\n' ' ')" = "3 1 3 1 " ] ||
  fail "the draw line's bytes: $(cmp -l "$WORK/nodraw.veff" "$WORK/screen.veff")"

MODULE="module Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife"
# command | name | text | message
cases=(
  "veff|an unknown line|sparkle 1|line 1"
  "veff|a version the engine does not read|version 27|line 1"
  "veff|a rid longer than 16|rid abcdefghijklmnopq|line 1"
  "veff|a control before its module|control 0 -3|line 1"
  "veff|a dependency on a later module|$MODULE 1|line 1"
  "veff|a unit naming no control|$MODULE\ncontrol 0 -3\nunit 0 1|line 3"
  "veff|a key before any unit|key 0 0|line 1"
  "veff|params before any control|params 00|line 1"
  "veff|params with an odd digit count|$MODULE\ncontrol 0 -3\nparams 000|line 3"
  "veff|params twice for one control|$MODULE\ncontrol 0 -3\nparams 00\nparams 00|line 4"
  "veff|a pointer before its params|$MODULE\ncontrol 0 -3\npointer 0 00|line 3"
  "veff|a pointer word past its block|$MODULE\ncontrol 0 -3\nparams 000000\npointer 0 00|line 4"
  "veff|an end before any unit|end 5|line 1"
  "veff|a graph before any graphset|graph 1 0 1|line 1"
  "veff|a graph with times and no value|graphset 1\ngraph 2 0 5000|line 2"
  "veff|a graphs line before any unit|graphset 1\ngraphs 0 1|line 2"
  "veff|a graphs line naming no graphset|$MODULE\ncontrol 0 -3\nunit 0 0\ngraphs 0 1|line 4"
  "veff|a graph key time that is no number|graphset 1\ngraph 1 x 1|line 2"
  "veff|bounds inside out|bounds 1 0 0 0 0 0|line 1"
  "veff|a draw line before any instance|draw 0 3 0 1 0 0 0|line 1"
  "veff|a draw line short of its seven bytes|$MODULE\ncontrol 0 -3\ninstance 0 3 0 0 0\ndraw 0 3 0 1|line 4"
  "veff|a draw byte above 255|$MODULE\ncontrol 0 -3\ninstance 0 3 0 0 0\ndraw 0 256 0 1 0 0 0|line 4"
  "veff|no control|$MODULE|no module or no control"
  "veff|an instance of a unit that does not exist|$MODULE\ncontrol 0 -3\ninstance 4 0 0 0 0|the effect check refuses it (stand-in effect)"
  "vtex|no id|size 8 8|no id line"
  "vtex|a size of 0|id t\nsize 0 8|line 2"
  "vmdl|a model kind above 1|id m\nkind 2|line 2"
  "vmdl|no id|texture t|no id line"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r command name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.out"
  set +e
  if [ "$command" = vmdl ]; then
    "$PACK" vmdl "$WORK/bad.txt" "$WORK/spark.vfxm" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
  else
    "$PACK" "$command" "$WORK/bad.txt" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
  fi
  set -e
  [ $status -eq 1 ] || fail "$command $name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$command $name: $(cat "$WORK/err.txt")"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] || fail "$command $name: more than one line: $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.out" ] || fail "$command $name: an output file was left"
done
# A model file that is not an effect model, and one the model builder refuses (it would be
# drawn as the dummy cube): refused, no file.
set +e
"$PACK" vmdl "$DEMO/md_spark.vmdl.txt" "$DEMO/md_spark.vmdl.txt" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && grep -q "md_spark.vmdl.txt: the effect model reader refuses it" "$WORK/err.txt" && [ ! -e "$WORK/bad.out" ] ||
  fail "a text as the model: $(cat "$WORK/err.txt")"
sed 's/^\(modelbuffer .*\) 0 0$/\1/' "$DEMO/spark.vfxm.txt" > "$WORK/pairless.txt"
set +e
"$PACK" vfxmodel "$WORK/pairless.txt" "$WORK/bad.out" 2> "$WORK/err.txt"; status=$?
set -e
[ $status -eq 1 ] && grep -q "the effect model builder refuses it (dummy model): .*model buffer 0 names no buffers" \
  "$WORK/err.txt" && [ ! -e "$WORK/bad.out" ] || fail "a model buffer without buffers: $(cat "$WORK/err.txt")"
echo ok
