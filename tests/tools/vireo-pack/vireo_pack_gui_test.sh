#!/usr/bin/env bash
# usage: vireo_pack_gui_test.sh VIREO_PACK
# "vireo-pack gui": a screen text becomes a GUI resource block that the data-folder check
# reads; bad texts are refused with the file and line and leave no output file.
set -euo pipefail
PACK="$1"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/screen.txt" <<'TEXT'
resource 1005 0
component 1 1 -1 10 20   # the root frame
action nor_in 0 0
track 12 0 0=0 12=1
component 0 2 1 0 0
primitive 7
image 7 tex_a 32 16 ffffffff
TEXT
"$PACK" gui "$WORK/screen.txt" "$WORK/s.gui" 2> /dev/null || fail "gui"
# Version 1005 at 0x10 (little-endian), its component table after the 144-byte header.
[ "$(od -An -tu4 -j16 -N4 "$WORK/s.gui" | tr -d ' ')" = 1005 ] || fail "version"
[ "$(od -An -tu4 -j144 -N4 "$WORK/s.gui" | tr -d ' ')" = 2 ] || fail "component count"
grep -qa 'nor_in' "$WORK/s.gui" || fail "no action name"
printf '0x8000000F00 %s plain gui/s.gui\n' "$WORK/s.gui" > "$WORK/manifest.txt"
"$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "build"
complete_folder "$PACK" "$WORK/data"
"$PACK" check "$WORK/data" > "$WORK/out.txt" || fail "check: $(cat "$WORK/out.txt")"
grep -qx 'gui/s.gui gui-resource ok' "$WORK/out.txt" || fail "check line: $(cat "$WORK/out.txt")"

# The image's region: its shown size when not given, the texture's texels given after it.
region() { # file texture -> the four region words after the 16-byte name
  local at; at=$(grep -boa "$2" "$1" | head -1 | cut -d: -f1)
  od -An -tu4 -j$((at + 16)) -N16 "$1" | tr -s ' ' | sed 's/^ //'
}
[ "$(region "$WORK/s.gui" tex_a)" = "0 0 32 16" ] || fail "default region: $(region "$WORK/s.gui" tex_a)"
printf 'resource 1005 0\ncomponent 1 1 -1 0 0\ncomponent 0 2 1 0 0\nprimitive 7\nimage 7 tex_b 128 64 ffffffff 4 8 64 32\n' > "$WORK/r.txt"
"$PACK" gui "$WORK/r.txt" "$WORK/r.gui" 2> /dev/null || fail "gui with a region"
[ "$(region "$WORK/r.gui" tex_b)" = "4 8 64 32" ] || fail "given region: $(region "$WORK/r.gui" tex_b)"

# The primitive's draw mode is the second word of its tail (after the 112-byte head of the
# second component, whose offset is the table's second entry): 0 unless given.
tail_mode() { # file -> the draw mode of component 2
  local at; at=$(od -An -tu4 -j164 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((at + 116)) -N4 "$1" | tr -d ' '
}
[ "$(tail_mode "$WORK/r.gui")" = 0 ] || fail "default draw mode: $(tail_mode "$WORK/r.gui")"
printf 'resource 1005 0\ncomponent 1 1 -1 0 0\ncomponent 0 2 1 0 0\nprimitive 7 1\nimage 7 none 8 8 d0142238\n' > "$WORK/m.txt"
"$PACK" gui "$WORK/m.txt" "$WORK/m.gui" 2> /dev/null || fail "gui with a draw mode"
[ "$(tail_mode "$WORK/m.gui")" = 1 ] || fail "given draw mode: $(tail_mode "$WORK/m.gui")"

# A glyph sheet: 56 image parts of cells in columns, widths as given in order (the rest the
# cell's), which the check reads as any GUI resource; a glyph-font label's tail keeps its
# alignment width, spacing, sheet number, alignment and colours in the text style's words
# (the 1003 header is 128 bytes: the component count at 128, the first record's offset at 144).
printf 'resource 1003 0\nglyphsheet 0 gsheet 28 36 8 20 14\ncomponent 6 5 -1 0 0\nfontlabel 100 -2 1 4 ff808080 ff402010\n' > "$WORK/g.txt"
"$PACK" gui "$WORK/g.txt" "$WORK/g.gui" 2> /dev/null || fail "gui with a glyph sheet"
[ "$(grep -oa gsheet "$WORK/g.gui" | wc -l)" = 56 ] || fail "glyph count: $(grep -oa gsheet "$WORK/g.gui" | wc -l)"
nth_region() { # file texture n -> the region words of the n-th (from 1) image of the texture
  local at; at=$(grep -boa "$2" "$1" | sed -n "$3p" | cut -d: -f1)
  od -An -tu4 -j$((at + 16)) -N24 "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'
}
[ "$(nth_region "$WORK/g.gui" gsheet 1)" = "0 0 20 36 20 36" ] || fail "glyph 0: $(nth_region "$WORK/g.gui" gsheet 1)"
[ "$(nth_region "$WORK/g.gui" gsheet 2)" = "28 0 14 36 14 36" ] || fail "glyph 1: $(nth_region "$WORK/g.gui" gsheet 2)"
[ "$(nth_region "$WORK/g.gui" gsheet 10)" = "28 36 28 36 28 36" ] || fail "glyph 9: $(nth_region "$WORK/g.gui" gsheet 10)"
style_words() { # file -> the font label's style words after its 16-byte text (component 1's tail)
  local at; at=$(od -An -tu4 -j144 -N4 "$1" | tr -d ' ')
  od -An -td4 -j$((at + 112 + 16)) -N24 "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'
}
[ "$(style_words "$WORK/g.gui")" = "100 -2 1 4 -8355712 -12574704" ] || fail "font label style: $(style_words "$WORK/g.gui")"
printf '0x8000000F01 %s plain gui/g.gui\n' "$WORK/g.gui" > "$WORK/g_manifest.txt"
"$PACK" build "$WORK/g_manifest.txt" "$WORK/gdata" > /dev/null || fail "build a glyph sheet"
complete_folder "$PACK" "$WORK/gdata"
"$PACK" check "$WORK/gdata" > "$WORK/g_out.txt" || fail "check a glyph sheet: $(cat "$WORK/g_out.txt")"
grep -qx 'gui/g.gui gui-resource ok' "$WORK/g_out.txt" || fail "glyph sheet check line: $(cat "$WORK/g_out.txt")"

# name | text | message
cases=(
  "no resource line|component 1 1 -1 0 0|line 1"
  "a component type out of range|resource 1003 0\ncomponent 7 1 -1 0 0|line 2"
  "a missing column|resource 1003 0\ncomponent 1 1 -1 0|line 2"
  "an action without a component|resource 1003 0\naction in 0 0|line 2"
  "a name too long|resource 1003 0\ncomponent 1 1 -1 0 0\naction abcdefghijklmnopq 0 0|line 3"
  "a track without an action|resource 1003 0\ncomponent 1 1 -1 0 0\ntrack 0 0 0=1|line 3"
  "a key type out of range|resource 1003 0\ncomponent 1 1 -1 0 0\naction in 0 0\ntrack 15 0 0=1|line 4"
  "a key without its value|resource 1003 0\ncomponent 1 1 -1 0 0\naction in 0 0\ntrack 0 0 5|line 4"
  "a colour that is no number|resource 1003 0\nimage 1 t 1 1 zz|line 2"
  "an image region cut short|resource 1003 0\nimage 1 t 1 1 ffffffff 0 0 1|line 2"
  "an image region below 0|resource 1003 0\nimage 1 t 1 1 ffffffff 0 -1 1 1|line 2"
  "a draw mode out of range|resource 1003 0\ncomponent 1 1 -1 0 0\ncomponent 0 2 1 0 0\nprimitive 7 11|line 4"
  "an unknown item|resource 1003 0\nlight 1|line 2"
  "a glyph sheet of no cell width|resource 1003 0\nglyphsheet 0 t 0 36 8|line 2"
  "a glyph width that is no number|resource 1003 0\nglyphsheet 0 t 28 36 8 wide|line 2"
  "a font label of sheet 7|resource 1003 0\ncomponent 6 1 -1 0 0\nfontlabel 100 0 7 4|line 3"
  "a font label with one colour|resource 1003 0\ncomponent 6 1 -1 0 0\nfontlabel 100 0 1 4 ff808080|line 3"
  "an arc sweep past a turn|resource 1003 0\narc 1 t 8 8 ffffffff ffffffff 1.5|line 2"
  "an arc with one colour|resource 1003 0\narc 1 t 8 8 ffffffff 0.5|line 2"
  "an effect without a name|resource 1003 0\neffect 1|line 2"
  "an effect name past 15 characters|resource 1003 0\neffect 1 abcdefghijklmnop|line 2"
  "an empty text|# nothing|no resource line"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name text message <<< "$entry"
  printf '%b\n' "$text" > "$WORK/bad.txt"
  rm -f "$WORK/bad.gui"
  set +e
  "$PACK" gui "$WORK/bad.txt" "$WORK/bad.gui" 2> "$WORK/err.txt"; status=$?
  set -e
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qF "$WORK/bad.txt: $message" "$WORK/err.txt" || fail "$name: message $(cat "$WORK/err.txt")"
  [ ! -e "$WORK/bad.gui" ] || fail "$name: an output file was written"
done
# The HUD parts in a GUI package: the check names a cinematic prompt or a notice banner whose
# parts are missing, and passes them whole.
hud_case() { # entry text expected-line
  printf '%b\n' "$2" > "$WORK/hud.txt"
  "$PACK" gui "$WORK/hud.txt" "$WORK/hud.gui" 2> /dev/null || fail "hud gui: $1"
  printf '%s - file %s\n' "$1" "$WORK/hud.gui" > "$WORK/hud.xkq.txt"
  "$PACK" xkq "$WORK/hud.xkq.txt" "$WORK/hud.dat" > /dev/null || fail "hud xkq: $1"
  rm -rf "$WORK/hud"
  printf '0x8000000200 %s plain gui/system.dat\n' "$WORK/hud.dat" > "$WORK/hud_manifest.txt"
  "$PACK" build "$WORK/hud_manifest.txt" "$WORK/hud" > /dev/null || fail "hud build: $1"
  complete_folder "$PACK" "$WORK/hud"
  "$PACK" check "$WORK/hud" > "$WORK/hud_out.txt" 2>&1 || true
  grep -qF "$3" "$WORK/hud_out.txt" || fail "hud check $1: $(grep system.dat "$WORK/hud_out.txt")"
}
PROMPT='resource 1003 0\ncomponent 1 193 -1 0 0\ncomponent 1 194 193 0 0\ncomponent 1 195 193 0 0'
RESULTS='\ncomponent 1 116 -1 0 0\ncomponent 1 117 -1 0 0\ncomponent 1 199 -1 0 0\ncomponent 1 201 -1 0 0'
# The performance banner 272: four glyph labels in an older block, five and the sign in one
# stamped after 2011072711.
PERF='\ncomponent 1 272 -1 0 0'
for k in 1 2 3 4; do PERF="$PERF\ncomponent 6 272$k 272 0 0\nfontlabel 300 0 1 5"; done
SIGNED='\ncomponent 6 2725 272 0 0\nfontlabel 300 0 1 5\ncomponent 6 2726 272 0 0\nfontlabel 300 0 1 5'
hud_case gr_cinematic "$PROMPT$RESULTS$PERF" "gui/system.dat gui-package ok"
hud_case gr_cinematic "$PROMPT$RESULTS" "resource gr_cinematic: no cinematic parts 272"
hud_case gr_cinematic "resource 1003 0 2011080100${PROMPT#resource 1003 0}$RESULTS$PERF$SIGNED" "gui/system.dat gui-package ok"
hud_case gr_cinematic "resource 1003 0 2011080100${PROMPT#resource 1003 0}$RESULTS$PERF" \
  "resource gr_cinematic: the performance banner 272 has 4 glyph labels of 6"
hud_case gr_cinematic "$PROMPT$PERF" "resource gr_cinematic: no cinematic parts 116"
# The sub-location caption: a plate, then the holders of name B and name A, each a label first.
SUBLOC='resource 1003 0\ncomponent 1 10 -1 0 0\ncomponent 1 11 10 0 0\ncomponent 1 12 10 0 0'
SUBLOC="$SUBLOC\ncomponent 5 13 12 0 0\nlabel 360 28 16 ffffffff -\ncomponent 1 14 10 0 0"
hud_case gr_sublocation "$SUBLOC\ncomponent 5 15 14 0 0\nlabel 360 28 16 ffffffff -" "gui/system.dat gui-package ok"
hud_case gr_sublocation "$SUBLOC" "resource gr_sublocation: the caption's first name has no label first in its child 3"
hud_case gr_cinematic "resource 1003 0\ncomponent 1 193 -1 0 0\ncomponent 1 195 193 0 0$RESULTS$PERF" \
  "resource gr_cinematic: parts 193 have no part 194"
BANNER='resource 1003 0\ncomponent 1 810 -1 0 0\ncomponent 1 850 810 0 0\ncomponent 1 1024 810 0 0'
COUNT='\ncomponent 1 2117 -1 0 0\ncomponent 1 2118 2117 0 0\ncomponent 1 2119 2117 0 0'
# The same resource also holds the help window's bar.
HELP_BAR='\ncomponent 1 60 -1 0 0\ncomponent 1 61 60 0 0\ncomponent 1 66 60 0 0\ncomponent 1 795 66 0 0\ncomponent 1 67 60 0 0\ncomponent 1 71 60 0 0'
# The main menu's information label beside it.
INFO='\ncomponent 5 3151 3144 0 0\nlabel 224 24 16 ffffffff day'
HELP="$HELP_BAR\ncomponent 1 3144 -1 0 0$INFO"
LINES='\ncomponent 1 2120 2117 0 0\ncomponent 1 2121 2117 0 0'
# The received notices' item tree and announcement tree with their labels.
NOTICES='\ncomponent 1 1500 -1 0 0\ncomponent 1 15003 1500 20 8\ncomponent 1 1365 -1 0 0\ncomponent 1 13652 1365 20 8'
# The currency plate and the inn's hour frame; the status frames' arrows and style gauge.
PLATE='\ncomponent 1 2892 -1 0 0\ncomponent 1 2894 2892 0 0\ncomponent 1 2749 -1 0 0\ncomponent 1 2750 2749 0 0\ncomponent 1 2751 2749 0 0\ncomponent 1 2753 2749 0 0'
ARROWS='\ncomponent 1 1394 -1 0 0\ncomponent 1 1399 -1 0 0\ncomponent 1 2710 -1 0 0\ncomponent 1 2704 -1 0 0'
# The code dial and the direction board build from the same resource.
DIAL='\ncomponent 1 2770 -1 0 0'
for id in 2778 2798 2800 2801 2802 2803 2804 2805 2806 2807 2808 2809 2810 2811 2844 2846 2849 2851 2854 2856 2859; do
  DIAL="$DIAL\ncomponent 1 $id 2770 0 0"
done
BOARD='\ncomponent 1 2746 -1 0 0'
for id in 2754 2755 2758 2760 2766 2767 2768 2769 2974 2975 2976; do BOARD="$BOARD\ncomponent 1 $id 2746 0 0"; done
# The battle's status icon 988 (a holder with two cells) and the dispel effect 1004, shown
# only from a block stamped after 2009041600.
ICON='\ncomponent 1 988 -1 0 0\ncomponent 1 989 988 0 0\ncomponent 1 9881 989 0 0\ncomponent 1 9882 989 0 0'
DISPEL='\ncomponent 1 1004 -1 0 0'
STAMPED="$(printf '%s' "$BANNER" | sed 's/^resource 1003 0/resource 1003 0 2009041601/')"
hud_case gr_btlparts01 "$STAMPED$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$ICON$DISPEL$DIAL\ncomponent 1 2861 2770 0 0$BOARD" \
  "gui/system.dat gui-package ok"
hud_case gr_btlparts01 "$BANNER$COUNT$HELP$NOTICES$PLATE$ARROWS" "resource gr_btlparts01: the count notice 2117 has 2 lines of 4"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$NOTICES$PLATE$ARROWS" "resource gr_btlparts01: no help bar parts 60"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP\ncomponent 1 1500 -1 0 0\ncomponent 1 1365 -1 0 0\ncomponent 1 13652 1365 0 0$PLATE$ARROWS" \
  "resource gr_btlparts01: parts 1500 have no part 15003"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES\ncomponent 1 2892 -1 0 0\ncomponent 1 2749 -1 0 0$ARROWS" \
  "resource gr_btlparts01: parts 2892 have no part 2894"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE\ncomponent 1 1394 -1 0 0\ncomponent 1 1399 -1 0 0\ncomponent 1 2710 -1 0 0" \
  "resource gr_btlparts01: no status frame parts 2704"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD" "gui/system.dat gui-package ok"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP_BAR$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD" \
  "resource gr_btlparts01: no main menu information parts 3144"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP_BAR\ncomponent 1 3144 -1 0 0$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD" \
  "resource gr_btlparts01: the main menu information parts 3144 have no label 3151"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL$BOARD" \
  "resource gr_btlparts01: the parts 2770 lack their part 2861"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0" \
  "resource gr_btlparts01: no parts 2746"
# The talk log's panel, when there is one, holds its parts and fourteen face rectangles.
TALK='\ncomponent 1 717 -1 0 0'
for id in 2193 1336 1338 718 719; do TALK="$TALK\ncomponent 1 $id 717 0 0"; done
FACES='\ncomponent 1 1342 717 0 0'
for k in 0 1 2 3 4 5 6 7 8 9 10 11 12 13; do FACES="$FACES\ncomponent 0 $((13420 + k)) 1342 0 0\nprimitive $((913420 + k)) 1"; done
FACES="$FACES\nimage 913420 face001 64 64 ffffffff"
for k in 1 2 3 4 5 6 7 8 9 10 11 12 13; do FACES="$FACES\nimage $((913420 + k)) face001 64 64 ffffffff"; done
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD$TALK$FACES" \
  "gui/system.dat gui-package ok"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD$TALK" \
  "resource gr_btlparts01: the talk log panel lacks its part 1342"
# The briefing box's markers, when there are any, each have a child to show.
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD$TALK$FACES\ncomponent 1 1006 -1 0 0\ncomponent 1 10060 1006 0 0\ncomponent 1 1007 -1 0 0" \
  "resource gr_btlparts01: the briefing marker 1007 has no child"
# The shutter label's frames, when there are any, each hold a nine-grid.
SHUTTER='\ncomponent 1 1277 -1 0 0\ncomponent 0 12771 1277 0 0\nprimitive 12779 1\nninegrid 12779 tex_frame 120 40 e0182838'
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD$SHUTTER\ncomponent 1 1294 -1 0 0\ncomponent 0 12941 1294 0 0\nprimitive 12949 1\nninegrid 12949 tex_frame 124 46 80f0e0b0" \
  "gui/system.dat gui-package ok"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD$SHUTTER\ncomponent 1 1294 -1 0 0" \
  "resource gr_btlparts01: the shutter label's frame 1294 holds no nine-grid"
# The mission target's plate, when there is one, holds its glyph caption and its two frames:
# a caption of another label kind, or a missing frame, is refused.
TARGET='\ncomponent 1 1354 -1 0 0\ncomponent 0 1355 1354 0 0\nprimitive 13559 1\nninegrid 13559 tex_frame 186 34 d0142238'
TARGET_LINE='\ncomponent 0 1356 1354 0 34\nprimitive 13569 1\nninegrid 13569 tex_frame 186 4 e0f0c060'
GLYPH_CAPTION='\ncomponent 6 1357 1354 34 6\nfontlabel 117 0 1 0 ff807870 ff807060'
TEXT_CAPTION='\ncomponent 5 1357 1354 34 6\nlabel 117 22 16 fff0e0a0 target'
HUD_BASE="$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$DIAL\ncomponent 1 2861 2770 0 0$BOARD"
hud_case gr_btlparts01 "$HUD_BASE$TARGET$TARGET_LINE$GLYPH_CAPTION" "gui/system.dat gui-package ok"
hud_case gr_btlparts01 "$HUD_BASE$TARGET$TARGET_LINE$TEXT_CAPTION" \
  "resource gr_btlparts01: the mission target plate 1354 has no glyph label 1357"
hud_case gr_btlparts01 "$HUD_BASE$TARGET$GLYPH_CAPTION" \
  "resource gr_btlparts01: the mission target plate 1354 has no nine-grid 1356"
# The member-change notice's frame and both change kinds' parts.
MEMBER='resource 1003 0\ncomponent 1 1215 -1 0 0\ncomponent 1 1219 1215 0 0\ncomponent 1 1220 1215 0 0\ncomponent 1 1221 1215 0 0'
KINDS='\ncomponent 1 1177 -1 0 0\ncomponent 1 1188 1177 0 0\ncomponent 1 1190 1177 0 0\ncomponent 1 1191 1177 0 0'
KINDS="$KINDS\ncomponent 1 1192 -1 0 0\ncomponent 1 1200 1192 0 0\ncomponent 1 1203 1192 0 0\ncomponent 1 1204 1192 0 0"
SECONDS_PARTS='\ncomponent 1 1213 -1 0 0\ncomponent 1 1214 -1 0 0'
hud_case gr_memchg "$MEMBER$KINDS$SECONDS_PARTS" "gui/system.dat gui-package ok"
hud_case gr_memchg "$MEMBER$KINDS\ncomponent 1 1213 -1 0 0" "resource gr_memchg: no parts 1214"
hud_case gr_memchg "resource 1003 0\ncomponent 1 1215 -1 0 0$KINDS$SECONDS_PARTS" "resource gr_memchg: the parts 1215 lack their part 1219"
hud_case gr_btlparts01 "$BANNER$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$ICON$DISPEL" \
  "resource gr_btlparts01: the status icon part 988 is in a block stamped 0, too old for it to be shown"
hud_case gr_btlparts01 "$STAMPED$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS$ICON" "resource gr_btlparts01: no dispel parts 1004"
hud_case gr_btlparts01 "$STAMPED$COUNT$LINES$HELP$NOTICES$PLATE$ARROWS\ncomponent 1 988 -1 0 0\ncomponent 1 989 988 0 0$DISPEL" \
  "resource gr_btlparts01: the status icon's holder lacks its frame and icon cells"
# The encounter dial: its rim holds three arcs first, its needle a shaft and a tip.
RIM='resource 1003 0\ncomponent 1 1499 -1 0 0'
for k in 1 2 3; do RIM="$RIM\ncomponent 0 149$k 1499 0 0\nprimitive 949$k\narc 949$k none 180 180 ffe04040 ffff8080 0.25"; done
NEEDLE='\ncomponent 1 1500 -1 0 0\ncomponent 1 15001 1500 0 0\ncomponent 1 15002 1500 0 11'
PIECES=''
for id in 1501 1507 1511 1514 1596 1623; do PIECES="$PIECES\ncomponent 1 $id -1 0 0"; done
hud_case gr_brast_clock "$RIM$NEEDLE$PIECES" "gui/system.dat gui-package ok"
hud_case gr_brast_clock "resource 1003 0\ncomponent 1 1499 -1 0 0\ncomponent 0 14991 1499 0 0\nprimitive 9491\nimage 9491 none 8 8 ffffffff$NEEDLE$PIECES" \
  "resource gr_brast_clock: the dial rim 1499 has 0 arcs of 3 first"
hud_case gr_brast_clock "$RIM\ncomponent 1 1500 -1 0 0\ncomponent 1 15001 1500 0 0$PIECES" \
  "resource gr_brast_clock: no dial needle parts 1500 with a shaft and a tip"
hud_case gr_brast_clock "$RIM$NEEDLE" "resource gr_brast_clock: no dial parts 1501"
# The live-event selector: its title's glyph label, the panel's four places of three labels, and
# the message's actions and the pieces around the panel.
LTITLE='resource 1003 0\ncomponent 1 357 -1 0 0\ncomponent 1 3571 357 0 0\ncomponent 6 3572 3571 0 0\nfontlabel 300 0 1 5'
LPANEL='\ncomponent 1 404 -1 0 0'
for k in 0 1 2 3; do
  LPANEL="$LPANEL\ncomponent 1 404$k 404 0 0\ncomponent 1 5040$k 404$k 0 0"
  for l in 0 1 2; do LPANEL="$LPANEL\ncomponent 5 6040$k$l 5040$k 0 0\nlabel 490 28 16 ffffffff -"; done
done
LPIECES='\ncomponent 1 348 -1 0 0\ncomponent 1 164 -1 0 0\ncomponent 1 387 -1 0 0\ncomponent 1 396 -1 0 0\ncomponent 6 3960 396 0 0\nfontlabel 300 0 1 5'
hud_case gr_live_trg "$LTITLE$LPANEL$LPIECES" "gui/system.dat gui-package ok"
hud_case gr_live_trg "resource 1003 0\ncomponent 1 357 -1 0 0\ncomponent 1 3571 357 0 0$LPANEL$LPIECES" \
  "resource gr_live_trg: the selector title 357 has no glyph label in its last child"
hud_case gr_live_trg "$LTITLE\ncomponent 1 404 -1 0 0\ncomponent 1 4040 404 0 0\ncomponent 1 40400 4040 0 0$LPIECES" \
  "resource gr_live_trg: the answers' place 0 holds 0 labels of 3"
hud_case gr_live_trg "$LTITLE$LPANEL\ncomponent 1 348 -1 0 0\ncomponent 1 164 -1 0 0" "resource gr_live_trg: no selector parts 387"
# The field's action sign: sixteen images first (the icons patch entries 10 and 14), the button
# group of three, the plates' middles each with a label first, their end pieces and the markers.
SIGN='resource 1003 0'
for k in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do SIGN="$SIGN\nimage 90$((10 + k)) none 4 4 ffffffff"; done
GROUP='\ncomponent 1 39 -1 0 0'
for k in 1 2 3; do GROUP="$GROUP\ncomponent 0 39$k 39 0 0\nprimitive 9010"; done
MIDDLES=''
for id in 66 83 157; do MIDDLES="$MIDDLES\ncomponent 1 $id -1 0 0\ncomponent 5 ${id}0 $id 0 0\nlabel 300 24 16 ffffffff - 5"; done
ENDS=''
for id in 17 26 126 132 145 151 0 138 50; do ENDS="$ENDS\ncomponent 1 $id -1 0 0"; done
hud_case gr_tre_open "$SIGN$GROUP$MIDDLES$ENDS" "gui/system.dat gui-package ok"
hud_case gr_tre_open "resource 1003 0\nimage 9010 none 4 4 ffffffff$GROUP$MIDDLES$ENDS" \
  "resource gr_tre_open: image entry 10 is not an image"
hud_case gr_tre_open "$SIGN\ncomponent 1 39 -1 0 0\ncomponent 0 391 39 0 0\nprimitive 9010$MIDDLES$ENDS" \
  "resource gr_tre_open: no button group 39 with its two icons and a third"
hud_case gr_tre_open "$SIGN$GROUP\ncomponent 1 66 -1 0 0\ncomponent 1 660 66 0 0$ENDS" \
  "resource gr_tre_open: the plate middle 66 has no label first"
hud_case gr_tre_open "$SIGN$GROUP$MIDDLES\ncomponent 1 17 -1 0 0" "resource gr_tre_open: no action sign parts 26"
# The cursor's reason icons and the refusal notice's pieces.
LOCKS='resource 1003 0'
for id in 23 31 34 16 0 7 18 28; do LOCKS="$LOCKS\ncomponent 1 $id -1 0 0"; done
hud_case gr_act_lock "$LOCKS" "gui/system.dat gui-package ok"
hud_case gr_act_lock "resource 1003 0\ncomponent 1 23 -1 0 0" "resource gr_act_lock: no action-lock parts 31"
# The navigation map: its main parts with the compass's "N" label, and every icon type's parts.
NAVI='resource 1003 0'
for id in 0 1 22 46 138 267 270; do NAVI="$NAVI\ncomponent 1 $id -1 0 0"; done
NORTH='\ncomponent 1 24 -1 0 0\ncomponent 5 149 24 116 8\nlabel 32 28 16 ffffffff N'
# The field clock 177: its hands, ring, marks and effect point, and its two labels.
CLOCK='\ncomponent 1 177 -1 0 0'
for id in 181 198 199 232 233 262; do CLOCK="$CLOCK\ncomponent 1 $id 177 0 0"; done
CLOCK_LABELS='\ncomponent 5 179 177 0 70\nlabel 140 24 16 ffffffff --\ncomponent 5 184 177 0 46\nlabel 80 24 16 ffffffff 00:00'
hud_case gr_navimap "$NAVI$NORTH$CLOCK$CLOCK_LABELS" "gui/system.dat gui-package ok"
hud_case gr_navimap "$NAVI\ncomponent 1 24 -1 0 0$CLOCK$CLOCK_LABELS" "resource gr_navimap: the compass ring 24 has no label 149"
hud_case gr_navimap "resource 1003 0$NORTH$CLOCK$CLOCK_LABELS" "resource gr_navimap: no navigation map parts 0"
hud_case gr_navimap "$NAVI$NORTH" "resource gr_navimap: no field clock parts 177"
hud_case gr_navimap "$NAVI$NORTH\ncomponent 1 177 -1 0 0\ncomponent 1 181 177 0 0$CLOCK_LABELS" \
  "resource gr_navimap: the field clock 177 has no part 198"
hud_case gr_navimap "$NAVI$NORTH$CLOCK\ncomponent 1 179 177 0 70" "resource gr_navimap: the field clock 177 has no label 179"
ICONS='resource 1003 0'
for id in 1 9 23 32 43 50 64 66 73 92 101 104 110 113 116 119 122 125 128 131 134 137 140 143 146 150 153 157 169 173; do
  ICONS="$ICONS\ncomponent 1 $id -1 0 0"
done
hud_case gr_naviicon "$ICONS" "gui/system.dat gui-package ok"
hud_case gr_naviicon "resource 1003 0\ncomponent 1 1 -1 0 0" "resource gr_naviicon: no navigation map parts 92"
# The main menu's resource: its bars, and the rows the menu lists, the sort menu and the item
# list build from; a framed row without its label or a cell without its name is named.
BARS='resource 1003 0\ncomponent 1 1429 -1 0 0\ncomponent 1 1435 -1 0 0'
# The new-item mark 2403 holds its label 2404.
MARK='\ncomponent 1 2403 -1 0 0\ncomponent 5 2404 2403 0 0\nlabel 20 18 0 ffffffff !'
ROWS="\ncomponent 1 948 -1 0 0\ncomponent 1 956 -1 0 0$MARK"
FRAMED='\ncomponent 1 1308 -1 0 0\ncomponent 5 1324 1308 0 0\nlabel 198 18 0 ffffffff row'
CELL='\ncomponent 1 1188 -1 0 0\ncomponent 5 1843 1188 0 0\nlabel 24 18 0 ffffffff i\ncomponent 5 1844 1188 0 0\nlabel 24 18 0 ffffffff n\ncomponent 5 2160 1188 0 0\nlabel 24 18 0 ffffffff c'
NAME='\ncomponent 5 1204 1188 0 0\nlabel 264 18 0 ffffffff name'
# The item menu's organise notice 2540 with its label 2541, carried with the cell's name.
ORGANISE='\ncomponent 1 2540 -1 0 0\ncomponent 5 2541 2540 0 0\nlabel 300 18 0 ffffffff o'
NAME="$NAME$ORGANISE"
# The status frames' row 1918 with its five labels, the garb ability row 1924 with its five,
# the level bars, the title parts and the style values 1930.
STATUS='\ncomponent 1 1918 -1 0 0'
for id in 1919 1920 1921 1922 1923; do STATUS="$STATUS\ncomponent 5 $id 1918 0 0\nlabel 100 18 0 ffffffff s"; done
GARB_ROW='\ncomponent 1 1924 -1 0 0'
for id in 1925 1926 1927 1928 1929; do GARB_ROW="$GARB_ROW\ncomponent 5 $id 1924 0 0\nlabel 100 18 0 ffffffff g"; done
STATUS="$STATUS$GARB_ROW\ncomponent 1 2181 -1 0 0\ncomponent 1 2519 -1 0 0"
# The shared widgets: the header and caption bars ending in their labels, the frame 907, the
# window 1057 with both titles and the button 2050 whose art holds the highlight 2058.
BAR740='\ncomponent 1 740 -1 0 0\ncomponent 5 7401 740 0 0\nlabel 100 18 0 ffffffff h'
BAR755='\ncomponent 1 755 -1 0 0\ncomponent 5 1263 755 0 0\nlabel 100 18 0 ffffffff c'
FRAME907='\ncomponent 1 907 -1 0 0'
WINDOW1057='\ncomponent 1 1057 -1 0 0\ncomponent 6 1058 1057 0 0\nfontlabel 100 0 1 0\ncomponent 6 1828 1057 0 0\nfontlabel 100 0 1 0'
BUTTON2050='\ncomponent 2 2050 -1 0 0\ncomponent 1 20500 2050 0 0\ncomponent 1 2058 20500 0 0'
# The battle item list's cells of styles 3-5, each root with its icon, name and row number.
ITEMCELLS=''
for cell in "2431 2452 2451 2435" "2457 2467 2466 2469" "2470 2481 2480 2478"; do
  read -r root icon name number <<< "$cell"
  ITEMCELLS="$ITEMCELLS\ncomponent 1 $root -1 0 0"
  for id in $icon $name $number; do ITEMCELLS="$ITEMCELLS\ncomponent 5 $id $root 0 0\nlabel 40 18 0 ffffffff x"; done
done
WIDGETS="$BAR740$BAR755$FRAME907$WINDOW1057$BUTTON2050$ITEMCELLS"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$BAR740$BAR755$FRAME907$WINDOW1057$BUTTON2050" \
  "resource gr_mainmenu: no battle item cell 2431"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$BAR740$BAR755$FRAME907$WINDOW1057$BUTTON2050${ITEMCELLS%\\ncomponent 5 2478*}" \
  "resource gr_mainmenu: the battle item cell 2470 has no label 2478"
STATUS="$STATUS\ncomponent 1 1930 -1 0 0"
for id in 1939 1942 1945; do STATUS="$STATUS\ncomponent 5 $id 1930 0 0\nlabel 40 18 0 ffffffff v"; done
# The monster list's row 878 with its label 898 and the caption plate 927.
MONSTERS='\ncomponent 1 878 -1 0 0\ncomponent 5 898 878 0 0\nlabel 216 18 0 ffffffff row\ncomponent 1 927 -1 0 0'
BOARDROW='\ncomponent 1 1804 -1 0 0\ncomponent 5 1813 1804 0 0\nlabel 330 18 0 ffffffff n\ncomponent 5 1814 1804 0 0\nlabel 80 18 0 ffffffff r'
BOARD="$BOARDROW\ncomponent 5 1903 1804 0 0\nlabel 60 18 0 ffffffff m"
# The category tab strip 1829: its tabs 1831-1837, the button labels 1830 and 1838 and the
# glyph-font captions 1846 and 1847.
TABS='\ncomponent 1 1829 -1 0 0\ncomponent 5 1830 1829 0 0\nlabel 28 18 0 ffffffff L\ncomponent 5 1838 1829 0 0\nlabel 28 18 0 ffffffff R'
TABS="$TABS\ncomponent 6 1846 1829 0 0\nfontlabel 60 0 1 0"
for id in 1831 1832 1833 1834 1836 1837; do TABS="$TABS\ncomponent 1 $id 1829 0 0"; done
# The tips frame 1264, when there is one, holds its row 1270 with the title label 1281.
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS\ncomponent 1 1264 -1 0 0" \
  "resource gr_mainmenu: the tips frame 1264 has no row 1270"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS\ncomponent 1 1264 -1 0 0\ncomponent 1 1270 1264 0 0" \
  "resource gr_mainmenu: the tips frame has no title label 1281"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS" \
  "resource gr_mainmenu: the tab strip has no tab 1835"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS\ncomponent 1 1835 1829 0 0" \
  "resource gr_mainmenu: the tab strip has no caption 1847"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD" "resource gr_mainmenu: no tab strip 1829"
TABS="$TABS\ncomponent 1 1835 1829 0 0\ncomponent 6 1847 1829 0 0\nfontlabel 60 0 1 0"
# The archive's boss row 1855 (name 1862, medal 1865, digit 2095), the difficulty plate 2236
# with its title 2237 and the ability cell 1520 with its labels 1839, 1527 and 1842.
BOSSROW='\ncomponent 1 1855 -1 0 0\ncomponent 5 1862 1855 0 0\nlabel 300 18 0 ffffffff b\ncomponent 1 1865 1855 0 0'
BOSSROW="$BOSSROW\ncomponent 6 2095 1855 0 0\nfontlabel 22 0 1 5"
PLATE='\ncomponent 1 2236 -1 0 0\ncomponent 6 2237 2236 0 0\nfontlabel 200 0 1 5'
ABILITY='\ncomponent 1 1520 -1 0 0'
for id in 1839 1527; do ABILITY="$ABILITY\ncomponent 5 $id 1520 0 0\nlabel 40 18 0 ffffffff a"; done
ARCHIVE="$BOSSROW$PLATE$ABILITY\ncomponent 5 1842 1520 0 0\nlabel 40 18 0 ffffffff a"
# The quest log's row 2145 (its last child a label), region tabs 1910 and window page 1875.
QUESTROW='\ncomponent 1 2145 -1 0 0\ncomponent 1 21450 2145 0 0\ncomponent 5 21451 2145 0 0\nlabel 60 18 0 ffffffff i'
QUESTTABS='\ncomponent 1 1910 -1 0 0'
for id in 1911 1912 1913 1914 1915 1916; do QUESTTABS="$QUESTTABS\ncomponent 5 $id 1910 0 0\nlabel 40 18 0 ffffffff t"; done
QUESTPAGE='\ncomponent 1 1875 -1 0 0'
for id in 1883 2066 2067 2068 2069 2070 2071 2072 2075 2076 2077 2079 2454 2456; do
  QUESTPAGE="$QUESTPAGE\ncomponent 5 $id 1875 0 0\nlabel 40 18 0 ffffffff q"
done
for id in 2081 2084 2429 2430 2453; do QUESTPAGE="$QUESTPAGE\ncomponent 1 $id 1875 0 0"; done
QUESTLOG="$QUESTROW$QUESTTABS$QUESTPAGE\ncomponent 1 2455 1875 0 0\ncomponent 1 2517 -1 0 0"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$ARCHIVE$QUESTLOG" "gui/system.dat gui-package ok"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$ARCHIVE$QUESTROW$QUESTTABS$QUESTPAGE" \
  "resource gr_mainmenu: the quest window page has no part 2455"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$ARCHIVE${QUESTROW%\\ncomponent 5 21451*}$QUESTTABS$QUESTPAGE" \
  "resource gr_mainmenu: the quest log row 2145 ends in no label"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$ARCHIVE" "resource gr_mainmenu: no quest log row 2145"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS" "resource gr_mainmenu: no boss row 1855"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS${BOSSROW%\\ncomponent 6 2095*}$PLATE$ABILITY" \
  "resource gr_mainmenu: the boss row has no digit 2095"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$BOSSROW$ABILITY" \
  "resource gr_mainmenu: no difficulty plate 2236 with its title 2237"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$BOSSROW$PLATE$ABILITY" \
  "resource gr_mainmenu: the ability cell has no label 1842"
hud_case gr_mainmenu "$BARS${ROWS/\\ncomponent 5 2404 2403 0 0\\nlabel 20 18 0 ffffffff !/}$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS$ARCHIVE" \
  "resource gr_mainmenu: parts 2403 have no label 2404"
# A tab's caption is its plate's picture: a label in a tab is never given a text.
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARD$TABS\ncomponent 5 18351 1835 6 3\nlabel 44 18 16 ffffffff I" \
  "resource gr_mainmenu: the tab 1835 holds a label, which nothing fills (its caption is a picture)"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARDROW" \
  "resource gr_mainmenu: the quest board row has no label 1903"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS" "resource gr_mainmenu: no parts 878"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS\ncomponent 1 878 -1 0 0\ncomponent 1 927 -1 0 0" \
  "resource gr_mainmenu: the parts 878 lack their label 898"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS$WIDGETS\ncomponent 1 878 -1 0 0\ncomponent 5 898 878 0 0\nlabel 216 18 0 ffffffff row" \
  "resource gr_mainmenu: no parts 927"
# The now-loading picture 155 with its label pairs and sway part; the pause banner's first
# tree ending in a glyph label.
LOADING='resource 1003 0\ncomponent 1 155 -1 0 0'
for id in 156 157 158 159 160 161 162 163 164 165 166 201 202 203 204 205 206 207 208 209 210 211 230; do
  LOADING="$LOADING\ncomponent 5 $id 155 0 0\nlabel 100 18 0 ffffffff l"; done
hud_case gr_now_loading "$LOADING\ncomponent 5 231 155 0 0\nlabel 100 18 0 ffffffff l\ncomponent 1 226 155 0 0" \
  "gui/system.dat gui-package ok"
hud_case gr_now_loading "$LOADING\ncomponent 1 231 155 0 0\ncomponent 1 226 155 0 0" \
  "resource gr_now_loading: the parts 155 have no label 231"
hud_case gr_now_loading "$LOADING\ncomponent 5 231 155 0 0\nlabel 100 18 0 ffffffff l" \
  "resource gr_now_loading: the parts 155 lack their part 226"
hud_case gr_now_loading "resource 1003 0\ncomponent 1 154 -1 0 0" "resource gr_now_loading: no parts 155"
PAD='resource 1003 0'
for id in 0 1 2 3 4 5 6 7 8; do PAD="$PAD\ncomponent 1 $id -1 0 0"; done
hud_case gr_controller "$PAD\ncomponent 1 9 -1 0 0" "gui/system.dat gui-package ok"
hud_case gr_controller "$PAD" "resource gr_controller: 9 trees of the 10 the controller picture shows"
hud_case gr_pause "resource 1003 0\ncomponent 1 1 -1 0 0\ncomponent 6 11 1 0 0\nfontlabel 380 -2 1 5" \
  "gui/system.dat gui-package ok"
# The character information numbers' glyph sheet: every digit and the minus sign.
WIDTHS=""
for i in $(seq 1 56); do WIDTHS="$WIDTHS 28"; done
hud_case gr302 "resource 1003 0\nglyphsheet 0 gsheet 28 36 8$WIDTHS" "gui/system.dat gui-package ok"
hud_case gr302 "resource 1003 0\ncomponent 1 5 -1 0 0" "resource gr302: its glyphs picture 0 of the 11"
hud_case gr_pause "resource 1003 0\ncomponent 1 1 -1 0 0\ncomponent 5 11 1 0 0\nlabel 100 18 0 ffffffff p" \
  "resource gr_pause: the first tree's last part is no glyph label"
hud_case gr_mainmenu "$BARS$ROWS$CELL$NAME$STATUS$WIDGETS$MONSTERS$BOARDROW" "resource gr_mainmenu: no item screen parts 1308"
hud_case gr_mainmenu "$BARS$ROWS\ncomponent 1 1308 -1 0 0\ncomponent 1 1324 1308 0 0$CELL$NAME$STATUS$WIDGETS$MONSTERS" \
  "resource gr_mainmenu: parts 1308 have no label 1324"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$STATUS$WIDGETS$MONSTERS" "resource gr_mainmenu: parts 1188 have no label 1204"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME$STATUS${WIDGETS/1263 755/7551 755}$MONSTERS" \
  "resource gr_mainmenu: parts 755 have no label 1263"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL${NAME/2541 2540/25410 2540}$STATUS$WIDGETS$MONSTERS" \
  "resource gr_mainmenu: parts 2540 have no label 2541"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME\ncomponent 1 1918 -1 0 0$WIDGETS$MONSTERS" \
  "resource gr_mainmenu: status frame parts 1918 have no label 1919"
hud_case gr_mainmenu "$BARS$ROWS$FRAMED$CELL$NAME${STATUS/component 5 1926 1924/component 5 19260 1924}$WIDGETS$MONSTERS" \
  "resource gr_mainmenu: status frame parts 1924 have no label 1926"
hud_case gr_mainmenu "$BARS\ncomponent 1 740 -1 0 0$BAR755$FRAME907$WINDOW1057$BUTTON2050" \
  "resource gr_mainmenu: parts 740 do not end in their text label"
hud_case gr_mainmenu "$BARS$BAR740$BAR755$FRAME907\ncomponent 1 1057 -1 0 0\ncomponent 6 1058 1057 0 0\nfontlabel 100 0 1 0$BUTTON2050" \
  "resource gr_mainmenu: the common window has no title 1828"
hud_case gr_mainmenu "$BARS$BAR740$BAR755$FRAME907$WINDOW1057\ncomponent 2 2050 -1 0 0\ncomponent 1 2058 2050 0 0" \
  "resource gr_mainmenu: the button's art holds no highlight 2058"
hud_case gr_mainmenu "$BARS$BAR740$BAR755$WINDOW1057$BUTTON2050" "resource gr_mainmenu: no common frame 907"
# The battle bars' tick mark and the cursor's first root.
hud_case gr_cursor001 'resource 1003 0\ncomponent 1 400 -1 0 0' "gui/system.dat gui-package ok"
hud_case gr_cursor001 'resource 1003 0' "resource gr_cursor001: no cursor parts in the first root"
# A parts set's pieces: count 2 and blend 1 head its tail (after the 112-byte head of its
# record), then each piece's image id, flags and anchor; pieces need a parts set.
printf 'resource 1003 0\ncomponent 4 1 -1 0 0\npieces 1\npiece 7 0 0 0\npiece 7 2 40.5 0\nimage 7 none 8 4 ffffffff\n' > "$WORK/p.txt"
"$PACK" gui "$WORK/p.txt" "$WORK/p.gui" 2> /dev/null || fail "gui with a parts set"
set_words() { # file -> the tail's first words of the first component (1003 header: offset at 144)
  local at; at=$(od -An -tu4 -j144 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((at + 112)) -N40 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
[ "$(set_words "$WORK/p.gui")" = "2 1 0 0 7 0 0 0 7 2" ] || fail "parts set tail: $(set_words "$WORK/p.gui")"
printf 'resource 1003 0\ncomponent 1 1 -1 0 0\npiece 7 0 0 0\n' > "$WORK/bad.txt"
if "$PACK" gui "$WORK/bad.txt" "$WORK/bad.gui" 2> "$WORK/err.txt"; then fail "a piece of a frame was taken"; fi
grep -q "pieces belong to a component of type 4" "$WORK/err.txt" || fail "piece refusal: $(cat "$WORK/err.txt")"
[ ! -e "$WORK/bad.gui" ] || fail "a refused text left a file"
# The choice menu's rows: an old-format "gr_panel" gives them from root 1, which must hold the
# label that shows an entry.
hud_case gr_panel 'resource 1003 0\ncomponent 1 200 -1 0 0\ncomponent 2 210 -1 0 0\ncomponent 5 212 210 16 8\nlabel 208 24 16 ffffffff row' \
  "gui/system.dat gui-package ok"
hud_case gr_panel 'resource 1003 0\ncomponent 1 200 -1 0 0\ncomponent 2 210 -1 0 0\ncomponent 1 211 210 0 0' \
  "resource gr_panel: the choice menu row (root 1) has no label for its entry"
hud_case gr_panel 'resource 1003 0\ncomponent 1 200 -1 0 0' "resource gr_panel: no choice menu row (root 1)"
# The system window's borders draw through their nine-grids; a nine-grid's region is its
# display size unless given.
WINDOW='resource 1003 0\ncomponent 1 65 -1 12 12\ncomponent 1 63 -1 0 0\ncomponent 0 64 63 0 0\nprimitive 9064 1'
KIND2='\ncomponent 1 433 -1 12 12\ncomponent 1 434 -1 0 0\ncomponent 0 435 434 0 0\nprimitive 9435 1\nninegrid 9435 tex_b2 480 120 ffffffff'
hud_case gr103 "$WINDOW\nninegrid 9064 tex_b1 480 120 ff808080 0 0 32 32$KIND2" "gui/system.dat gui-package ok"
[ "$(region "$WORK/hud.gui" tex_b1)" = "0 0 32 32" ] || fail "nine-grid region: $(region "$WORK/hud.gui" tex_b1)"
[ "$(region "$WORK/hud.gui" tex_b2)" = "0 0 480 120" ] || fail "nine-grid default region: $(region "$WORK/hud.gui" tex_b2)"
hud_case gr103 "$WINDOW\nimage 9064 tex_b1 480 120 ff808080$KIND2" "the system window border 63 has no nine-grid"
# The shop picture sets, by their set number in the pack's name: the parts the pages read.
shop_case() { # set text expected-line
  printf '%b\n' "$2" > "$WORK/shop.txt"
  "$PACK" gui "$WORK/shop.txt" "$WORK/shop.gui" 2> /dev/null || fail "shop gui: $1"
  printf 'gr_shop - file %s\n' "$WORK/shop.gui" > "$WORK/shop.xkq.txt"
  "$PACK" xkq "$WORK/shop.xkq.txt" "$WORK/shop.dat" > /dev/null || fail "shop xkq: $1"
  rm -rf "$WORK/shop"
  printf '0x80%08x %s plain gui/shop_%s.dat\n' $((0x20 + 2 * 10#$1)) "$WORK/shop.dat" "$1" > "$WORK/shop_manifest.txt"
  "$PACK" build "$WORK/shop_manifest.txt" "$WORK/shop" > /dev/null || fail "shop build: $1"
  complete_folder "$PACK" "$WORK/shop"
  "$PACK" check "$WORK/shop" > "$WORK/shop_out.txt" 2>&1 || true
  grep -qF "$3" "$WORK/shop_out.txt" || fail "shop check $1: $(grep shop_ "$WORK/shop_out.txt")"
}
BOARDS='resource 1003 0\ncomponent 1 283 -1 0 0\ncomponent 1 280 -1 0 0\ncomponent 1 285 -1 0 0\ncomponent 1 1256 -1 0 0'
shop_case 21 "$BOARDS\ncomponent 1 1655 -1 0 0" "gui/shop_21.dat gui-package ok"
shop_case 21 "$BOARDS" "resource gr_shop: no part 1655"
CELLS='resource 1003 0\ncomponent 5 1679 -1 0 0\nlabel 200 20 16 ffffffff t\ncomponent 1 1694 -1 0 0\ncomponent 1 1683 -1 0 0'
shop_case 30 "$CELLS\ncomponent 5 1685 1683 0 0\nlabel 200 20 16 ffffffff t" "gui/shop_30.dat gui-package ok"
shop_case 30 "$CELLS\ncomponent 1 1685 1683 0 0" "resource gr_shop: no label 1685"
BOARD='resource 1003 0\ncomponent 1 331 -1 0 0'
for id in 364 366 405 384 369 385 431 403 438 365 368; do BOARD="$BOARD\ncomponent 5 $id 331 0 0\nlabel 200 20 16 ffffffff t"; done
PLAIN=''
for id in 321 322 434 437 440 347 442; do PLAIN="$PLAIN\ncomponent 1 $id -1 0 0"; done
shop_case 22 "$BOARD\ncomponent 5 430 331 0 0\nlabel 200 20 16 ffffffff t$PLAIN" "gui/shop_22.dat gui-package ok"
shop_case 22 "$BOARD\ncomponent 1 430 331 0 0$PLAIN" "resource gr_shop: no label 430"
shop_case 20 "resource 1003 0" "resource gr_shop: its backdrop builds nothing"
shop_case 20 "resource 1003 0\ncomponent 1 200 -1 0 0" "gui/shop_20.dat gui-package ok"

# The system texts the game lays out in glyph-font labels hold only what the glyphs show
# (capitals, digits and marks): a lower-case letter would show nothing.
text_case() { # text expected-line
  printf '# system texts\n%b\n' "$1" > "$WORK/system_text.txt"
  "$PACK" texttable "$WORK/system_text.txt" "$WORK/system.txb" > /dev/null || fail "texttable: $1"
  rm -rf "$WORK/texts"
  printf '0xE001000000 %s zlib text/system.txb\n' "$WORK/system.txb" > "$WORK/text_manifest.txt"
  "$PACK" build "$WORK/text_manifest.txt" "$WORK/texts" > /dev/null || fail "text build: $1"
  complete_folder "$PACK" "$WORK/texts"
  "$PACK" check "$WORK/texts" > "$WORK/text_out.txt" 2>&1 || true
  grep -qF "$2" "$WORK/text_out.txt" || fail "text check $1: $(grep system.txb "$WORK/text_out.txt")"
}
text_case '$f_bltn_fix10 QUEST\n$f_mtxt_18 FIELD ABILITIES\n$sys_yes Yes' "text/system.txb text-table ok"
text_case '$f_bltn_fix10 Quest' \
  'text/system.txb text-table FAILED: $f_bltn_fix10 is shown in glyphs, which lack 4 of its characters ("Quest"'
# An accented capital is a lead byte and its letter, which the glyphs build.
text_case '$f_mtxt_17 CAT\0205\0250GORIE' "text/system.txb text-table ok"
text_case '$f_mtxt_17 Category' '$f_mtxt_17 is shown in glyphs, which lack 7 of its characters'
text_case '$f_sns_mtxt_01 $f_bltn_fix10' '$f_sns_mtxt_01 is shown in glyphs but reads as a text id'
# The talk log's title is a glyph label too: "Talk" would show its "T" alone.
text_case '$talk_log TALK' "text/system.txb text-table ok"
text_case '$talk_log Talk' '$talk_log is shown in glyphs, which lack 3 of its characters'
# A face picture, read by the GUI loader by the face's name, is a PNG of 256 x 64.
face_case() { # size expected-line
  convert -size "$1" xc:'#c0a080' "PNG24:$WORK/face009.png" || fail "convert $1"
  rm -rf "$WORK/faces"
  printf '7:face009:0 %s plain gui/resident/face/face009.png\n' "$WORK/face009.png" > "$WORK/face_manifest.txt"
  "$PACK" build "$WORK/face_manifest.txt" "$WORK/faces" > /dev/null || fail "face build: $1"
  complete_folder "$PACK" "$WORK/faces"
  "$PACK" check "$WORK/faces" > "$WORK/face_out.txt" 2>&1 || true
  grep -qF "$2" "$WORK/face_out.txt" || fail "face check $1: $(grep face009 "$WORK/face_out.txt")"
}
face_case 256x64 "gui/resident/face/face009.png face-picture ok"
face_case 64x64 "face-picture FAILED: a face picture is 256 x 64, not 64 x 64"
echo ok
