/*
 * Turns configuration keys into the debug option words and numbered settings. The start values go
 * in first, then the keys that need their own handling, then each row of kOptions in table order,
 * so a later step overrides an earlier one on the same bit. A row's bits are written whether the
 * option is on or off, which means a second read also clears what the configuration no longer asks
 * for.
 */
#include <app/common/debug/DebugOptionReader.h>

#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <iterator>

namespace vireo::debug {
namespace {

// In the table below each row gives the key, the value used when the key is missing, and the word
// and mask to write; a second word and mask follow the same value, with word -1 for none.
// "bt_ai_stop", for instance, drives word 0 bit 27 and word 1 bit 2 together.
constexpr std::uint32_t bit(int n) { return 1u << n; }

// Reading order matters where two options share a bit (word 1 bit 23).
const DebugOptionEntry kOptions[] = {
    {"bt_log", 0, 0, bit(20), -1, 0},
    {"bt_muteki_pc", 0, 0, bit(24), -1, 0},
    {"bt_muteki_member", 0, 0, bit(25), -1, 0},
    {"bt_muteki_enemy", 0, 0, bit(26), -1, 0},
    {"bt_non_agg_start", 0, 0, bit(29), -1, 0},
    {"bt_auto_button_ability", 0, 1, bit(27), -1, 0},
    {"bt_death_touch", 0, 0, bit(30), -1, 0},
    {"bt_enemy_death_touch", 0, 1, bit(22), -1, 0},
    {"bt_user_qvt_max", 0, 1, bit(23), -1, 0},
    {"bt_no_ability_role_limit", 0, 2, bit(11), 1, bit(23)},
    {"bt_cinematic_input_auto", 0, 2, bit(30), -1, 0},
    {"bt_ai_stop", 0, 0, bit(27), 1, bit(2)},
    {"real_collision", 1, 1, bit(9), -1, 0},
    {"field_jump", 1, 1, bit(10), -1, 0},
    {"effect_design_foot", 1, 2, bit(0), -1, 0},
    {"for_pv_capture", 0, 2, bit(13), -1, 0},
    {"motion_test_for_effect", 0, 2, bit(14), -1, 0},
    {"battle_chara_release", 0, 2, bit(17), -1, 0},
    {"battle_augur_open", 0, 2, bit(20), -1, 0},
    {"battle_winvoice_alwaysspeak", 0, 2, bit(22), -1, 0},
    {"bt_target_select_default", 1, 3, bit(1), -1, 0},
    {"bt_free_run", 0, 1, bit(0), -1, 0},
    {"style_qvt", 1, 2, bit(29), -1, 0},
    {"effect_log_mask", 1, 2, bit(26), -1, 0},
    {"battle_hit_arrow", 1, 3, bit(5), -1, 0},
    {"bt_cinematic_new_gui", 1, 3, bit(8), -1, 0},
    {"java_vleaf_effect_hide", 0, 3, bit(9), -1, 0},
    {"pc_qvt_infinity", 0, 0, bit(31), -1, 0},
    {"gui_debug_draw", 0, 3, bit(17), -1, 0},
    {"gui_test_information", 0, 4, bit(16), -1, 0},
    {"battle_disp_break_info", 0, 3, bit(18), -1, 0},
    {"enable_script_log", 1, 3, bit(19), -1, 0},
    {"reload_all_motion", 0, 3, bit(20), -1, 0},
    {"enable_chervil", 0, 3, bit(21), -1, 0},
    {"enable_dpad_move", 0, 3, bit(22), -1, 0},
    {"disable_auto_sheathe", 0, 3, bit(23), -1, 0},
    {"enable_auto_run", 0, 3, bit(24), -1, 0},
    {"infinite_dash", 0, 3, bit(25), -1, 0},
    {"battle_groggy_eff_slot", 0, 3, bit(27), -1, 0},
    {"battle_break_val_disable", 0, 3, bit(28), -1, 0},
    {"battle_status_effects", 0, 3, bit(29), -1, 0},  // and word 3 bit 31 cleared, below
    {"battle_disp_voice_info", 0, 4, bit(0), -1, 0},
    {"debug_equip_param", 0, 4, bit(1), -1, 0},
    {"battle_disp_breakable_info", 0, 4, bit(3), -1, 0},
    {"battle_disp_breakable_skin_collision", 0, 4, bit(12), -1, 0},
    {"battle_break_bar_adjust", 0, 4, bit(14), -1, 0},
    {"battle_force_parts_damage", 0, 4, bit(15), -1, 0},
};

void setStartValues() {
    // 0x00200400 is bits 21 and 10. Bit 21 here and in word 2 are the reports and viewer pages
    // switches, so both start on. Words 3 and 4 get no start value: only the bits that the table
    // loop names are written there.
    setDebugOptionWord(0, 0x00200400u);
    setDebugOptionWord(1, 0x00100030u);
    setDebugOptionWord(2, 0x00200070u);
    // The loop must come before the single settings below, or it would wipe them.
    for (int i = 0; i < kDebugSettingCount; ++i) setDebugSettingValue(i, 0);
    setDebugSettingValue(2, 1);
    setDebugSettingValue(3, 1);
    setDebugSettingValue(11, -1);
    setDebugSettingValue(12, 5);
    setDebugSettingValue(14, 100);
    setDebugSettingValue(15, 100);
    setDebugSettingValue(16, 60);
    setDebugSettingValue(17, 15);
}

// The first value as a decimal number; fallback for a missing key or an empty value.
std::int32_t readNumber(const io::ExeConfig& config, const char* key, std::int32_t fallback) {
    std::uintptr_t value = 0;
    // The list call stores the address of the value's text, not a number, hence the cast below; a
    // zero address counts as a missing key.
    if (config.getIntList(key, &value, 1) != 1 || value == 0) return fallback;
    const char* text = reinterpret_cast<const char*>(value);
    return text[0] == '\0' ? fallback : parseDecimal(text);
}

}  // namespace

// count must not be null. The table is static, so the returned pointer stays valid for the whole
// run.
const DebugOptionEntry* debugOptionTable(std::int32_t* count) {
    *count = static_cast<std::int32_t>(std::size(kOptions));
    return kOptions;
}

void readDebugOptions(const io::ExeConfig& config) {
    setStartValues();
    // Both cases only log; reading goes on below and the lookups supply the fallbacks.
    if (!config.tree())
        debugPrintf("[DebugOptions] no configuration attached: every debug option takes its default\n");
    else if (!config.hasSection())
        debugPrintf("[DebugOptions] no \"tarka.exe\" or \"pelvon.exe\" section: every debug option takes its default\n");

    setDebugSettingValue(19, readNumber(config, "field_slide_type", 1));
    setDebugSettingValue(20, config.getBool("quick_pick_up", 0));
    // Clears the two bits that word 0 starts with. No row of the table names either of them, so
    // the loop below does not bring them back.
    if (config.getBool("no_deubg_draw", 0) == 1) setDebugOptionBits(0, bit(10) | bit(21), false);
    for (const DebugOptionEntry& option : kOptions) {
        const bool on = config.getBool(option.name, option.fallback) != 0;
        // Rows sharing a bit end with the later row's value: with "bt_user_qvt_max" on and
        // "bt_no_ability_role_limit" off, word 1 bit 23 is set by the first and cleared again by
        // the second.
        setDebugOptionBits(option.word, option.mask, on);
        if (option.word2 >= 0) setDebugOptionBits(option.word2, option.mask2, on);
        // Matches the "battle_status_effects" row and clears bit 31 whether that option is on or
        // off.
        if (option.word == 3 && option.mask == bit(29)) setDebugOptionBits(3, bit(31), false);
    }
}

void readDebugOptions() { readDebugOptions(io::getExeConfig()); }

}  // namespace vireo::debug
