#!/usr/bin/env bash
# usage: tools_bad_input_test.sh VIREO_PACK VIREO_SHADERS MAKE_CAPTIONS PYTHON3 FONT
# The tools on folders, missing arguments, values out of range and empty inputs: a folder, a
# missing argument or a bad value is refused in one line with status 1 and nothing written
# (no output of a command with several, and none half-written); an empty manifest or
# description writes its empty output and says so in one line.
set -euo pipefail
PACK="$1"
SHADERS="$2"
CAPTIONS="$3"
PYTHON="$4"
FONT="$5"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/folder" "$WORK/in"
printf 'x abc file ../folder\n' > "$WORK/in/folder-entry.txt"
printf 'chr/body mdl 0 1 ../folder\n' > "$WORK/in/folder-source.res.txt"
printf '# nothing\n' > "$WORK/in/empty.txt"
: > "$WORK/in/blank.txt"
printf 'float4 main() : SV_Target { return 0; }\n' > "$WORK/in/ps.hlsl"
printf 'joint root - 0 0 0\n' > "$WORK/in/one.txt"
printf '\xe8\xaa\xad\n' > "$WORK/in/kanji.txt"
"$PACK" skeleton "$WORK/in/one.txt" "$WORK/in/one.skl" || fail "skeleton"
printf 'part p\nbox m root 0 0 0 1 1 1\n' > "$WORK/in/model.txt"
printf 'end 10\ncurve root tx 0:0 10:1\n' > "$WORK/in/motion.txt"
printf 'body b\nbox s 0 0 0 1 1 1\n' > "$WORK/in/phb.txt"
printf 'joint root - 0 0 0\njoint tip root 0 -1 0\n' > "$WORK/in/two.txt"
"$PACK" skeleton "$WORK/in/two.txt" "$WORK/in/two.skl" || fail "skeleton"
printf 'chain c 1 1 0.5 0.5 1.2\nparticle root 0\nparticle tip 0\n' > "$WORK/in/cloth.txt"
printf 'marker m 0 0 0 0\n' > "$WORK/in/layout.txt"
printf 'item slash fx\n' > "$WORK/in/short-item.txt"
printf 'item slash fx_resource_longer 1\n' > "$WORK/in/long-item.txt"
printf 'item slash fx 1\n' > "$WORK/in/acteffect.txt"
printf 'id md_spark\n' > "$WORK/in/vmdl.txt"
printf 'clip 0.5 100\neye 0 0 0\n' > "$WORK/in/railcam-one.txt"
printf 'clip 0.5 100\neye 0 x 0\n' > "$WORK/in/railcam-bad.txt"
printf 'clip 0.5 100\n' > "$WORK/in/railcam.txt"
for c in eye aim direction guide fov; do printf '%s 0 0 0\n%s 1 0 5\n' $c $c >> "$WORK/in/railcam.txt"; done
printf 'channel Plain\njoint j\nconstant 1\nrecord Plain j 4 13 0\n' > "$WORK/in/jointexpr.txt"
printf 'channel Plain\njoint j\nrecord Plain k 4 13 0\n' > "$WORK/in/jointexpr-name.txt"
printf 'channel Plain\njoint j\nrecord Plain j 4 13 5\n' > "$WORK/in/jointexpr-constant.txt"
printf 'record 0 mouth 1 2\nrecord 5\n' > "$WORK/in/lipsync.txt"
printf 'path tp 100 0 0\npoint 0 0 0 100\n' > "$WORK/in/trainpath-one.txt"
printf 'path tp_name_is_too_long 100 0 0\npoint 0 0 0 100\npoint 1 0 0 1\n' > "$WORK/in/trainpath-name.txt"
printf 'path tp 100 0 0\npoint 0 0 0 100\npoint 100 0 0 100 rot 0 90\n' > "$WORK/in/trainpath-bad.txt"
printf 'path tp 100 0 0\npoint 0 0 0 100 tout 100 0 0\npoint 100 0 0 100 tin 100 0 0\n' > "$WORK/in/trainpath.txt"

path_text() {  # file edge-end: a two-node block whose one edge ends at the given end
  printf 'block 0 b collision 1\nnode 0 0 0\nnode 1 0 0\nedge 0 %s\nmapblock 0\n' "$2" > "$1"
}
path_text "$WORK/in/path.txt" 1
path_text "$WORK/in/path-minus.txt" -1
path_text "$WORK/in/path-wide.txt" 2147483648
path_text "$WORK/in/path-missing.txt" 2
printf 'placement 0 p - 1e999 0 0 1\n' > "$WORK/in/scenesave-inf.txt"
printf 'npc 0 a b 0 0 0 0 0 0 0 0 0 nan 0 0 0 0 0 1 0 0 0 1\n' > "$WORK/in/scenesave-nan.txt"
printf '0x0100000001 %s plain text/one.txt\n' "$WORK/in/one.txt" > "$WORK/in/manifest.txt"
head -c 1536 /dev/zero > "$WORK/in/frames.yuv"  # one 32 x 32 frame

# Refusals: name | expected text | output that must not appear | command...
refusals=(
  "resources: manifest is a folder|cannot read $WORK/folder|$WORK/out.res|$PACK resources $WORK/folder $WORK/out.res"
  "resources: a source is a folder|is a folder|$WORK/out.res|$PACK resources $WORK/in/folder-source.res.txt $WORK/out.res"
  "depb: manifest is a folder|cannot read $WORK/folder|$WORK/out.depb|$PACK depb $WORK/folder $WORK/out.depb"
  "reslist: package is a folder|cannot read $WORK/folder|-|$PACK reslist $WORK/folder"
  "txb: image is a folder|cannot read $WORK/folder|$WORK/out.txb|$PACK txb $WORK/folder $WORK/out.txb"
  "xkq: an entry file is a folder|cannot read|$WORK/out.xkq|$PACK xkq $WORK/in/folder-entry.txt $WORK/out.xkq"
  "xkq: the description is a folder|$WORK/folder is a folder|$WORK/out.xkq|$PACK xkq $WORK/folder $WORK/out.xkq"
  "xkq: the package is a folder|$WORK/folder is a folder|-|$PACK xkq $WORK/folder $WORK/in/empty.txt $WORK/in/blank.txt"
  "vireo-shaders: source is a folder|cannot read $WORK/folder|$WORK/out.cpp|$SHADERS $WORK/out.cpp Ns kPs ps_4_0 main $WORK/folder"
  "vireo-shaders: a missing source|cannot read $WORK/nowhere.hlsl|$WORK/out.cpp|$SHADERS $WORK/out.cpp Ns kPs ps_4_0 main $WORK/nowhere.hlsl"
  "skeleton: text is a folder|cannot read $WORK/folder|$WORK/out.skl|$PACK skeleton $WORK/folder $WORK/out.skl"
  "model: text is a folder|cannot read $WORK/folder|$WORK/out.wrb|$PACK model $WORK/folder $WORK/in/one.skl $WORK/out.wrb"
  "model: skeleton is a folder|cannot read the skeleton $WORK/folder|$WORK/out.wrb|$PACK model $WORK/in/model.txt $WORK/folder $WORK/out.wrb"
  "material: text is a folder|cannot read $WORK/folder|$WORK/out.shd|$PACK material $WORK/folder $WORK/out.shd"
  "motion: text is a folder|cannot read $WORK/folder|$WORK/out.mtb|$PACK motion $WORK/folder $WORK/in/one.skl $WORK/out.mtb"
  "motion: skeleton is missing|cannot read the skeleton $WORK/nowhere.skl|$WORK/out.mtb|$PACK motion $WORK/in/motion.txt $WORK/nowhere.skl $WORK/out.mtb"
  "cloth: text is a folder|cannot read $WORK/folder|$WORK/out.phb|$PACK cloth $WORK/folder $WORK/in/two.skl $WORK/out.phb"
  "cloth: skeleton is missing|cannot read the skeleton $WORK/nowhere.skl|$WORK/out.phb|$PACK cloth $WORK/in/cloth.txt $WORK/nowhere.skl $WORK/out.phb"
  "stream: text is a folder|cannot read $WORK/folder|$WORK/out.qzb|$PACK stream $WORK/folder $WORK $WORK/out.qzb"
  "soundbank: text is a folder|cannot read $WORK/folder|$WORK/out.qzb|$PACK soundbank $WORK/folder $WORK $WORK/out.qzb"
  "phb: text is a folder|cannot read $WORK/folder|$WORK/out.phb|$PACK phb $WORK/folder $WORK/out.phb"
  "fontsheet: font is a folder|is not a font file FreeType reads|$WORK/out.txb|$PACK fontsheet $WORK/folder $WORK/out.txb 18:$WORK/out.bin"
  "fontsheet: font is a text|is not a font file FreeType reads|$WORK/out.txb|$PACK fontsheet $WORK/in/one.txt $WORK/out.txb 18:$WORK/out.bin"
  "fontsheet: a cell below 4|is not CELL:ITEM|$WORK/out.txb|$PACK fontsheet $WORK/in/one.txt $WORK/out.txb 2:$WORK/out.bin"
  "fontsheet: language past 10|language 11 is not one of 0 to 10|$WORK/out.txb|$PACK fontsheet -l 11 $WORK/in/one.txt $WORK/out.txb 18:$WORK/out.bin"
  "fontsheet: language not a number|language kr is not one of 0 to 10|$WORK/out.txb|$PACK fontsheet -l kr $WORK/in/one.txt $WORK/out.txb 18:$WORK/out.bin"
  "buttonsheet: font is a folder|is not a font file FreeType reads|$WORK/out.txb|$PACK buttonsheet $WORK/folder $WORK/out.txb $WORK/out2.txb"
  "buttonsheet: font is a text|is not a font file FreeType reads|$WORK/out.txb|$PACK buttonsheet $WORK/in/one.txt $WORK/out.txb $WORK/out2.txb"
  "keysheet: font is a text|is not a font file FreeType reads|$WORK/out.txb|$PACK keysheet $WORK/in/one.txt $WORK/out.txb"
  "fontext: list is a folder|cannot read $WORK/folder|$WORK/out.txb|$PACK fontext $WORK/in/one.txt $WORK/out.txb 18 $WORK/out.bin $WORK/folder"
  "fontext: list without two-byte characters|holds no two-byte character|$WORK/out.txb|$PACK fontext $WORK/in/one.txt $WORK/out.txb 18 $WORK/out.bin $WORK/in/one.txt"
  "fontext: font is a text|is not a font file FreeType reads|$WORK/out.txb|$PACK fontext $WORK/in/one.txt $WORK/out.txb 18 $WORK/out.bin $WORK/in/kanji.txt"
  "fontext: a cell below 4|is not a cell of 4 to 128|$WORK/out.txb|$PACK fontext $WORK/in/one.txt $WORK/out.txb 3 $WORK/out.bin $WORK/in/kanji.txt"
  "layout: text is a folder|cannot read $WORK/folder|$WORK/out.lyb|$PACK layout $WORK/folder $WORK/out.lyb"
  "schedule: text is a folder|cannot read $WORK/folder|$WORK/out.scb|$PACK schedule $WORK/folder $WORK/out.scb"
  "cutpack: schedule is a folder|cannot read $WORK/folder|$WORK/out.xwb|$PACK cutpack $WORK/folder $WORK/out.xwb"
  "cutpack: schedule is a text|no schedule (no \"VIREOSCB\" mark)|$WORK/out.xwb|$PACK cutpack $WORK/in/one.txt $WORK/out.xwb"
  "vfxmodel: text is a folder|cannot read $WORK/folder|$WORK/out.vfxm|$PACK vfxmodel $WORK/folder $WORK/out.vfxm"
  "effectleaf: text is a folder|cannot read $WORK/folder|$WORK/out.leaf|$PACK effectleaf $WORK/folder $WORK/out.leaf"
  "veff: text is a folder|cannot read $WORK/folder|$WORK/out.veff|$PACK veff $WORK/folder $WORK/out.veff"
  "veff: no modules|no module or no control|$WORK/out.veff|$PACK veff $WORK/in/empty.txt $WORK/out.veff"
  "vtex: text is a folder|cannot read $WORK/folder|$WORK/out.vtex|$PACK vtex $WORK/folder $WORK/out.vtex"
  "vmdl: text is a folder|cannot read $WORK/folder|$WORK/out.vmdl|$PACK vmdl $WORK/folder $WORK/nowhere.vfxm $WORK/out.vmdl"
  "vmdl: model is missing|cannot read $WORK/nowhere.vfxm|$WORK/out.vmdl|$PACK vmdl $WORK/in/vmdl.txt $WORK/nowhere.vfxm $WORK/out.vmdl"
  "acteffect: text is a folder|cannot read $WORK/folder|$WORK/out.aetb|$PACK acteffect $WORK/folder $WORK/out.aetb"
  "acteffect: no items|no items|$WORK/out.aetb|$PACK acteffect $WORK/in/empty.txt $WORK/out.aetb"
  "acteffect: a short line|item <key> <resource> <leaf>|$WORK/out.aetb|$PACK acteffect $WORK/in/short-item.txt $WORK/out.aetb"
  "acteffect: a long resource|resource longer than 15 bytes|$WORK/out.aetb|$PACK acteffect $WORK/in/long-item.txt $WORK/out.aetb"
  "railcam: text is a folder|cannot read $WORK/folder|$WORK/out.cam|$PACK railcam $WORK/folder $WORK/out.cam"
  "railcam: no clip line|no clip line|$WORK/out.cam|$PACK railcam $WORK/in/empty.txt $WORK/out.cam"
  "railcam: one point|needs two points|$WORK/out.cam|$PACK railcam $WORK/in/railcam-one.txt $WORK/out.cam"
  "railcam: a word for a number|three finite floats|$WORK/out.cam|$PACK railcam $WORK/in/railcam-bad.txt $WORK/out.cam"
  "trainpath: text is a folder|cannot read $WORK/folder|$WORK/out.trp|$PACK trainpath $WORK/folder $WORK/out.trp"
  "trainpath: one point|at least two points|$WORK/out.trp|$PACK trainpath $WORK/in/trainpath-one.txt $WORK/out.trp"
  "trainpath: a long name|at most 15 characters|$WORK/out.trp|$PACK trainpath $WORK/in/trainpath-name.txt $WORK/out.trp"
  "trainpath: a short rotation|rot X Y Z|$WORK/out.trp|$PACK trainpath $WORK/in/trainpath-bad.txt $WORK/out.trp"
  "jointexpr: an unknown joint|names a channel and a joint given before it|$WORK/out.jeb|$PACK jointexpr $WORK/in/jointexpr-name.txt $WORK/out.jeb"
  "jointexpr: a constant past the table|constant index lies past the data|$WORK/out.jeb|$PACK jointexpr $WORK/in/jointexpr-constant.txt $WORK/out.jeb"
  "lipsync: text is a folder|cannot read $WORK/folder|$WORK/out.srd|$PACK lipsync $WORK/folder $WORK/out.srd"
  "lipsync: an empty text|at least one record|$WORK/out.srd|$PACK lipsync $WORK/in/empty.txt $WORK/out.srd"
  "acdb: text is a folder|cannot read $WORK/folder|$WORK/out.acdb|$PACK acdb $WORK/folder $WORK/out.acdb"
  "footse: text is a folder|cannot read $WORK/folder|$WORK/out.fsb|$PACK footse $WORK/folder $WORK/out.fsb"
  "iklimits: text is a folder|cannot read $WORK/folder|$WORK/out.iklb|$PACK iklimits $WORK/folder $WORK/out.iklb"
  "path: text is a folder|cannot read $WORK/folder|$WORK/out.bap|$PACK path $WORK/folder $WORK/out.bap $WORK/out.aibn"
  "scenesave: text is a folder|cannot read $WORK/folder|$WORK/out.sds|$PACK scenesave $WORK/folder $WORK/out.sds"
  "scenesection: text is a folder|cannot read $WORK/folder|$WORK/out.ssc|$PACK scenesection $WORK/folder $WORK/out.ssc"
  "totalscore: text is a folder|cannot read $WORK/folder|$WORK/out.tbs|$PACK totalscore $WORK/folder $WORK/out.tbs"
  "path: an edge to node -1|edge end -1 is no node index or node id|$WORK/out.bap|$PACK path $WORK/in/path-minus.txt $WORK/out.bap $WORK/out.aibn"
  "path: an edge to node 2^31|edge end 0x80000000 names a node the file does not hold|$WORK/out.bap|$PACK path $WORK/in/path-wide.txt $WORK/out.bap $WORK/out.aibn"
  "path: an edge past the block's nodes|edge end 0x00000002 names a node the file does not hold|$WORK/out.aibn|$PACK path $WORK/in/path-missing.txt $WORK/out.bap $WORK/out.aibn"
  "scenesave: an infinite position|(1e999) is no finite 32-bit float|$WORK/out.sds|$PACK scenesave $WORK/in/scenesave-inf.txt $WORK/out.sds"
  "scenesave: a float that is not a number|(nan) is no finite 32-bit float|$WORK/out.sds|$PACK scenesave $WORK/in/scenesave-nan.txt $WORK/out.sds"
  "path: the mesh-to-node output is a folder|cannot write $WORK/folder|$WORK/out.bap|$PACK path $WORK/in/path.txt $WORK/out.bap $WORK/folder"
  "package: the image is a folder|cannot write $WORK/folder|$WORK/out.lst|$PACK package $WORK/in/manifest.txt $WORK/out.lst $WORK/folder"
  "fontext: the item is a folder|cannot write $WORK/folder|$WORK/out.txb|$PACK fontext $FONT $WORK/out.txb 18 $WORK/folder $WORK/in/kanji.txt"
  "fontsheet: an item is a folder|cannot write $WORK/folder|$WORK/out.txb|$PACK fontsheet $FONT $WORK/out.txb 18:$WORK/out.bin 20:$WORK/folder"
  "movie: a width that is no number|WIDTH \"32px\" is not a whole number|$WORK/out.mov|$PACK movie $WORK/in/frames.yuv 32px 32 30 1 $WORK/out.mov"
  "movie: a negative rate|RATE \"-30\" is not a whole number|$WORK/out.mov|$PACK movie $WORK/in/frames.yuv 32 32 -30 1 $WORK/out.mov"
  "movie: an unknown option|\"--fast\" is neither --raw nor --pcm|$WORK/out.mov|$PACK movie $WORK/in/frames.yuv 32 32 30 1 $WORK/out.mov --fast"
  "movie: a PCM rate that is no number|--pcm RATE \"fast\" is not a whole number|$WORK/out.mov|$PACK movie $WORK/in/frames.yuv 32 32 30 1 $WORK/out.mov --pcm fast 1 $WORK/in/one.txt"
  "cat: id -1|\"-1\" is not a file id|-|$PACK cat $WORK/folder -1"
  "cat: id 4294967296|\"4294967296\" is not a file id|-|$PACK cat $WORK/folder 4294967296"
  "cat: an id of 41 bits|\"0x10000000000\" is not a file id|-|$PACK cat $WORK/folder 0x10000000000"
  "make_captions: no argument|usage: make_captions.py|-|$PYTHON $CAPTIONS"
  "make_captions: output is a folder|cannot write $WORK/folder|-|$PYTHON $CAPTIONS $WORK/folder"
  "make_captions: two arguments|usage: make_captions.py|$WORK/out.cpp|$PYTHON $CAPTIONS $WORK/out.cpp extra"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name text output command <<< "$row"
  [ "$output" = "-" ] || rm -rf "$output"
  set +e
  # shellcheck disable=SC2086  # the command is split into its words on purpose
  $command > "$WORK/stdout.txt" 2> "$WORK/stderr.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status, wanted 1 ($(cat "$WORK/stderr.txt"))"
  [ "$(wc -l < "$WORK/stderr.txt")" -eq 1 ] || fail "$name: not one line: $(cat "$WORK/stderr.txt")"
  grep -qF -- "$text" "$WORK/stderr.txt" || fail "$name: the message lacks \"$text\": $(cat "$WORK/stderr.txt")"
  if grep -q 'Traceback\|terminate called\|ios_base' "$WORK/stderr.txt"; then fail "$name: crashed"; fi
  [ ! -s "$WORK/stdout.txt" ] || fail "$name: wrote to standard output"
  [ "$output" = "-" ] || [ ! -e "$output" ] || fail "$name: $output was written"
done

# A refusal leaves an output of an earlier run as it was.
printf 'old' > "$WORK/out.bap"
set +e
"$PACK" path "$WORK/in/path.txt" "$WORK/out.bap" "$WORK/folder" > /dev/null 2>&1
set -e
[ "$(cat "$WORK/out.bap")" = old ] || fail "path: a refused run changed the earlier output"
rm -f "$WORK/out.bap"
# The good inputs of the refused commands above write every output, and nothing beside them.
"$PACK" path "$WORK/in/path.txt" "$WORK/out.bap" "$WORK/out.aibn" || fail "path good run"
"$PACK" package "$WORK/in/manifest.txt" "$WORK/out.lst" "$WORK/out.img" || fail "package good run"
"$PACK" fontext "$FONT" "$WORK/out.txb" 18 "$WORK/out.bin" "$WORK/in/kanji.txt" > /dev/null || fail "fontext good run"
"$PACK" movie "$WORK/in/frames.yuv" 32 32 30 1 "$WORK/out.mov" || fail "movie good run"
for f in out.bap out.aibn out.lst out.img out.txb out.bin out.mov; do [ -s "$WORK/$f" ] || fail "$f not written"; done
if ls "$WORK" | grep -q 'part~$'; then fail "a part file stayed: $(ls "$WORK")"; fi
rm -f "$WORK"/out.*

# An output path that is an (empty) folder: refused in one line, and the folder stays.
outputs=(
  "skeleton|$PACK skeleton $WORK/in/one.txt"
  "model|$PACK model $WORK/in/model.txt $WORK/in/one.skl"
  "motion|$PACK motion $WORK/in/motion.txt $WORK/in/one.skl"
  "phb|$PACK phb $WORK/in/phb.txt"
  "cloth|$PACK cloth $WORK/in/cloth.txt $WORK/in/two.skl"
  "layout|$PACK layout $WORK/in/layout.txt"
  "acteffect|$PACK acteffect $WORK/in/acteffect.txt"
  "railcam|$PACK railcam $WORK/in/railcam.txt"
  "trainpath|$PACK trainpath $WORK/in/trainpath.txt"
  "jointexpr|$PACK jointexpr $WORK/in/jointexpr.txt"
  "lipsync|$PACK lipsync $WORK/in/lipsync.txt"
)
for row in "${outputs[@]}"; do
  IFS='|' read -r name command <<< "$row"
  rm -rf "$WORK/outdir" && mkdir "$WORK/outdir"
  set +e
  # shellcheck disable=SC2086
  $command "$WORK/outdir" > /dev/null 2> "$WORK/stderr.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name to a folder: status $status"
  grep -qF "cannot write $WORK/outdir" "$WORK/stderr.txt" || fail "$name to a folder: $(cat "$WORK/stderr.txt")"
  [ -d "$WORK/outdir" ] || fail "$name to a folder: the folder was removed"
done

# Empty inputs: name | output | command...
empties=(
  "build: an empty manifest|$WORK/empty-data/sys/vireo_img.win32.bin|$PACK build $WORK/in/empty.txt $WORK/empty-data"
  "listonly: an empty manifest|$WORK/empty.lst|$PACK listonly $WORK/in/blank.txt $WORK/empty.lst"
  "package: an empty manifest|$WORK/zone/empty.img|$PACK package $WORK/in/empty.txt $WORK/empty-zone.lst $WORK/zone/empty.img"
  "resources: an empty manifest|$WORK/empty.res|$PACK resources $WORK/in/empty.txt $WORK/empty.res"
  "depb: an empty manifest|$WORK/empty.depb|$PACK depb $WORK/in/blank.txt $WORK/empty.depb"
  "xkq: no sheets|$WORK/empty.xkq|$PACK xkq $WORK/empty.xkq"
)
for row in "${empties[@]}"; do
  IFS='|' read -r name output command <<< "$row"
  set +e
  # shellcheck disable=SC2086
  $command > /dev/null 2> "$WORK/stderr.txt"; status=$?
  set -e
  [ $status -eq 0 ] || fail "$name: status $status ($(cat "$WORK/stderr.txt"))"
  [ "$(wc -l < "$WORK/stderr.txt")" -eq 1 ] || fail "$name: not one line: $(cat "$WORK/stderr.txt")"
  grep -qF -- "$output is empty" "$WORK/stderr.txt" || fail "$name: no word of the empty output: $(cat "$WORK/stderr.txt")"
  [ -f "$output" ] || fail "$name: $output not written"
done
# The empty archive reads back as empty.
"$PACK" list "$WORK/empty-data" > "$WORK/list.txt" || fail "list of the empty archive"
[ ! -s "$WORK/list.txt" ] || fail "the empty archive lists entries"

# A good run of each still writes its output without a word.
"$SHADERS" "$WORK/good.cpp" Ns kPs ps_4_0 main "$WORK/in/ps.hlsl" 2> "$WORK/stderr.txt" || fail "vireo-shaders: $(cat "$WORK/stderr.txt")"
[ ! -s "$WORK/stderr.txt" ] && [ -s "$WORK/good.cpp" ] || fail "vireo-shaders good run"
"$PYTHON" "$CAPTIONS" "$WORK/captions.cpp" 2> "$WORK/stderr.txt" || fail "make_captions: $(cat "$WORK/stderr.txt")"
[ ! -s "$WORK/stderr.txt" ] && grep -q 'kMenuCaptionText' "$WORK/captions.cpp" || fail "make_captions good run"
echo "tools on bad input: all checks passed"
