#!/usr/bin/env bash
# usage: vireo_pack_npc_rows_test.sh VIREO_PACK DEMO
# "vireo-pack check" over the stall keeper's schedule and AI sheets with what they name: the
# demo's sheets, records, home positions and texts and a script class of his. The demo's rows
# pass, and so do rows naming his class's methods; each row naming an AI, talk, text, speaker,
# script, point, interest, succession or next AI the data lacks fails with its sheet, row and
# what is missing.
set -euo pipefail
PACK="$1"
DEMO="$2"
WORK="$(mktemp -d)"
. "$(dirname "$0")/game_folder.sh"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# His class holds his talk, a check script and an AI script.
mkdir -p "$WORK/java" "$WORK/classes"
cat > "$WORK/java/en_npc_1002.java" <<'EOF'
public class en_npc_1002 {
    public static void $tk_tarrow_1() {}
    public static void chk_stall() {}
    public static void ai_watch() {}
}
EOF
javac -d "$WORK/classes" "$WORK/java/en_npc_1002.java" || fail "javac"
"$PACK" classpack "$WORK/npc.pack" "$WORK/classes/en_npc_1002.class" > /dev/null || fail "class pack"
# The texts lack the second line of Wend's talk; one odd line is spoken by nobody the data knows.
{ grep -av '^\$tk_wend_2 ' "$DEMO/text/system.txt"; echo '$tk_odd Hm.'; } > "$WORK/system.txt"
"$PACK" texttable "$WORK/system.txt" "$WORK/system.txb" > /dev/null || fail "text table"
{ cat "$DEMO/sheets/r_talk.txt"; echo 'keyed $tk_odd s9Speaker=c999 s9Listener=c001 s13Line=$tk_odd u1NoDof=1'; } \
  > "$WORK/r_talk.txt"

check() {  # name: packs the two rows' sheets with the rest, checks, leaves out.txt
  "$PACK" xkq "$WORK/$1.xkq" "$DEMO/sheets/r_npc_def.txt" "$DEMO/sheets/r_charaspec.txt" "$WORK/r_talk.txt" \
    "$DEMO/sheets/r_succession.txt" "$DEMO/sheets/r_npcinte_def.txt" "$DEMO/field/hp0100.txt" \
    "$WORK/npcsch002.txt" "$WORK/npcai002.txt" > /dev/null || fail "$1: package"
  {
    echo "1:$1:0:Sheets $WORK/$1.xkq plain db/$1.xkq"
    echo "0xE001000000 $WORK/system.txb plain text/system.txb"
    echo "0x4001000002 $WORK/npc.pack plain script/ScriptGroup01.pack"
  } > "$WORK/manifest.txt"
  rm -rf "$WORK/data"
  "$PACK" build "$WORK/manifest.txt" "$WORK/data" > /dev/null || fail "$1: data folder"
  complete_folder "$PACK" "$WORK/data"
  set +e
  "$PACK" check "$WORK/data" > "$WORK/out.txt" 2>&1; status=$?
  set -e
}

# The sheet's head with one row in place of the demo's (or the demo's own rows without one).
sheet() {  # sheet row
  if [ -z "$2" ]; then cp "$DEMO/field/$1.txt" "$WORK/$1.txt"; return; fi
  { grep -E '^(sheet|version|field) ' "$DEMO/field/$1.txt"; echo "$2"; } > "$WORK/$1.txt"
}

sheet npcsch002 ""
sheet npcai002 ""
check demo
[ $status -eq 0 ] || fail "demo rows: $(grep FAILED "$WORK/out.txt")"
for line in 'db/demo.xkq:npcsch002 npc-rows ok' 'db/demo.xkq:npcai002 npc-rows ok'; do
  grep -qxF "$line" "$WORK/out.txt" || fail "no check line $line: $(grep npc-rows "$WORK/out.txt")"
done
sheet npcsch002 "keyed tarrow sTalkScript=\$tk_tarrow_1 sBaseAi=ai_stall sCheckScript=chk_stall"
sheet npcai002 "keyed ai_stall sStartPositionName1=hp_stall sGoalName=hp_stall sScriptId=ai_watch sSuccessionId=suc_default sBindInterestId=look_demo sNextAiId=ai_stall u8AiType=2 sTargetName=tarrow"
check scripts
[ $status -eq 0 ] || fail "rows naming his scripts: $(grep FAILED "$WORK/out.txt")"

schedule="keyed tarrow sTalkScript=\$tk_tarrow_1 sBaseAi=ai_stall"
ai="keyed ai_stall sStartPositionName1=hp_stall sGoalName=hp_stall u8AiType=0"
# name | schedule row | AI row | sheet | the report
cases=(
  "no base AI|keyed tarrow sTalkScript=\$tk_tarrow_1 sBaseAi=ai_none|$ai|npcsch002|row tarrow: names the AI \"ai_none\", which npcai002 has no row for"
  "no window AI|$schedule sTimeAi3=ai_gone|$ai|npcsch002|row tarrow: names the AI \"ai_gone\", which npcai002 has no row for"
  "no talk|keyed tarrow sTalkScript=\$tk_nobody sBaseAi=ai_stall|$ai|npcsch002|row tarrow: names the talk \"\$tk_nobody\", which r_talk has no line for"
  "no text|keyed tarrow sTalkScript=\$tk_wend_1 sBaseAi=ai_stall|$ai|npcsch002|row tarrow: the line \"\$tk_wend_2\" of the talk \"\$tk_wend_1\" shows the text \"\$tk_wend_2\", which no text table holds"
  "no speaker|keyed tarrow sTalkScript=\$tk_odd sBaseAi=ai_stall|$ai|npcsch002|row tarrow: the talk \"\$tk_odd\" is spoken by \"c999\", which r_charaspec has no record for"
  "no check script|$schedule sCheckScript=chk_none|$ai|npcsch002|row tarrow: names the script \"chk_none\", which the class en_npc_1002 does not hold"
  "no start point|$schedule|keyed ai_stall sStartPositionName1=hp_nowhere sGoalName=hp_stall|npcai002|row ai_stall: names the point \"hp_nowhere\", which no home-position sheet holds"
  "no goal|$schedule|keyed ai_stall sGoalName=hp_gone u8AiType=1|npcai002|row ai_stall: names the point \"hp_gone\", which no home-position sheet holds"
  "no keep place|$schedule|keyed ai_stall sKeepPosName=hp_kept|npcai002|row ai_stall: names the point \"hp_kept\", which no home-position sheet holds"
  "no target point|$schedule|keyed ai_stall sTargetName=hp_seat u8AiType=4|npcai002|row ai_stall: names the point \"hp_seat\", which no home-position sheet holds"
  "no interest|$schedule|keyed ai_stall sBindInterestId2=look_none|npcai002|row ai_stall: names the interest \"look_none\", which r_npcinte_def has no row for"
  "no AI script|$schedule|keyed ai_stall sScriptId=scr_none|npcai002|row ai_stall: names the script \"scr_none\", which the class en_npc_1002 does not hold"
  "no succession|$schedule|keyed ai_stall sSuccessionId=suc_none|npcai002|row ai_stall: names the succession \"suc_none\", which r_succession has no row for"
  "no next AI|$schedule|keyed ai_stall sNextAiId=ai_after u3ExitType=2|npcai002|row ai_stall: names the next AI \"ai_after\", which npcai002 has no row for"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name scheduleRow aiRow failing report <<< "$c"
  sheet npcsch002 "$scheduleRow"
  sheet npcai002 "$aiRow"
  check "case"
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -qxF "db/case.xkq:$failing npc-rows FAILED: $report" "$WORK/out.txt" ||
    fail "$name: $(grep -F npc-rows "$WORK/out.txt")"
  [ "$(grep -c 'FAILED' "$WORK/out.txt")" -eq 1 ] || fail "$name: other lines fail: $(grep FAILED "$WORK/out.txt")"
done
echo "ok"
