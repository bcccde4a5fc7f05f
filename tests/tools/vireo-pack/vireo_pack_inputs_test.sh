#!/usr/bin/env bash
# usage: vireo_pack_inputs_test.sh VIREO_PACK DEMO_DATA [SANITIZERS]
# vireo-pack against its inputs: an output that is one of the command's inputs (under any
# name), an input past its size limit or one that never ends, a pipe, a folder where a text
# goes, a full disk, an empty description where a default file would be written, and file
# ids that are no ids. Each is refused in one line with status 1, and nothing is written: no
# output, no part file, no input changed.
set -euo pipefail
PACK="$1"
DEMO_DATA="$2"
SANITIZERS="${3:-}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"
mkdir -p in big folder

printf 'sheet r_loc_name\nfield sLocationSimpleName\nfield fX\nrow town Westgate 1.5\n' > in/sheet.txt
printf '$a one\n$b two\n' > in/texts.txt
printf 'x abc hex 00 01\n' > in/entries.txt
printf 'some bytes\n' > in/data.bin
printf '0x0100000001 data.bin plain data.bin\n' > in/manifest.txt
printf 'joint root - 0 0 0\n' > in/joint.txt
cp in/sheet.txt in/sheet-copy.txt
ln in/sheet.txt in/sheet-link.txt        # a second name of the same file
ln -s sheet.txt in/sheet-symlink.txt     # a link to it
truncate -s 2200M big/huge.txt           # a 2.2 GB description, sparse
mkfifo big/pipe.txt
: > in/empty.txt
printf '# only a comment\n\n' > in/comment.txt

# Every refusal: one line, status 1, no traceback or abort, nothing on standard output, and
# no part file anywhere.
refused() {  # name expected-text command...
  local name="$1" text="$2"
  shift 2
  set +e
  timeout 60 "$@" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt"; local status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status, wanted 1 ($(head -c 300 "$WORK/stderr.txt"))"
  [ "$(wc -l < "$WORK/stderr.txt")" -eq 1 ] || fail "$name: not one line: $(head -c 600 "$WORK/stderr.txt")"
  grep -qF -- "$text" "$WORK/stderr.txt" || fail "$name: the message lacks \"$text\": $(cat "$WORK/stderr.txt")"
  if grep -q 'terminate called\|bad_alloc\|ios_base' "$WORK/stderr.txt"; then fail "$name: crashed"; fi
  [ ! -s "$WORK/stdout.txt" ] || fail "$name: wrote to standard output"
  if find "$WORK" -name '*.part~' | grep -q .; then fail "$name: a part file stayed: $(find "$WORK" -name '*.part~')"; fi
}
unchanged() {  # name file copy
  cmp -s "$2" "$3" || fail "$1: $2 was changed"
}

# The one-argument xkq over a description: the description stays.
refused "xkq over its description" "the one-argument form would replace it" "$PACK" xkq in/sheet.txt
unchanged "xkq over its description" in/sheet.txt in/sheet-copy.txt
refused "xkq over an entry description" "no package" "$PACK" xkq in/entries.txt
# The form stays for a package to come, and a package written before.
"$PACK" xkq out-empty.xkq 2> /dev/null || fail "xkq with a new output"
"$PACK" xkq out-empty.xkq 2> /dev/null || fail "xkq over an earlier package"

# An output that is an input, by the same name, a second name, a link or another spelling.
rows=(
  "kvq into its text|$PACK kvq in/sheet.txt in/sheet.txt"
  "kvq into a second name of its text|$PACK kvq in/sheet.txt in/sheet-link.txt"
  "kvq into a link to its text|$PACK kvq in/sheet.txt in/sheet-symlink.txt"
  "kvq into its text by another path|$PACK kvq in/sheet.txt ./in/../in/sheet.txt"
  "xkq into one of its sheets|$PACK xkq in/sheet-link.txt in/sheet.txt"
  "texttable into its text|$PACK texttable in/texts.txt in/texts.txt"
  "skeleton into its text|$PACK skeleton in/joint.txt in/joint.txt"
  "package into its manifest|$PACK package in/manifest.txt in/manifest.txt out.img"
  "package into an entry's source|$PACK package in/manifest.txt out.lst in/data.bin"
  "listonly into its manifest|$PACK listonly in/manifest.txt in/manifest.txt"
)
rm -rf saved && cp -r in saved
for row in "${rows[@]}"; do
  IFS='|' read -r name command <<< "$row"
  # shellcheck disable=SC2086  # the command is split into its words on purpose
  refused "$name" "is an input of this command" $command
  for f in saved/*; do [ -L "$f" ] || unchanged "$name" "in/${f#saved/}" "$f"; done
  [ ! -e out.img ] && [ ! -e out.lst ] || fail "$name: the other output was written"
done
[ "$(stat -c %i in/sheet.txt)" = "$(stat -c %i in/sheet-link.txt)" ] || fail "the second name was replaced"
[ -L in/sheet-symlink.txt ] || fail "the link was replaced"

# Inputs past their limit or without an end: refused by their size, memory kept bounded (a
# command that read 2.2 GB, or /dev/zero without end, would pass the 1.5 GB address limit).
huge_rows=(
  "package of /dev/zero|64 MiB|$PACK package /dev/zero out.lst out.img"
  "build of /dev/zero|64 MiB|$PACK build /dev/zero outdir"
  "kvq of 2.2 GB|64 MiB|$PACK kvq big/huge.txt out.kvq"
  "xkq of 2.2 GB|64 MiB|$PACK xkq out.xkq big/huge.txt"
  "xkq description of 2.2 GB|64 MiB|$PACK xkq big/huge.txt out.xkq"
  "texttable of 2.2 GB|64 MiB|$PACK texttable big/huge.txt out.txb"
  "resources of 2.2 GB|64 MiB|$PACK resources big/huge.txt out.res"
  "depb of 2.2 GB|64 MiB|$PACK depb big/huge.txt out.depb"
  "skeleton of 2.2 GB|64 MiB|$PACK skeleton big/huge.txt out.skl"
  "scenesave of 2.2 GB|64 MiB|$PACK scenesave big/huge.txt out.sds"
  "saveslot of 2.2 GB|64 MiB|$PACK saveslot big/huge.txt in/data.bin out.dat"
  "gui of 2.2 GB|64 MiB|$PACK gui big/huge.txt out.gui"
  "an entry source of 2.2 GB|1024 MiB|$PACK xkq big/entry.txt out.xkq"
  "a manifest source of 2.2 GB|1024 MiB|$PACK package big/manifest.txt out.lst out.img"
  "txb of 2.2 GB|1024 MiB|$PACK txb big/huge.txt out.txb"
  "movie frames of 2.2 GB|1024 MiB|$PACK movie big/huge.txt 32 32 30 1 out.mov"
  "a pipe as a description|a pipe or socket|$PACK kvq big/pipe.txt out.kvq"
  "a pipe as a manifest|a pipe or socket|$PACK package big/pipe.txt out.lst out.img"
)
printf 'big abc file huge.txt\n' > big/entry.txt
printf '0x0100000001 huge.txt plain huge.txt\n' > big/manifest.txt
# The address limit holds the commands to what the limits allow; the sanitizers' shadow
# memory does not fit under it, so their builds go without it (the refusals stay).
limit="ulimit -v 1500000;"
[ -z "$SANITIZERS" ] || limit=""
for row in "${huge_rows[@]}"; do
  IFS='|' read -r name text command <<< "$row"
  refused "$name" "$text" bash -c "$limit exec $command"
  for f in out.lst out.img out.kvq out.xkq out.txb out.res out.depb out.skl out.sds out.dat out.gui out.mov outdir; do
    [ ! -e "$f" ] || fail "$name: $f was written"
  done
done

# A folder where the text goes: one line, never an exception.
refused "saveslot with a folder as its resident file" "cannot read folder" "$PACK" saveslot in/joint.txt folder out.dat
refused "saveslot with a folder as its text" "cannot read folder" "$PACK" saveslot folder in/data.bin out.dat
[ ! -e out.dat ] || fail "saveslot wrote its output"

# A full disk, as a file-size limit of 1 KiB makes it: the write fails, the command says so,
# and neither an output nor a part file is left (an earlier output stays as it was).
for i in $(seq 1 200); do printf 'dep 0x%08x 0x0 0x1 0x2\n' "$i"; done > in/deps.txt
for i in $(seq 1 200); do printf '$id%03d a text long enough to pass a kibibyte\n' "$i"; done > in/long-texts.txt
head -c 4096 /dev/urandom > in/noise.bin
printf 'chr/noise bin 0 1 noise.bin\n' > in/noise.res.txt
full_rows=(
  "depb|out.depb|$PACK depb in/deps.txt out.depb"
  "resources|out.res|$PACK resources in/noise.res.txt out.res"
  "texttable|out.txb|$PACK texttable in/long-texts.txt out.txb"
  "package|out.img|$PACK package in/big-noise.txt out.lst out.img"
  "txb|out.txb|$PACK txb in/noise.dds out.txb"
)
{ printf 'DDS '; head -c 4092 /dev/urandom; } > in/noise.dds
printf '0x0100000001 noise.bin plain noise.bin\n' > in/big-noise.txt
for row in "${full_rows[@]}"; do
  IFS='|' read -r name output command <<< "$row"
  rm -f "$output"
  # shellcheck disable=SC2086
  refused "$name on a full disk" "cannot write" bash -c "trap '' XFSZ; ulimit -f 1; exec $command"
  [ ! -e "$output" ] || fail "$name on a full disk: $output was left"
  printf 'old' > "$output"
  # shellcheck disable=SC2086
  refused "$name on a full disk over an old output" "cannot write" bash -c "trap '' XFSZ; ulimit -f 1; exec $command"
  [ "$(cat "$output")" = old ] || fail "$name on a full disk: the old output was changed"
  rm -f "$output" out.lst
done

# Descriptions that hold nothing, where the writer would make a default file: refused.
empty_rows=(
  "footse|foot-sound table|$PACK footse in/comment.txt out.bin"
  "iklimits|IK target limit table|$PACK iklimits in/empty.txt out.bin"
  "acdb|overlap table|$PACK acdb in/comment.txt out.bin"
  "caption|caption file|$PACK caption in/empty.txt out.bin"
  "jointexpr|joint expression|$PACK jointexpr in/comment.txt out.bin"
  "scenesection|default section|$PACK scenesection in/empty.txt out.bin"
  "scenesave|default section|$PACK scenesave in/comment.txt out.bin"
  "totalscore|default section|$PACK totalscore in/empty.txt out.bin"
  "destpoints|default section|$PACK destpoints in/comment.txt out.bin"
  "path|path graph|$PACK path in/empty.txt out.bin out2.bin"
)
for row in "${empty_rows[@]}"; do
  IFS='|' read -r name text command <<< "$row"
  # shellcheck disable=SC2086
  refused "$name of an empty description" "$text" $command
  [ ! -e out.bin ] && [ ! -e out2.bin ] || fail "$name of an empty description: an output was written"
done

# File ids: whole words only; the forms the message offers are taken.
for id in abc 1e999 -1 "+5" " 1" 0x 0x1g 00 4294967296 0x10000000000 12345678901; do
  refused "cat of \"$id\"" "is not a file id" "$PACK" cat "$DEMO_DATA" "$id"
done
for id in 0x0100000001 0X0100000001 0100000001 0x100000001; do
  "$PACK" cat "$DEMO_DATA" "$id" > got.txt 2> err.txt || fail "cat of $id: $(cat err.txt)"
  [ -s got.txt ] || fail "cat of $id: nothing read"
done
set +e
"$PACK" cat "$DEMO_DATA" 3000100001 > /dev/null 2> err.txt; status=$?
set -e
[ $status -eq 1 ] && grep -qF "file id 0x00b2d1e4a1 is not in the archive" err.txt ||
  fail "a word of decimal digits is not read as decimal: $(cat err.txt)"
echo "vireo-pack inputs: all checks passed"
