// The debug options at start-up: start values, the per-executable option table over a
// configuration tree built here, and the boolean reading of option texts.
#include <app/common/debug/DebugOptionReader.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugOptions.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vireo::debugOptionWord;
using vireo::debugSettingValue;

// The shift binds tighter than the mask, so the wanted bit moves to position 0 before `& 1u`. With
// word 1 at 0x00100630, bit 9 gives 0x803 & 1, which is 1. `bit` must be 0 to 31.
bool optionBit(int word, int bit) { return (debugOptionWord(word) >> bit & 1u) != 0; }

// Saves the words and settings and puts them back, so the program's other tests see theirs.
class DebugOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < vireo::kDebugOptionWordCount; ++i) words_[i] = debugOptionWord(i);
        for (int i = 0; i < vireo::kDebugSettingCount; ++i) settings_[i] = debugSettingValue(i);
    }
    void TearDown() override {
        for (int i = 0; i < vireo::kDebugOptionWordCount; ++i) vireo::setDebugOptionWord(i, words_[i]);
        for (int i = 0; i < vireo::kDebugSettingCount; ++i) vireo::setDebugSettingValue(i, settings_[i]);
    }

    // A tree with one section of the given name holding the given key/value-list pairs.
    static std::unique_ptr<Gf::ConfigRoot> makeTree(
        const char* section, std::initializer_list<std::pair<const char*, const char*>> keys) {
        // ExeConfig is given the raw pointer from get(), so callers keep the returned tree in a
        // local for as long as the configuration is read.
        auto tree = std::make_unique<Gf::ConfigRoot>();
        auto* element = new Gf::ConfigElement(section);
        for (const auto& [key, values] : keys) element->addDetail(new Gf::ConfigDetail(key, values));
        tree->addElement(element);
        return tree;
    }

    std::uint32_t words_[vireo::kDebugOptionWordCount] = {};
    std::int32_t settings_[vireo::kDebugSettingCount] = {};
};

// In a fresh run of this program (a threadsafe death test starts it again): every option
// word and setting is 0 until a start-up or a debug tool sets one.
TEST(DebugOptionWords, AreZeroBeforeAnythingSetsThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its result twice, by exit code and by the stderr text, and both must
    // match: any non-zero word or setting gives "clear 0" and code 1. The std::exit call is needed
    // because EXPECT_EXIT fails if the statement simply runs to its end.
    EXPECT_EXIT(
        {
            bool clear = true;
            for (int i = 0; i < vireo::kDebugOptionWordCount; ++i) clear = clear && debugOptionWord(i) == 0;
            for (int i = 0; i < vireo::kDebugSettingCount; ++i) clear = clear && debugSettingValue(i) == 0;
            std::fprintf(stderr, "clear %d\n", clear);
            std::exit(clear ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "clear 1");
}

TEST_F(DebugOptionsTest, WithoutConfigurationEveryWordTakesStartValuesAndDefaults) {
    // All ones here, and 77 in the settings below, make visible what the reader leaves untouched:
    // a bit or setting it does not write keeps this filler.
    for (int i = 0; i < vireo::kDebugOptionWordCount; ++i) vireo::setDebugOptionWord(i, 0xFFFFFFFFu);
    for (int i = 0; i < vireo::kDebugSettingCount; ++i) vireo::setDebugSettingValue(i, 77);
    const vireo::io::ExeConfig none;
    vireo::debug::readDebugOptions(none);

    // Bits 10 and 21, the pair that no_deubg_draw controls. The rest of the word went from ones to
    // zeros, so word 0 is set as a whole before the options are applied.
    EXPECT_EQ(debugOptionWord(0), 0x00200400u);
    EXPECT_EQ(debugOptionWord(1), 0x00100630u);  // real_collision and field_jump on
    // Bits 0, 26 and 29 come from the three options named here; bits 4, 5, 6 and 21 have no row in
    // kRows and are start values.
    EXPECT_EQ(debugOptionWord(2), 0x24200071u);  // effect_design_foot, effect_log_mask, style_qvt
    // Words 3 and 4 keep every bit no option writes; the options' own bits take their defaults.
    EXPECT_EQ(debugOptionWord(3), 0x4409FDFFu);
    // The bits missing from all ones are 0, 1, 3, 12, 14, 15 and 16, exactly those that kRows
    // lists for word 4, each with default off.
    EXPECT_EQ(debugOptionWord(4), 0xFFFE2FF4u);

    // Twenty values are written out. Later settings, such as 20 for quick_pick_up, are filled with
    // 0 by the language, so they too must lose the 77.
    const std::int32_t expected[vireo::kDebugSettingCount] = {0, 0, 1, 1, 0,  0,   0,   0,  0,  0,
                                                             0, -1, 5, 0, 100, 100, 60, 15, 0,  1};
    for (int i = 0; i < vireo::kDebugSettingCount; ++i) EXPECT_EQ(debugSettingValue(i), expected[i]) << i;

    // A tree without either section reads the same.
    vireo::setDebugOptionWord(3, 0);
    vireo::setDebugOptionWord(4, 0);
    // Both keys are the opposite of their defaults, so if this section were read, word 0 bit 20
    // and word 1 bit 9 would differ below.
    auto other = makeTree("other.exe", {{"bt_log", "on"}, {"real_collision", "off"}});
    vireo::debug::readDebugOptions(vireo::io::ExeConfig(other.get()));
    EXPECT_EQ(debugOptionWord(0), 0x00200400u);
    EXPECT_EQ(debugOptionWord(1), 0x00100630u);
    // Word 3 started from 0 this time, so only its options with default on appear: bits 1, 5, 8
    // and 19.
    EXPECT_EQ(debugOptionWord(3), 0x00080122u);
    EXPECT_EQ(debugOptionWord(4), 0u);
}

// Every option in reading order with the bit it writes and its default, written out apart
// from the reader's own table.
struct OptionRow {
    const char* name;
    int word;
    int bit;
    // Value of the bit when the key is missing or its text means neither yes nor no.
    bool fallback;
};
// Names are compared with debugOptionTable() index by index, so an option added to the reader
// needs its row at the same position here. A row names one bit; further bits that an option writes
// are checked in OptionsWithMoreThanOneEffect.
const OptionRow kRows[] = {
    {"bt_log", 0, 20, false},
    {"bt_muteki_pc", 0, 24, false},
    {"bt_muteki_member", 0, 25, false},
    {"bt_muteki_enemy", 0, 26, false},
    {"bt_non_agg_start", 0, 29, false},
    {"bt_auto_button_ability", 1, 27, false},
    {"bt_death_touch", 0, 30, false},
    {"bt_enemy_death_touch", 1, 22, false},
    {"bt_user_qvt_max", 1, 23, false},
    {"bt_no_ability_role_limit", 2, 11, false},
    {"bt_cinematic_input_auto", 2, 30, false},
    {"bt_ai_stop", 0, 27, false},
    {"real_collision", 1, 9, true},
    {"field_jump", 1, 10, true},
    {"effect_design_foot", 2, 0, true},
    {"for_pv_capture", 2, 13, false},
    {"motion_test_for_effect", 2, 14, false},
    {"battle_chara_release", 2, 17, false},
    {"battle_augur_open", 2, 20, false},
    {"battle_winvoice_alwaysspeak", 2, 22, false},
    {"bt_target_select_default", 3, 1, true},
    {"bt_free_run", 1, 0, false},
    {"style_qvt", 2, 29, true},
    {"effect_log_mask", 2, 26, true},
    {"battle_hit_arrow", 3, 5, true},
    {"bt_cinematic_new_gui", 3, 8, true},
    {"java_vleaf_effect_hide", 3, 9, false},
    {"pc_qvt_infinity", 0, 31, false},
    {"gui_debug_draw", 3, 17, false},
    {"gui_test_information", 4, 16, false},
    {"battle_disp_break_info", 3, 18, false},
    {"enable_script_log", 3, 19, true},
    {"reload_all_motion", 3, 20, false},
    {"enable_chervil", 3, 21, false},
    {"enable_dpad_move", 3, 22, false},
    {"disable_auto_sheathe", 3, 23, false},
    {"enable_auto_run", 3, 24, false},
    {"infinite_dash", 3, 25, false},
    {"battle_groggy_eff_slot", 3, 27, false},
    {"battle_break_val_disable", 3, 28, false},
    {"battle_status_effects", 3, 29, false},
    {"battle_disp_voice_info", 4, 0, false},
    {"debug_equip_param", 4, 1, false},
    {"battle_disp_breakable_info", 4, 3, false},
    {"battle_disp_breakable_skin_collision", 4, 12, false},
    {"battle_break_bar_adjust", 4, 14, false},
    {"battle_force_parts_damage", 4, 15, false},
};

TEST_F(DebugOptionsTest, EveryOptionWritesItsBitInTableOrder) {
    std::int32_t count = 0;
    const vireo::debug::DebugOptionEntry* table = vireo::debug::debugOptionTable(&count);
    // This has to stop the test on a mismatch, because the loop below indexes kRows by the
    // reader's count.
    ASSERT_EQ(count, static_cast<std::int32_t>(std::size(kRows)));
    for (std::int32_t i = 0; i < count; ++i) EXPECT_STREQ(table[i].name, kRows[i].name) << i;

    for (const OptionRow& row : kRows) {
        for (const char* text : {"on", "off", "maybe"}) {
            // With a single key in the tree all other options take their defaults, so a bit shared
            // with a later option ends up with that option's default.
            auto tree = makeTree("tarka.exe", {{row.name, text}});
            vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
            const bool expected = std::strcmp(text, "on") == 0 ? true
                                  : std::strcmp(text, "off") == 0 ? false
                                                                  : row.fallback;
            // Word 1 bit 23 is written again by the later option (its default, clear).
            if (row.word == 1 && row.bit == 23) {
                EXPECT_FALSE(optionBit(1, 23)) << row.name << " " << text;
                // The general check would expect "on" to set this bit, which the later write
                // prevents.
                continue;
            }
            EXPECT_EQ(optionBit(row.word, row.bit), expected) << row.name << " " << text;
        }
    }
}

// The run harness's switches (the tour, the hub's jump, the title's and field's starts, the
// prototype menus) sit in a word no option writes: every option on or off leaves them as main
// set them, and none of them reads as a configuration option.
TEST_F(DebugOptionsTest, NoOptionWritesTheRunHarnessWord) {
    const std::uint32_t harness = vireo::kDebugHubJumpSwitch | vireo::kDebugTitleViewerSwitch |
                                  vireo::kDebugTitleCreditsSwitch | vireo::kDebugTitleContentSwitch |
                                  vireo::kDebugTitleInstallSwitch | vireo::kDebugPrototypeMenusSwitch |
                                  vireo::kDebugFieldPhotoSwitch | vireo::kDebugTitleSnsPostSwitch |
                                  vireo::kDebugFieldBoardSwitch | vireo::kDebugTourSwitch;
    // Starting from 0 shows that no option sets a bit in the harness word; starting with the
    // switches set shows that none clears one.
    for (const std::uint32_t set : {0u, harness}) {
        for (const char* text : {"on", "off"}) {
            SCOPED_TRACE(std::string(text) + (set ? " with the harness switches" : " without them"));
            std::vector<std::pair<const char*, const char*>> keys;
            for (const OptionRow& row : kRows) keys.emplace_back(row.name, text);
            // Built by hand because makeTree() takes an initializer_list, which cannot be filled
            // from kRows at run time.
            auto tree = std::make_unique<Gf::ConfigRoot>();
            auto* element = new Gf::ConfigElement("tarka.exe");
            for (const auto& [key, values] : keys) element->addDetail(new Gf::ConfigDetail(key, values));
            tree->addElement(element);
            vireo::setDebugOptionWord(vireo::kDebugHarnessWord, set);
            // The loop stops below the harness word, so the value just stored there stays.
            // Clearing the others means that bits found in word 3 afterwards come from this read.
            for (int w = 0; w < vireo::kDebugHarnessWord; ++w) vireo::setDebugOptionWord(w, 0);
            vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
            EXPECT_EQ(debugOptionWord(vireo::kDebugHarnessWord), set);
            // Word 3 is the configuration's: options on set bits where the switches once sat.
            if (std::strcmp(text, "on") == 0) {
                // Switches and options use the same bit positions in different words, so a switch
                // mask only has meaning together with kDebugHarnessWord.
                EXPECT_NE(debugOptionWord(3) & harness, 0u) << "word 3 holds options";
            }
        }
    }
}

TEST_F(DebugOptionsTest, OptionsWithMoreThanOneEffect) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        int word;
        int bit;
        bool expected;
    };
    // no_deubg_draw has no row in kRows and works inverted: "1" clears word 0 bits 10 and 21, "0"
    // sets bit 10, and "2", which is neither yes nor no, leaves the default, bit 21 set.
    // bt_ai_stop writes word 1 bit 2 along with word 0 bit 27.
    const Case cases[] = {
        {{{"bt_log", "Yes"}}, 0, 20, true},
        {{{"real_collision", "No"}}, 1, 9, false},
        {{{"no_deubg_draw", "1"}}, 0, 10, false},
        {{{"no_deubg_draw", "1"}}, 0, 21, false},
        {{{"no_deubg_draw", "yes"}}, 0, 21, false},
        {{{"no_deubg_draw", "0"}}, 0, 10, true},
        {{{"no_deubg_draw", "2"}}, 0, 21, true},
        {{{"bt_ai_stop", "on"}}, 0, 27, true},
        {{{"bt_ai_stop", "on"}}, 1, 2, true},
        {{{"bt_ai_stop", "off"}}, 1, 2, false},
        // The later option's value stands in word 1 bit 23.
        {{{"bt_user_qvt_max", "on"}, {"bt_no_ability_role_limit", "off"}}, 1, 23, false},
        {{{"bt_user_qvt_max", "off"}, {"bt_no_ability_role_limit", "on"}}, 1, 23, true},
        {{{"bt_no_ability_role_limit", "on"}}, 2, 11, true},
        {{{"battle_status_effects", "on"}}, 3, 29, true},
    };
    for (const Case& c : cases) {
        auto tree = std::make_unique<Gf::ConfigRoot>();
        auto* element = new Gf::ConfigElement("tarka.exe");
        for (const auto& [key, values] : c.keys) element->addDetail(new Gf::ConfigDetail(key, values));
        tree->addElement(element);
        vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
        EXPECT_EQ(optionBit(c.word, c.bit), c.expected) << c.keys.front().first << " " << c.word << "." << c.bit;
    }

    // "battle_status_effects" clears word 3 bit 31, whatever its value.
    for (const char* text : {"on", "off"}) {
        // The reader keeps word 3 bits that no option writes, so bit 31 has to be set beforehand
        // to show that it is actively cleared.
        vireo::setDebugOptionWord(3, 1u << 31);
        auto tree = makeTree("tarka.exe", {{"battle_status_effects", text}});
        vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
        EXPECT_FALSE(optionBit(3, 31)) << text;
    }
}

TEST_F(DebugOptionsTest, SettingsFromNumberAndFlagOptions) {
    struct Case {
        const char* values;  // null: key missing
        std::int32_t slide;
    };
    // Only the first value of the list counts, so "" and ",7" both have an empty one and give the
    // default 1, like a missing key. Any other text is read as a number from its leading digits:
    // "12abc" gives 12, and "x" gives 0, not the default.
    for (const Case& c : {Case{"3", 3}, Case{"", 1}, Case{",7", 1}, Case{nullptr, 1}, Case{"12abc", 12}, Case{"x", 0}}) {
        auto tree = c.values ? makeTree("tarka.exe", {{"field_slide_type", c.values}}) : makeTree("tarka.exe", {});
        vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
        EXPECT_EQ(debugSettingValue(19), c.slide) << (c.values ? c.values : "(missing)");
    }
    // A yes/no option stored as a 1 or 0 setting; "what" is in neither list and gives the default
    // 0.
    for (const auto& [text, value] : {std::pair{"on", 1}, std::pair{"NO", 0}, std::pair{"what", 0}}) {
        auto tree = makeTree("tarka.exe", {{"quick_pick_up", text}});
        vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
        EXPECT_EQ(debugSettingValue(20), value) << text;
    }
}

// Two reads of the same tree: first with the "pelvon.exe" section alone, then with "tarka.exe"
// added to it.
TEST_F(DebugOptionsTest, SecondSectionIsReadOnlyWithoutTheFirst) {
    auto tree = std::make_unique<Gf::ConfigRoot>();
    auto* second = new Gf::ConfigElement("pelvon.exe");
    second->addDetail(new Gf::ConfigDetail("enable_chervil", "on"));
    tree->addElement(second);
    vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
    EXPECT_NE(debugOptionWord(vireo::kDebugChervilWord) & vireo::kDebugChervilSwitch, 0u);

    // The new section has no keys and comes after the other in the tree, yet it wins.
    // enable_chervil then falls back to its default, off, so the sections are not merged key by
    // key.
    tree->addElement(new Gf::ConfigElement("tarka.exe"));
    vireo::debug::readDebugOptions(vireo::io::ExeConfig(tree.get()));
    EXPECT_EQ(debugOptionWord(vireo::kDebugChervilWord) & vireo::kDebugChervilSwitch, 0u);
}

TEST(ExeConfigGetBool, TextsOfBothListsAndEverythingElse) {
    struct Case {
        const char* values;  // null: key missing
        // For a text that is in a list the fallback is the opposite of the expected value, so the
        // answer cannot come from the fallback by chance. For other texts the two are equal.
        std::int32_t fallback;
        std::int32_t expected;
    };
    // Matching is exact: lower case, capitalised and upper case are listed, so "oN" and "yES" take
    // the fallback, as do "01" and texts with a space at either end. A comma ends the first value,
    // the only one read: "on,off" is 1, while ",on" has an empty first value. A "#" cuts off the
    // rest: "off# comment" leaves "off", but "off # comment" leaves "off " with its space and
    // takes the fallback.
    const Case cases[] = {
        {"on", 0, 1},    {"On", 0, 1},    {"ON", 0, 1},     {"yes", 0, 1},    {"Yes", 0, 1},  {"YES", 0, 1},
        {"1", 0, 1},     {"off", 1, 0},   {"Off", 1, 0},    {"OFF", 1, 0},    {"no", 1, 0},   {"No", 1, 0},
        {"NO", 1, 0},    {"0", 1, 0},     {"oN", 0, 0},     {"yES", 1, 1},    {"true", 0, 0}, {"01", 1, 1},
        {" on", 0, 0},   {"on ", 1, 1},   {"", 1, 1},       {"", 0, 0},       {nullptr, 1, 1}, {nullptr, 0, 0},
        {"on,off", 0, 1}, {",on", 0, 0},  {"off # comment", 1, 1}, {"off# comment", 1, 0},
    };
    for (const Case& c : cases) {
        Gf::ConfigRoot tree;
        auto* element = new Gf::ConfigElement("tarka.exe");
        // With null the section exists but stays empty, which is a different path from the
        // configuration without any tree at the end of the test.
        if (c.values) element->addDetail(new Gf::ConfigDetail("key", c.values));
        tree.addElement(element);
        const vireo::io::ExeConfig config(&tree);
        EXPECT_EQ(config.getBool("key", c.fallback), c.expected) << (c.values ? c.values : "(missing)");
    }
    // Without a tree there is nothing to look up, and both fallbacks come back unchanged.
    const vireo::io::ExeConfig none;
    EXPECT_EQ(none.getBool("key", 1), 1);
    EXPECT_EQ(none.getBool("key", 0), 0);
}

}  // namespace
