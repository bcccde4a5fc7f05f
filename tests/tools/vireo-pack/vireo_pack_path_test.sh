#!/usr/bin/env bash
# usage: vireo_pack_path_test.sh VIREO_PACK DEMO_PATH_TEXT
# "vireo-pack path": the demo path graph becomes a path resource and a mesh-to-node file that
# the data-folder check reads; a damaged copy of each is refused by the check; bad texts are
# refused with the line and leave no output. A block scene pack's path blocks carry the
# collision version of the floor before them, which must be the mesh-to-node file's.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" path "$DEMO" "$WORK/path001.bap" "$WORK/b000.aibn" || fail "path"
[ "$(head -c 4 "$WORK/b000.aibn")" = "AIBN" ] || fail "mesh-to-node magic"
[ "$(head -c 12 "$WORK/b000.aibn" | tail -c 4)" = "MTNS" ] || fail "mesh-to-node tag"
# One block entry in the resource; one block named in the file (big-endian count at 16).
[ "$(od -An -tu2 -j18 -N2 "$WORK/path001.bap" | tr -d ' ')" = 1 ] || fail "block count"
[ "$(od -An -tu1 -j19 -N1 "$WORK/b000.aibn" | tr -d ' ')" = 1 ] || fail "file block count"
# Damaged copies: a node table offset past the end, and a block count past the file.
cp "$WORK/path001.bap" "$WORK/bad.bap"
printf '\xff\xff\xff\x00' | dd of="$WORK/bad.bap" bs=1 seek=40 conv=notrunc status=none
cp "$WORK/b000.aibn" "$WORK/bad.aibn"
printf '\x00\x00\x01\x00' | dd of="$WORK/bad.aibn" bs=1 seek=16 conv=notrunc status=none
cat > "$WORK/manifest.txt" <<TEXT
0x0300000060 $WORK/path001.bap zlib map/path001.bap
0x0300000061 $WORK/b000.aibn zlib map/b000.aibn
0x0300000062 $WORK/bad.bap plain map/bad.bap
0x0300000063 $WORK/bad.aibn plain map/bad.aibn
TEXT
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
"$PACK" check "$WORK/data" > "$WORK/out.txt" 2> "$WORK/check.err" && fail "check passed damaged files: $(cat "$WORK/out.txt")"
grep -qx 'map/path001.bap path ok' "$WORK/out.txt" || fail "no path line: $(cat "$WORK/out.txt")"
grep -qx 'map/b000.aibn mesh-to-node ok' "$WORK/out.txt" || fail "no mesh-to-node line: $(cat "$WORK/out.txt")"
grep -q '^map/bad.bap path FAILED' "$WORK/out.txt" || fail "damaged resource read: $(cat "$WORK/out.txt")"
grep -q '^map/bad.aibn mesh-to-node FAILED' "$WORK/out.txt" || fail "damaged file read: $(cat "$WORK/out.txt")"

# The block scene pack's floor collision gives its later path blocks their collision version;
# the check compares it with the mesh-to-node file's (the demo text names version 1): a pack
# whose floor says 1 passes, one whose floor says 2 and one with no floor before its path fail.
for v in 1 2; do
  printf 'collision %s\nbody floor\nmesh ground\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\ntriangle 0 2 1\n' "$v" > "$WORK/f$v.txt"
  "$PACK" phb "$WORK/f$v.txt" "$WORK/f$v.phb" || fail "floor $v"
  [ "$(od -An -tu4 -j32 -N4 "$WORK/f$v.phb" | tr -d ' ')" = "$v" ] || fail "floor $v: version word at 32"
  printf 'b_loc001_f000 phb file %s\npath001 bap file %s\n' "$WORK/f$v.phb" "$WORK/path001.bap" > "$WORK/s$v.txt"
  "$PACK" xkq "$WORK/s$v.txt" "$WORK/s$v.scp" || fail "scene pack $v"
done
printf 'path001 bap file %s\n' "$WORK/path001.bap" > "$WORK/s0.txt"
"$PACK" xkq "$WORK/s0.txt" "$WORK/s0.scp" || fail "scene pack without a floor"
cat > "$WORK/manifest2.txt" <<TEXT
0x0300000061 $WORK/b000.aibn zlib map/b000.aibn
0x0300000070 $WORK/s1.scp zlib map/s1.scp
0x0300000071 $WORK/s2.scp zlib map/s2.scp
0x0300000072 $WORK/s0.scp zlib map/s0.scp
TEXT
"$PACK" build "$WORK/manifest2.txt" "$WORK/data2" > /dev/null || fail "build 2"
"$PACK" check "$WORK/data2" > "$WORK/out2.txt" 2> /dev/null && fail "check passed differing versions: $(cat "$WORK/out2.txt")"
grep -qx 'map/s1.scp:collision path-collision ok' "$WORK/out2.txt" || fail "matching version: $(cat "$WORK/out2.txt")"
grep -qx 'map/s2.scp:collision path-collision FAILED: path block 0 has collision version 2, its mesh-to-node file 1' \
  "$WORK/out2.txt" || fail "differing version: $(cat "$WORK/out2.txt")"
grep -q '^map/s0.scp:collision path-collision FAILED: path block 0 comes after no floor' "$WORK/out2.txt" ||
  fail "no floor: $(cat "$WORK/out2.txt")"
# A collision line takes one number from 1 up, once.
for bad in 'collision 0' 'collision -1' 'collision x' 'collision 1\ncollision 1'; do
  printf "$bad"'\nbody floor\nbox b 0 0 0 1 1 1\n' > "$WORK/bad.txt"
  rm -f "$WORK/o.phb"
  if "$PACK" phb "$WORK/bad.txt" "$WORK/o.phb" 2> "$WORK/err.txt"; then fail "'$bad': accepted"; fi
  grep -q "collision version" "$WORK/err.txt" || fail "'$bad': $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/o.phb" ] || fail "'$bad': left an output"
done

# name | text | message
cases=(
  "an unknown line|block 0 b\nwobble 1|line 2"
  "a node before a block|node 0 0 0|line 1"
  "a bad position|block 0 b\nnode 0 x 0|line 2"
  "a block out of order|block 1 b\nnode 0 0 0|block 1"
  "a fifth entry point|block 0 b\nentry 1 0 0 0\nentry 1 0 0 0\nentry 1 0 0 0\nentry 1 0 0 0\nentry 1 0 0 0|line 6"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$c"
  printf "$text\n" > "$WORK/bad.txt"
  rm -f "$WORK/o.bap" "$WORK/o.aibn"
  if "$PACK" path "$WORK/bad.txt" "$WORK/o.bap" "$WORK/o.aibn" 2> "$WORK/err.txt"; then fail "$name: accepted"; fi
  grep -q "$message" "$WORK/err.txt" || fail "$name: $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/o.bap" ] && [ ! -e "$WORK/o.aibn" ] || fail "$name: left an output"
done
echo ok
