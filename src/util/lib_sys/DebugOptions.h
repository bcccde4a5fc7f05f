// The debug option words: development switches that code all over the program tests, and the
// debug settings (integers). Both are zero until the application's start-up gives them their
// start values and the per-executable options (vireo::debug::readDebugOptions); debug pages
// change bits later. Tests set single bits to switch a facility on.
#pragma once
#include <cstdint>

namespace vireo {

// Words 0-4 are the configuration's options; word 5 is the run harness's own (below).
constexpr int kDebugOptionWordCount = 6;
extern std::uint32_t DebugOptionFlags[kDebugOptionWordCount];
// The debug option values: numbers the debug tools and scripts set for development checks.
constexpr int kDebugOptionValueCount = 17;
extern std::int32_t DebugOptionValues[kDebugOptionValueCount];

// Word 1: the debug print reaches its sinks only while the log switch is set; reports are
// also queued for "warning.txt" while the warning-file switch is set.
constexpr int kDebugLogWord = 1;
constexpr std::uint32_t kDebugLogSwitch = 1u << 30;
constexpr std::uint32_t kWarningFileSwitch = 1u << 16;
// Word 1: footstep effects step by themselves from their own test fields.
constexpr std::uint32_t kDebugFootStepTestSwitch = 1u << 13;

// Word 0: debug drawing (the DebugDraw functions draw only while it is set).
constexpr int kDebugDrawWord = 0;
constexpr std::uint32_t kDebugDrawSwitch = 0x400;
// Word 0 bit 21: the on-screen reports (the listed messages drawn in the debug pass).
constexpr int kDebugReportsWord = 0;
constexpr std::uint32_t kDebugReportsSwitch = 1u << 21;

// Word 2: GP is never spent while the keep-GP switch is set.
constexpr int kDebugKeepGpWord = 2;
constexpr std::uint32_t kDebugKeepGpSwitch = 1u << 3;
// Word 2: every navigation-map cell reads revealed while the reveal switch is set. (Bit 8:
// bits 4 to 6 of this word are set from start-up on.)
constexpr int kDebugRevealMapsWord = 2;
constexpr std::uint32_t kDebugRevealMapsSwitch = 1u << 8;

// Word 0, the battle's switches: invincibility by side ("bt_muteki_pc", "bt_muteki_member",
// "bt_muteki_enemy"), "bt_ai_stop" and "pc_qvt_infinity" (the controlled character pays nothing).
constexpr int kDebugBattleWord = 0;
constexpr std::uint32_t kDebugMutekiPcSwitch = 1u << 24;
constexpr std::uint32_t kDebugMutekiMemberSwitch = 1u << 25;
constexpr std::uint32_t kDebugMutekiEnemySwitch = 1u << 26;
constexpr std::uint32_t kDebugAiStopSwitch = 1u << 27;
constexpr std::uint32_t kDebugPcQvtInfinitySwitch = 1u << 31;
// Word 0: the GUI's snapshot screen leaves the stencil states of the GUI layers alone.
constexpr int kDebugGuiKeepStencilWord = 0;
constexpr std::uint32_t kDebugGuiKeepStencilSwitch = 1u << 23;
// Word 0: the battle windows print each status icon's effect and time left.
constexpr int kDebugStatusIconWord = 0;
constexpr std::uint32_t kDebugStatusIconSwitch = 1u << 29;
// One-hit kills: "bt_death_touch" (word 0) for player-side attackers, "bt_enemy_death_touch"
// (word 1) for enemy attackers.
constexpr std::uint32_t kDebugDeathTouchSwitch = 1u << 30;
constexpr int kDebugEnemyDeathTouchWord = 1;
constexpr std::uint32_t kDebugEnemyDeathTouchSwitch = 1u << 22;
// Word 4: the battle's Qvt switches. "style_qvt" is on by default, so its bit says it is off;
// "bt_user_qvt_max" (the controlled character's gauge kept full) and "for_pv_capture" (no
// ability name window) are on while set.
constexpr int kDebugBattleQvtWord = 4;
constexpr std::uint32_t kDebugStyleQvtOffSwitch = 1u << 0;
constexpr std::uint32_t kDebugUserQvtMaxSwitch = 1u << 2;
constexpr std::uint32_t kDebugForPvCaptureSwitch = 1u << 3;
// Word 4: "real_collision" (damage sources get physics shapes) is on by default, so its bit
// says it is off; "battle_disp_breakable_info" (the additional-parts table) is on while set.
constexpr std::uint32_t kDebugRealCollisionOffSwitch = 1u << 4;
constexpr std::uint32_t kDebugBreakableInfoSwitch = 1u << 5;
// Word 4, the break's switches: "battle_disp_break_info" (the break view), every hit breaks at
// once, and no hit gathers break value.
constexpr std::uint32_t kDebugBreakInfoSwitch = 1u << 6;
constexpr std::uint32_t kDebugBreakAtOnceSwitch = 1u << 7;
constexpr std::uint32_t kDebugBreakOffSwitch = 1u << 8;
// Word 4: the debug pad switch (the steered character runs while the pad's button 0x400 is held).
constexpr std::uint32_t kDebugPadSwitch = 1u << 9;
// Word 4: "battle_disp_voice_info" (every voice timer draws its lines each frame) while set.
constexpr std::uint32_t kDebugVoiceInfoSwitch = 1u << 10;
// Word 4: "bt_no_ability_role_limit" (a party member's maximum Qvt is 6000) while set.
constexpr std::uint32_t kDebugNoAbilityRoleLimitSwitch = 1u << 11;

// Word 2: the menus' model-camera debug switch (the model viewer's camera dump, debug zoom and
// target move, and its overlay line) while set; off by default.
constexpr int kDebugModelCameraWord = 2;
constexpr std::uint32_t kDebugModelCameraSwitch = 1u << 12;
// Word 2: the battle day is the debug battle day value while this is set.
constexpr int kDebugBattleDayWord = 2;
constexpr std::uint32_t kDebugBattleDaySwitch = 1u << 1;
extern std::int32_t DebugBattleDayValue;
inline std::int32_t debugBattleDayValue() { return __atomic_load_n(&DebugBattleDayValue, __ATOMIC_RELAXED); }
inline void setDebugBattleDayValue(std::int32_t day) { __atomic_store_n(&DebugBattleDayValue, day, __ATOMIC_RELAXED); }

// Word 3: the battle score rank is fixed at the debug score rank value while this is set.
constexpr int kDebugFixedScoreRankWord = 3;
constexpr std::uint32_t kDebugFixedScoreRankSwitch = 1u << 15;
extern std::int32_t DebugScoreRankValue;

// Word 5, the run harness's switches: main sets them from the environment, and no
// configuration option writes this word (in word 3 they were the configuration's movement and
// battle options). The demo's scripts read them by bit number (160 + the bit).
constexpr int kDebugHarnessWord = 5;
// The debug print's verbose level (VIREO_DEBUG_LOG=2): the developer reports keep the role
// they name, the scripts' window calls print their call stacks and objects' lines their
// addresses. At the plain level (VIREO_DEBUG_LOG=1) none of these is printed.
constexpr int kDebugVerboseLogWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugVerboseLogSwitch = 1u << 17;
// The demo's scripted GUI tour runs in its field (bit 178 to the script); without it the demo
// shows only what the player opens. The field's tour starts (board, party, story, scores) set it.
constexpr int kDebugTourWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugTourSwitch = 1u << 18;
// The debug hub takes its direct jump into the demo's zone instead of the road through the
// logo and the title (bit 180 to the script).
constexpr int kDebugHubJumpWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugHubJumpSwitch = 1u << 20;
// A developer's run with the debug tool windows (bit 181 to the script): the debug UI toolkit
// starts as with "enable_chervil", and it updates, takes the mouse and draws with the other
// debug components off.
constexpr int kDebugToolWindowsWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugToolWindowsSwitch = 1u << 21;
// The demo's title opens the chapter viewer (bit 182 to the script), the credit roll (183), the
// downloaded-content list (184) or the main menu's install page (185) before its menu.
constexpr int kDebugTitleViewerWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugTitleViewerSwitch = 1u << 22;
constexpr std::uint32_t kDebugTitleCreditsSwitch = 1u << 23;
constexpr std::uint32_t kDebugTitleContentSwitch = 1u << 24;
constexpr std::uint32_t kDebugTitleInstallSwitch = 1u << 25;
// A developer's run with the prototype debug menus (bit 186 to the script): the program makes
// their manager, and the menus update, take the pads and draw.
constexpr int kDebugPrototypeMenusWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugPrototypeMenusSwitch = 1u << 26;
// In the demo's field the photo camera opens over the main menu's top page in place of the GUI
// tour (bit 187 to the script).
constexpr int kDebugFieldPhotoWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugFieldPhotoSwitch = 1u << 27;
// The title shows the demo's received post in the post window (and the heroine's profile)
// before its menu (bit 188 to the script, which waits for it).
constexpr std::uint32_t kDebugTitleSnsPostSwitch = 1u << 28;
// The demo's GUI tour starts at the main menu's score page in the field (bit 179 to the
// script).
constexpr int kDebugFieldScoresWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugFieldScoresSwitch = 1u << 19;
// The demo's GUI tour starts at the quest board in the field (bit 189 to the script).
constexpr int kDebugFieldBoardWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugFieldBoardSwitch = 1u << 29;
// The demo's GUI tour starts at the party change in the field (bit 190 to the script).
constexpr int kDebugFieldPartyWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugFieldPartySwitch = 1u << 30;
// The demo's GUI tour starts at its story texts in the field, the cutscene subtitle first (bit
// 191 to the script).
constexpr int kDebugFieldStoryWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugFieldStorySwitch = 1u << 31;

// A development run ("--development", bit 176 to the script): the build's debug components
// are on (no release mode): the viewers, the debug-page switcher, the shell and the links.
constexpr int kDebugDevelopmentWord = kDebugHarnessWord;
constexpr std::uint32_t kDebugDevelopmentSwitch = 1u << 16;

// Reads one word; safe against a concurrent change by the debug tools.
inline std::uint32_t debugOptionWord(int word) {
    return __atomic_load_n(&DebugOptionFlags[word], __ATOMIC_RELAXED);
}
inline bool isDevelopmentRun() {
    return (debugOptionWord(kDebugDevelopmentWord) & kDebugDevelopmentSwitch) != 0;
}
inline bool debugLogVerbose() {
    return (debugOptionWord(kDebugVerboseLogWord) & kDebugVerboseLogSwitch) != 0;
}
inline void setDebugOptionBits(int word, std::uint32_t bits, bool on) {
    if (on) {
        __atomic_fetch_or(&DebugOptionFlags[word], bits, __ATOMIC_RELAXED);
    } else {
        __atomic_fetch_and(&DebugOptionFlags[word], ~bits, __ATOMIC_RELAXED);
    }
}
inline std::int32_t debugScoreRankValue() {
    return __atomic_load_n(&DebugScoreRankValue, __ATOMIC_RELAXED);
}
inline void setDebugScoreRankValue(std::int32_t rank) {
    __atomic_store_n(&DebugScoreRankValue, rank, __ATOMIC_RELAXED);
}

// The debug page the debug tools have open ("" while none is; only tests open one while the
// tools are off). Names are cut to 31 characters.
void setDebugOpenPage(const char* name);
bool isDebugPageOpen(const char* name);

// Clears bit n of the words (bit n % 32 of word n / 32); a bit past the last word is
// ignored rather than written outside the words.
inline void clearDebugFlag(std::uint32_t n) {
    if (n >= 32u * kDebugOptionWordCount) return;
    setDebugOptionBits(static_cast<int>(n / 32), 1u << (n % 32), false);
}

// Word 3: "enable_chervil", the debug UI toolkit starts with the application.
constexpr int kDebugChervilWord = 3;
constexpr std::uint32_t kDebugChervilSwitch = 1u << 21;

// The 28 debug settings; read and written from any thread without a lock. An index outside
// 0..27 reads 0 and writes nothing.
constexpr int kDebugSettingCount = 28;
extern std::int32_t DebugSettings[kDebugSettingCount];
inline std::int32_t debugSettingValue(int index) {
    if (index < 0 || index >= kDebugSettingCount) return 0;
    return __atomic_load_n(&DebugSettings[index], __ATOMIC_RELAXED);
}
inline void setDebugSettingValue(int index, std::int32_t value) {
    if (index < 0 || index >= kDebugSettingCount) return;
    __atomic_store_n(&DebugSettings[index], value, __ATOMIC_RELAXED);
}
inline void setDebugOptionWord(int word, std::uint32_t value) {
    __atomic_store_n(&DebugOptionFlags[word], value, __ATOMIC_RELAXED);
}

}  // namespace vireo
