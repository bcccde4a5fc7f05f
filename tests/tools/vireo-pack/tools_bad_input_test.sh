#!/usr/bin/env bash
# usage: tools_bad_input_test.sh VIREO_PACK VIREO_SHADERS MAKE_CAPTIONS PYTHON3
# The tools on folders, missing arguments and empty inputs: a folder or a missing argument is
# refused in one line with status 1 and nothing written; an empty manifest or description
# writes its empty output and says so in one line.
set -euo pipefail
PACK="$1"
SHADERS="$2"
CAPTIONS="$3"
PYTHON="$4"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/folder" "$WORK/in"
printf 'x abc file ../folder\n' > "$WORK/in/folder-entry.txt"
printf 'chr/body mdl 0 1 ../folder\n' > "$WORK/in/folder-source.res.txt"
printf '# nothing\n' > "$WORK/in/empty.txt"
: > "$WORK/in/blank.txt"
printf 'float4 main() : SV_Target { return 0; }\n' > "$WORK/in/ps.hlsl"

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
