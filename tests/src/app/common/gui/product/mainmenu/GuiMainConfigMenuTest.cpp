// The configuration menu over a started GUI with the system windows and a text table, a real
// configuration record, recorded settings services and pad 0: which options are listed and
// how their rows read, the editing screens and what the menu does with their results, the
// environment writes, the reset question, the social features' failure path and closing.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigCredits.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigKeyAssign.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiSnsRuleWindow.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/util/GuiConfigText.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <plat/input/Testing.h>
#include <plat/os/Clock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// Pad bits the tests press. SetUp installs kDecide and kCancel as the confirm and cancel masks, so
// these presses keep their meaning whatever masks the program had before. The tests that need the
// reset button press 0x40 directly.
constexpr std::uint32_t kDecide = 0x80, kCancel = 0x20, kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;

// Store on both sides of the menu: the services of recorders() write into it, and the option
// platform set in SetUp reads voice, content and keys back from it. A choice made in the menu
// therefore shows up in the next option read, as it would with a real settings file.
struct Recorded {
    bool environment = true;
    std::string voice, content;
    std::int32_t envSaves = 0, keySaves = 0, resets = 0, snsClears = 0;
    std::uint32_t option = 0;
    // The platform's keyTable hands out a pointer to this array, so the key screens work on these
    // 24 entries directly and a test reads the outcome here.
    std::uint32_t keys[24] = {};
};
Recorded gRec;

// The area (and English texts), ready for the readers.
void region(std::int32_t area) {
    // The old settings are cleared first because tests call this again after SetUp has already
    // made an area ready. The values go in before the settings are marked ready.
    main::testing::resetRegionSettings();
    main::setArea(area);
    main::setLanguage(1);
    main::markRegionSettingsReady();
}

// The lambdas capture nothing and reach the test through gRec. A test that needs more, such as the
// picture test, takes this set, adds to it and installs the result again.
ConfigMenuServices recorders() {
    ConfigMenuServices s;
    s.hasEnvironment = [] { return gRec.environment; };
    s.setVoiceLanguage = [](const char* v) { gRec.voice = v; };
    s.setDownloadContent = [](const char* v) { gRec.content = v; };
    // Counts the save and reports success in one expression: the count starts at 0, so the first
    // call gives 1 > 0, which is true.
    s.saveEnvironment = [] { return ++gRec.envSaves > 0; };
    s.resetKeyboard = [] {
        ++gRec.resets;
        // Entry 0 gets 16 and entry 23 gets 39. The key tests start from 40 to 63, so no entry can
        // hold its reset value by chance before the reset.
        for (std::uint32_t i = 0; i < 24; ++i) gRec.keys[i] = 16 + i;
        return true;
    };
    s.saveKeyboard = [] { return ++gRec.keySaves > 0; };
    s.appOptionWord = [] { return gRec.option; };
    s.clearFieldSnsObjects = [] { ++gRec.snsClears; };
    s.keyName = [](std::uint32_t code) { return code == 30 ? "DIK_A" : "DIK_OTHER"; };
    return s;
}

// A "|" parts a question from its choices, or one choice from the next: "Agree?|Agree|Decline"
// gives the message "Agree?" with two answers. "@r" and "@x" in the credit text are there for the
// line break conversion, which is expected to change the first and leave the second.
std::vector<std::pair<std::string, std::string>> texts() {
    std::vector<std::pair<std::string, std::string>> t = {
        {"$f_menu_09", "Settings"}, {"$f_con_24", "Brightness"}, {"$f_con_44", "Speed"},  {"$f_con_def_00", "Reset?"}, {"$f_con_def_01", "Yes|No"},
        {"$f_con_116", "DLC notice"}, {"$f_con_117", "Voice notice"}, {"$f_con_118", "Both notice"},
        {"$f_con_credit", "a@rb@xc"}, {"$f_con_back", "Back"}, {"$f_con_82e_inv", "Invalid"},
        {"$f_con_82e_use", "Used|Swap|Keep"}, {"$f_con_def_00k", "Keys?"}, {"$f_con_def_01k", "Yes|No"},
        {"$sys_sns002", "Agree?|Agree|Decline"},
    };
    // Each numbered text spells its own number, so an expected "T30" tells which text id a row
    // used. Ids 24 and 44 are already in the list above with readable words. The row test expects
    // "Speed" for 44, so the earlier entry has to win over the "T44" added here.
    for (int n = 0; n < 116; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "$f_con_%02d", n);
        t.push_back({id, "T" + std::to_string(n)});
    }
    // Gives the 24 ids from "$f_con_83get" to "$f_con_106get", as many as there are entries in the
    // key table.
    for (int n = 83; n < 107; ++n) t.push_back({"$f_con_" + std::to_string(n) + "get", "Press"});
    return t;
}

// Base of the menu tests. SetUp puts program-wide state in place (text table, databases, services,
// option platform, region, pad hub and button masks) and TearDown takes it away again, so a
// derived fixture has to call both.
class GuiMainConfigMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        // Saved before a menu exists, because applying options can change these two switches and
        // TearDown has to put the former values back.
        cinemaShown_ = GuiCinemaMessage::messagesShown;
        cinemaActor_ = GuiCinemaMessage::showActor;
        // The bytes live in a member, not in a local, so they are still there until TearDown
        // resets the text table.
        table_ = plainTable(texts());
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), table_.data(), table_.size()), 0);
        db::DatabaseConfig::createInstance();
        config = db::DatabaseConfig::instance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        gRec = Recorded{};
        setConfigMenuServices(recorders());
        util::OptionPlatform platform;
        // The platform is the reading half of the loop through gRec. A voice of "English" gives
        // the first word 1 and any other text, the empty one included, gives 0. Content counts as
        // switched on at exactly "Enabled".
        platform.hasPcConfig = [] { return gRec.environment; };
        platform.pcConfigFirstWord = []() -> std::uint32_t { return gRec.voice == "English" ? 1u : 0u; };
        platform.pcConfigSecondSwitch = [] { return gRec.content == "Enabled"; };
        platform.keyTable = []() -> std::uint32_t* { return gRec.keys; };
        util::setOptionPlatform(platform);
        region(1);
        // The hub points at a member of this fixture. TearDown therefore detaches the hub from the
        // program and clears the pad pointer before the fixture goes away.
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = kDecide;
        io::cancelButtonMask = kCancel;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setConfigMenuServices({});
        util::setOptionPlatform({});
        main::testing::resetRegionSettings();
        // The cutscene switches the options apply are the whole program's.
        GuiCinemaMessage::messagesShown = cinemaShown_;
        GuiCinemaMessage::showActor = cinemaActor_;
        db::DatabaseConfig::destroyInstance();
        GuiSystemWindowTest::TearDown();
        // After the screens: a later test making its own menu would get this test's bits.
        db::DatabaseMenu::destroyInstance();
        api::resetTextTable();
    }
    // One input step followed by one frame. Without a second argument the repeated bits equal the
    // pressed ones, as on a fresh press. press(0, kUp) instead gives a repeat without a new press,
    // which is how a held button looks. Both fields are cleared before the frame, so the input
    // counts once.
    void press(std::uint32_t pressed, std::uint32_t repeated = ~0u) {
        pad.pressed = pressed;
        pad.repeated = repeated == ~0u ? pressed : repeated;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // A step of 0.05 seconds is 3 animation frames at 60 per second. frames(20) thus passes a full
    // second, and frames(10) is already more than a 10 frame fade or a 250 ms scroll.
    void frames(int n, float seconds = 0.05f) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }
    // Opens a menu without a parent and lets 40 x 0.05 = 2 seconds pass, so the opening animation
    // is over and the menu takes input when this returns.
    GuiMainConfigMenu* open() {
        auto* menu = static_cast<GuiMainConfigMenu*>(createConfigMenu(nullptr));
        menu->open(false, true);
        frames(40);
        return menu;
    }
    // Only the first count entries of ids belong to the listing, so the rest of the array is left
    // out.
    std::vector<std::int32_t> listed(const GuiMainConfigListImpl& list) {
        return std::vector<std::int32_t>(list.ids, list.ids + list.count);
    }
    // Gives null both when no product has the id and when the product is of another kind, since
    // dynamic_cast of a null pointer is null. Callers check the result before they use it.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // Answers the menu's open question with the choice (0 first).
    void answer(std::int32_t id, std::int32_t choice) {
        GuiMessageWindow* w = window(id);
        ASSERT_NE(w, nullptr);
        // The window gets a second to open before the first press. The cursor starts on choice 0,
        // so one press of down leads to choice 1.
        frames(20);
        for (int i = 0; i < choice; ++i) press(kDown);
        press(kDecide);
        frames(20);
    }

    db::DatabaseConfig* config = nullptr;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    std::vector<std::uint8_t> table_;
    bool cinemaShown_ = true, cinemaActor_ = false;
};

bool has(const std::vector<std::int32_t>& ids, std::int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(GuiMainConfigMenuTest, TheListingRulesByState) {
    // A case names the ids that matter to it and is not a full listing: an id in neither vector is
    // not checked. Keyboard emulation brings 23, 24 and 25. Area 5 with option bit 0x100 brings
    // them too, adds 21 and takes 17, 18 and 19 away. Option bit 4 drops the social rows and lists
    // 11 in place of 10.
    struct Case {
        const char* what;
        std::uint32_t option;
        std::int32_t area;
        bool keyboard;
        std::vector<std::int32_t> present, absent;
    } cases[] = {
        {"plain", 0, 1, false, {18, 28, 0, 9, 6, 1, 2, 3, 10, 12, 13, 14, 17, 20, 26, 27}, {21, 23, 24, 25, 5, 19, 15, 22, 16}},
        {"keyboard emulation", 0, 1, true, {23, 24, 25}, {21}},
        {"area 5 mode", 0x100, 5, false, {21, 23, 24, 25}, {17, 18, 19}},
        {"area 0", 0, 0, false, {28}, {18}},
        {"no social features", 4, 1, false, {0, 11}, {10, 12, 13, 14, 15, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state has to be complete before the list is built, because the constructor decides
        // which options are listed.
        gRec.option = c.option;
        region(c.area);
        pad.keyboardEmulation = c.keyboard ? 1 : 0;
        GuiMainConfigListImpl list;
        const auto ids = listed(list);
        for (std::int32_t id : c.present) EXPECT_TRUE(has(ids, id)) << id;
        for (std::int32_t id : c.absent) EXPECT_FALSE(has(ids, id)) << id;
        EXPECT_LE(list.count, 24u);
        // Option 5 stays out in every case here, and findRow answers -1 for an option that is not
        // listed.
        EXPECT_EQ(list.findRow(5), -1);
        // The candidates keep their fixed order.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [](std::int32_t a, std::int32_t b) {
            // Ranks an id by its place in kCandidates and not by its number. The menu's order is
            // not numeric, so comparing the ids themselves would fail on a correct list.
            auto at = [](std::int32_t id) {
                return std::find(std::begin(GuiMainConfigListImpl::kCandidates), std::end(GuiMainConfigListImpl::kCandidates), id) -
                       std::begin(GuiMainConfigListImpl::kCandidates);
            };
            return at(a) < at(b);
        }));
    }
}

TEST_F(GuiMainConfigMenuTest, RowTextsAndEnabledRules) {
    GuiMainConfigListImpl list;
    // Sets the option's value in the list and reads the text its row would show. A literal text is
    // used as it stands; otherwise it is a text id, which GuiString looks up in the loaded table.
    // The option must be listed, because a row of -1 would index before the array.
    auto text = [&](std::int32_t id, std::int32_t v) {
        list.values[list.findRow(id)] = v;
        const auto t = list.valueText(list.findRow(id));
        if (!t.literal) {
            GuiString s;
            s.set(t.text);
            return std::string(s.text());
        }
        return std::string(t.text);
    };
    // Option 9 shows its distance from the middle value 5 with a sign: 3 gives -2, 5 gives a blank
    // and 0, 10 gives +5. Option 0 maps its values 0, 1, 2, 3 to texts 2, 1, 4, 3, so value and
    // text number differ.
    struct Row {
        std::int32_t id, value;
        const char* shown;
    } rows[] = {
        {9, 3, "Speed-2"}, {9, 5, "Speed 0"}, {9, 10, "Speed+5"}, {0, 0, "T2"}, {0, 1, "T1"},
        {0, 2, "T4"},      {0, 3, "T3"},      {6, 1, "T30"},      {28, 1, "T115"}, {20, 0, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(text(r.id, r.value), r.shown) << r.id << " at " << r.value;
    // Option 1 at 1: option 2 shows text 10, greyed, whatever its own value.
    list.values[list.findRow(1)] = 1;
    EXPECT_EQ(text(2, 0), "T10");
    EXPECT_FALSE(list.isEnabled(list.findRow(2)));
    // With option 1 back at 0, option 2 follows its own value again. Its text at 1 is T10 as well,
    // the same as when greyed, so the T9 at value 0 and the enabled state are what show the
    // difference.
    list.values[list.findRow(1)] = 0;
    EXPECT_EQ(text(2, 1), "T10");
    EXPECT_EQ(text(2, 0), "T9");
    EXPECT_TRUE(list.isEnabled(list.findRow(2)));
    // Option 10 at 1: 12, 13, 14 show 58, 61, 64, greyed.
    list.values[list.findRow(10)] = 1;
    EXPECT_EQ(text(12, 0), "T58");
    EXPECT_EQ(text(13, 0), "T61");
    EXPECT_EQ(text(14, 0), "T64");
    for (std::int32_t id : {12, 13, 14}) EXPECT_FALSE(list.isEnabled(list.findRow(id)));
    // An unlisted option counts as 0: with 10 unlisted, 12 reads its own text.
    gRec.option = 4;
    // A new list is needed because the option word takes effect when a list is built; the one
    // above still has option 10 in it.
    GuiMainConfigListImpl noSns;
    EXPECT_EQ(noSns.findRow(10), -1);
    EXPECT_EQ(noSns.listedValue(10), 0);
}

TEST_F(GuiMainConfigMenuTest, ScrollBarOnlyPastFifteenRowsAndTheCursorWraps) {
    pad.keyboardEmulation = 0;
    gRec.option = 4;  // 10, 12-15 and 22 unlisted
    region(0);  // and 18
    {
        // Built just for its count, to make sure that this state really stays within the 15
        // visible rows before the menu is judged by it.
        GuiMainConfigListImpl list;
        ASSERT_LE(list.count, 15u);
        GuiMainConfigMenu* menu = open();
        EXPECT_FALSE(menu->hasScrollBar());
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
    // Back to the state SetUp made, in which the social rows and option 18 return and push the
    // count past 15.
    gRec.option = 0;
    region(1);
    GuiMainConfigListImpl list;
    ASSERT_GE(list.count, 16u);
    GuiMainConfigMenu* menu = open();
    ASSERT_TRUE(menu->hasScrollBar());
    EXPECT_FLOAT_EQ(menu->scrollBar()->position.x, 1172.0f);
    EXPECT_FLOAT_EQ(menu->scrollBar()->position.y, 2.0f);
    ASSERT_EQ(menu->stateByte(), GuiProduct::kActive);
    // Held up on row 0 stays; pressed up wraps to the last row.
    press(0, kUp);
    EXPECT_EQ(menu->cursorRow(), 0);
    press(kUp);
    EXPECT_EQ(menu->cursorRow(), std::int32_t(list.count) - 1);
    EXPECT_TRUE(menu->isScrolling());
    // Decide while the list scrolls beeps and opens nothing.
    press(kDecide);
    EXPECT_EQ(menu->optionScreen(), nullptr);
    // Half a second, twice the list's scroll time of 250 ms, so the scroll has surely ended.
    frames(10);
    EXPECT_FALSE(menu->isScrolling());
    // The last row stands at the bottom of the window of 15. With 16 rows, for example, the top
    // row would be 1 and rows 1 to 15 would show.
    EXPECT_EQ(menu->topRow(), std::int32_t(list.count) - 15);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// The path of a choice: the editing screen keeps the chosen row as its result, and the menu picks
// it up in a later frame, writes and applies the option, updates its own list value and removes
// the open mark. Flag 11 is stored the other way round, so false reads as 1 and choosing row 0
// makes it true.
TEST_F(GuiMainConfigMenuTest, AChoiceListWritesTheOptionOnceTheMenuTakesItsResult) {
    config->setFlag(11, false);  // option 6 reads 1
    GuiMainConfigMenu* menu = open();
    const std::int32_t row = menu->list().findRow(6);
    menu->setCursorRow(row);
    press(kDecide);
    auto* screen = dynamic_cast<GuiMainConfigOptionListNormal*>(menu->optionScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->rowCount(), 2);
    // The screen opens with its cursor on the option's present value, which is why flag 11 was
    // cleared first.
    EXPECT_EQ(screen->cursor(), 1);
    ASSERT_NE(menu->cellOfRow(row)->openMark, nullptr);
    frames(20);
    press(kUp);
    EXPECT_EQ(screen->cursor(), 0);
    press(kUp);  // wraps
    EXPECT_EQ(screen->cursor(), 1);
    // The cursor stood at 1 after the wrap upwards, and down wraps it to 0 again. Decide therefore
    // takes row 0, a real change from the value 1 at the start.
    press(kDown);
    press(kDecide);
    frames(20);
    EXPECT_EQ(menu->optionScreen(), nullptr);
    EXPECT_TRUE(config->testFlag(11));
    EXPECT_EQ(menu->list().values[row], 0);
    EXPECT_EQ(menu->cellOfRow(row)->openMark, nullptr);
    EXPECT_TRUE(manager->isLargeFont()) << "option 6 applied";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// With the main-menu resource the title is its header part 740 (the text on its last label),
// and the two column captions stand over the list as glyph-font labels whose "$" texts show
// through their text primitives; without it the title is absent and the captions stay.
class GuiMainConfigMenuTitleTest : public GuiMainConfigMenuTest {
protected:
    void SetUp() override {
        grw::Resource r;
        r.components.push_back(guiNode(1, 740, -1));
        grw::Component label = guiNode(5, 7401, 740, 8.0f, 2.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
        // The assignment replaces the whole "system" entry, so the system windows of gr103 have to
        // be put in again beside the main menu resource. It comes before the base SetUp, which
        // starts the GUI over these packages.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", grw::writeResource(r).bytes}});
        GuiMainConfigMenuTest::SetUp();
    }
};

TEST_F(GuiMainConfigMenuTitleTest, TheTitleIsTheSharedHeaderAndTheCaptionsStandOverTheList) {
    GuiMainConfigMenu* menu = open();
    ASSERT_NE(menu->title(), nullptr);
    EXPECT_EQ(menu->title()->partsId, 740);
    EXPECT_FLOAT_EQ(menu->title()->position.x, 449.0f);
    EXPECT_FLOAT_EQ(menu->title()->position.y, 91.0f);
    GuiLabel* titleLabel = util::asLabel(GuiActionObject::findById(menu->title(), 7401));
    ASSERT_NE(titleLabel, nullptr);
    ASSERT_NE(titleLabel->textId, nullptr);
    const std::string titleText = titleLabel->textId;
    // Either form is accepted, since the label's field may hold the text id or the text it stands
    // for.
    EXPECT_TRUE(titleText == "Settings" || titleText == "$f_menu_09") << titleText;
    // The expected layout of one caption. The text field only names the caption in the failure
    // trace and is not compared with the label.
    struct Want {
        GuiFontLabel* label;
        float x;
        std::int32_t align, width;
        const char* text;
    };
    for (const Want& w : {Want{menu->optionCaption(), 142.0f, 0, 0, "$f_con_mtxt_01"},
                          Want{menu->settingCaption(), 848.0f, GuiFontLabel::kAlignCentre, 144, "$f_con_mtxt_02"}}) {
        SCOPED_TRACE(w.text);
        ASSERT_NE(w.label, nullptr);
        EXPECT_FLOAT_EQ(w.label->position.x, w.x);
        EXPECT_FLOAT_EQ(w.label->position.y, 2.0f);
        EXPECT_EQ(w.label->align, w.align);
        EXPECT_EQ(w.label->alignWidth, w.width);
        EXPECT_EQ(w.label->spacing, -2);
        EXPECT_FLOAT_EQ(w.label->scaleX, 1.0f);
        EXPECT_TRUE(w.label->showsResolvedText());
        EXPECT_EQ(w.label->glyphCount(), 0);
        // The captions hang in the body, below the title's height.
        EXPECT_FLOAT_EQ(w.label->getParent()->position.y, 122.0f);
    }
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// The plain fixture adds no "gr_mainmenu" resource, and that is the whole difference from the
// title test above.
TEST_F(GuiMainConfigMenuTest, WithoutTheMainMenuResourceTheTitleIsAbsentAndTheCaptionsStay) {
    GuiMainConfigMenu* menu = open();
    EXPECT_EQ(menu->title(), nullptr);
    ASSERT_NE(menu->optionCaption(), nullptr);
    ASSERT_NE(menu->settingCaption(), nullptr);
    EXPECT_TRUE(menu->optionCaption()->showsResolvedText());
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainConfigMenuTest, ChoiceListRowsAndTheBar) {
    struct Rows {
        std::int32_t id, rows;
    } rows[] = {{0, 4}, {12, 3}, {1, 2}, {24, 0}};
    // Option 24 has no rows because it opens a picture screen and not a choice list.
    for (const Rows& r : rows) EXPECT_EQ(GuiMainConfigOptionListNormal::rowCountOf(r.id), r.rows) << r.id;
    // The same mapping as in the row texts of option 0. The choice screen and the menu row must
    // agree on it, or the player would pick one text and see another in the menu.
    EXPECT_EQ(optionRowTextNumber(0, 0), 2);
    EXPECT_EQ(optionRowTextNumber(0, 1), 1);
    EXPECT_EQ(optionRowTextNumber(0, 2), 4);
    EXPECT_EQ(optionRowTextNumber(0, 3), 3);
    GuiMainConfigTrackBar bar(10);
    // A new bar starts in the middle, 10 / 2 = 5. The gauge runs from 0 to 1800, so a step is
    // worth 180 here.
    EXPECT_EQ(bar.value(), 5);
    // Moves the gauge without touching the step: 0.5 x 1800 = 900. setValue moves both, and step
    // 10 of 10 fills the gauge to 1800.
    bar.setFraction(0.5f);
    EXPECT_EQ(bar.gaugeTarget(), 900);
    EXPECT_EQ(bar.value(), 5) << "the step stays";
    bar.setValue(10);
    EXPECT_EQ(bar.gaugeTarget(), 1800);
}

// The battle parts' track bar 2179: a groove holder 2180 with its nine-grid, the fill 2182
// (in, the blue loop 32, out), three pieces the bar takes away, and the step mark image 1121.
std::vector<std::uint8_t> trackBarParts(bool withMark) {
    // The smallest resource the bar can be built from. A guiNode call gives kind, id, parent and
    // position; -1 marks the root. The pieces 566, 2187 and 711 share the fill's image, because
    // the test just looks at whether they are gone afterwards.
    grw::Resource r;
    grw::Component root = guiNode(1, 2179, -1);
    root.actions = {grw::straightAction("in", 12, 0.0f, 1.0f, 10)};
    r.components.push_back(root);
    r.components.push_back(guiNode(1, 2180, 2179, -58.0f, -10.0f));
    r.components.push_back(guiPrimitive(21800, 2180, 921800));
    grw::Component fill = guiPrimitive(2182, 2179, 921820, 3.0f, 3.0f);
    fill.actions = {grw::straightAction("in", 12, 0.0f, 1.0f, 10), grw::straightAction("loop_blue", 12, 0.8f, 1.0f, 30),
                    grw::straightAction("out", 12, 1.0f, 0.0f, 10)};
    r.components.push_back(fill);
    for (std::int32_t id : {566, 2187, 711}) r.components.push_back(guiPrimitive(id, 2179, 921820));
    r.parts = {guiNineGridPart(921800, 192, 40), guiImagePart(921820, 186, 14)};
    // Leaving the part out is the way to get a bar without step marks; the rest of the resource is
    // the same in both cases.
    if (withMark) r.parts.push_back(guiImagePart(1121, 2, 16));
    return grw::writeResource(r).bytes;
}

class GuiMainConfigTrackBarTest : public GuiMainConfigMenuTest {
protected:
    void SetUp() override {
        // withMark is read here, so a derived fixture has to set it before it calls this SetUp.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", trackBarParts(withMark)}});
        GuiMainConfigMenuTest::SetUp();
    }
    bool withMark = true;
};

// Collects the action ids from head to tail. The order counts, because the bar test compares the
// result with an exact sequence.
std::vector<std::uint32_t> actionIds(const GuiActionObject* object) {
    std::vector<std::uint32_t> ids;
    for (const Gf::GfListNode* n = object->actions.head; n; n = n->next) ids.push_back(static_cast<const GuiAction*>(n)->id);
    return ids;
}

TEST_F(GuiMainConfigTrackBarTest, TheBarTakesItsPartsStretchesTheGrooveAndMarksEachInnerStep) {
    ASSERT_NE(manager->getProvider(19), nullptr);
    // 10 divides the marks' span of 910 evenly and 8 does not, so the second pass also covers the
    // rounding.
    for (std::uint32_t steps : {10u, 8u}) {
        SCOPED_TRACE(steps);
        GuiMainConfigTrackBar bar(steps);
        // The local name hides the fixture's frame() inside this loop.
        GuiFrame* frame = bar.frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(actionIds(frame).empty()) << "the part's own actions go";
        for (std::int32_t id : {566, 2187, 711}) EXPECT_EQ(GuiActionObject::findById(frame, id), nullptr) << id;
        GuiActionObject* fill = GuiActionObject::findById(frame, 2182);
        ASSERT_NE(fill, nullptr);
        // The blue loop alone, as the loop and again as the in and the out.
        EXPECT_EQ(actionIds(fill), (std::vector<std::uint32_t>{2, 1, 3}));
        GuiActionObject* groove = GuiActionObject::findById(frame, 21800);
        ASSERT_NE(groove, nullptr);
        ASSERT_NE(groove->asPrimitive()->asNineGrid(), nullptr);
        // The part is 192 wide and its holder stands at x -58. A width of 1016 takes the groove
        // from -58 to 958, which is 58 past either end of a 900 wide span.
        EXPECT_EQ(groove->asPrimitive()->asNineGrid()->width, 1016);
        ASSERT_NE(bar.gauge(), nullptr);
        EXPECT_EQ(bar.gauge()->edgeMargin, 5);
        // The fill, 186 wide in the part, is widened with the frame to the bar's 900; a mark at
        // each inner boundary, (900 + 2 x 5) / steps apart, beneath the frame's pieces.
        EXPECT_EQ(bar.gauge()->barLength, 900);
        // Integer division: 910 / 10 = 91 puts the marks at 86, 177 and so on up to 9 x 91 - 5 =
        // 814. With 8 steps 113.75 becomes 113, so the marks start at 108 and 221. The bar must
        // round in the same way, before it multiplies by k.
        const std::int32_t spacing = 910 / std::int32_t(steps);
        ASSERT_EQ(bar.markCount(), std::int32_t(steps) - 1);
        for (std::int32_t k = 1; k < std::int32_t(steps); ++k) {
            ASSERT_NE(bar.mark(k - 1), nullptr);
            EXPECT_EQ(bar.mark(k - 1)->position.x, float(k * spacing - 5)) << k;
            EXPECT_EQ(bar.mark(k - 1)->position.y, 1.0f);
        }
        // The marks go in front of the part's own children and keep their order: the first mark is
        // the first child and the last one stands directly before the holder 2180.
        EXPECT_EQ(frame->getFirstChild(), bar.mark(0));
        EXPECT_EQ(GuiActionObject::findById(frame, 2180)->getPrevSibling(), bar.mark(std::int32_t(steps) - 2));
    }
}

class GuiMainConfigTrackBarWithoutMarkTest : public GuiMainConfigTrackBarTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which builds the resource from it.
        withMark = false;
        GuiMainConfigTrackBarTest::SetUp();
    }
};

TEST_F(GuiMainConfigTrackBarWithoutMarkTest, WithoutTheMarkImageTheBarHasNoMarks) {
    GuiMainConfigTrackBar bar(10);
    ASSERT_NE(bar.gauge(), nullptr);
    EXPECT_EQ(bar.markCount(), 0);
    EXPECT_EQ(bar.mark(0), nullptr);
}

TEST_F(GuiMainConfigMenuTest, ACancelledBarLeavesTheOptionAtItsOldValue) {
    config->setValue(1025, 0);  // option 9 reads 5
    GuiMainConfigMenu* menu = open();
    menu->setCursorRow(menu->list().findRow(9));
    press(kDecide);
    auto* bar = dynamic_cast<GuiMainConfigOptionListBar*>(menu->optionScreen());
    ASSERT_NE(bar, nullptr);
    frames(20);
    // The stored value is the option's value less 5, so 0 reads as 5, and two presses to the right
    // lead to 7.
    press(kRight);
    press(kRight);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_EQ(util::getOptionValue(9), 7) << "each step is written at once";
    // As the steps were already written, cancelling cannot just drop the result; the option has to
    // be written back to the 5 it had when the screen opened.
    press(kCancel);
    frames(20);
    EXPECT_EQ(util::getOptionValue(9), 5);
    // At the ends the bar does not move.
    config->setValue(1025, 5);  // 10
    menu->list();
    manager->destroyProduct(menu->getId(), true);
    frame();
    // Made without a menu, with option 9 at its highest value 10. handleInput is called directly
    // with a repeat to the right, and the bar has to stay at 10 and not wrap as a choice list
    // does.
    GuiMainConfigOptionListBar end(9, 10);
    end.open(false, true);
    frames(20);
    end.handleInput(0, kRight);
    EXPECT_EQ(end.value(), 10);
}

TEST_F(GuiMainConfigMenuTest, VoiceLanguageAndDownloadContentAreSavedAtOnce) {
    region(1);
    GuiMainConfigMenu* menu = open();
    ASSERT_GE(menu->list().findRow(18), 0);
    menu->setCursorRow(menu->list().findRow(18));
    EXPECT_EQ(menu->list().values[menu->list().findRow(18)], 1) << "not English";
    press(kDecide);
    frames(20);
    // gRec.voice is still empty, so option 18 opens at 1 and up leads to row 0, English. Taking
    // the result writes the language, saves once and opens the notice that the test dismisses
    // below.
    press(kUp);
    press(kDecide);
    frames(20);
    EXPECT_EQ(gRec.voice, "English");
    EXPECT_EQ(gRec.envSaves, 1);
    ASSERT_GE(menu->messageWindowId(), 0);
    GuiMessageWindow* notice = window(menu->messageWindowId());
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->message(), "Voice notice");
    press(kDecide);
    frames(20);
    EXPECT_LT(menu->messageWindowId(), 0);
    // Without the environment settings nothing is written; the list keeps the value.
    gRec.environment = false;
    menu->setCursorRow(menu->list().findRow(28));
    press(kDecide);
    frames(20);
    press(kUp);
    press(kDecide);
    frames(20);
    // The count is still 1 from the voice change above. The list row nevertheless shows the new
    // value 0, so it must not be taken as proof that the setting was saved.
    EXPECT_EQ(gRec.envSaves, 1);
    EXPECT_EQ(menu->list().values[menu->list().findRow(28)], 0);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainConfigMenuTest, TheResetQuestion) {
    // voice and content tell whether that setting differs from its default when the question is
    // asked. The defaults are English and Disabled, and the notice depends on which of the two the
    // reset really changes.
    struct Case {
        const char* what;
        bool voice, content;
        std::int32_t choice;
        const char* notice;
    } cases[] = {
        {"content only", false, true, 0, "DLC notice"},
        {"both", true, true, 0, "Both notice"},
        {"second choice", true, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the menu opens, so that its list is filled from these values.
        gRec.voice = c.voice ? "Japanese" : "English";
        gRec.content = c.content ? "Enabled" : "Disabled";
        gRec.envSaves = 0;
        GuiMainConfigMenu* menu = open();
        // 0x40 asks for the reset. It is neither the confirm nor the cancel bit, and the question
        // comes up without an editing screen.
        press(0x40);
        const std::int32_t question = menu->messageWindowId();
        answer(question, c.choice);
        if (c.notice) {
            // One save, also in the "both" case where two settings change together.
            EXPECT_EQ(gRec.envSaves, 1);
            if (c.content) {
                EXPECT_EQ(gRec.content, "Disabled");
            }
            if (c.voice) {
                EXPECT_EQ(gRec.voice, "English");
            }
            GuiMessageWindow* notice = window(menu->messageWindowId());
            ASSERT_NE(notice, nullptr);
            EXPECT_STREQ(notice->message(), c.notice);
        } else {
            EXPECT_EQ(gRec.envSaves, 0);
            EXPECT_EQ(gRec.content, "Enabled");
        }
        manager->destroyProduct(menu->getId(), true);
        frames(2);
    }
}

TEST_F(GuiMainConfigMenuTest, SocialFeaturesTurnThemselvesBackOffWithoutTheService) {
    config->setFlag(16, false);  // option 10 reads 1 (off)
    db::setMenuGlobalFlag(20, true);  // the terms were accepted before: straight to the login
    GuiMainConfigMenu* menu = open();
    const std::int32_t row = menu->list().findRow(10);
    // Option 10 reads 0 for on and 1 for off, so the move up to row 0 below switches the features
    // on.
    menu->setCursorRow(row);
    press(kDecide);
    frames(20);
    press(kUp);
    press(kDecide);
    // The sign-in's worker ends with 1 (no service): its message shows until the player
    // dismisses it; then option 10 is off again and 12-15 grey.
    auto* login = dynamic_cast<tarka::common::SnsLogin*>(manager->findProduct(menu->snsLoginId(), false));
    ASSERT_NE(login, nullptr);
    // The worker runs in its own thread on real time, while frame() moves the GUI by steps of its
    // own. The loop therefore waits by the steady clock and sleeps a millisecond per turn to let
    // the worker run. The 20 second limit turns a hang into a failed check below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (login->requestState() != tarka::common::SnsRequestScreen::kStateResult &&
           std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(login->requestState(), tarka::common::SnsRequestScreen::kStateResult);
    EXPECT_EQ(login->getResult(), 1);
    EXPECT_GE(menu->snsLoginId(), 0) << "the menu waits for the message";
    // While the failure message is up the option still reads 0, which is on. It goes back to 1
    // once the message has been dismissed, so nothing may take the 0 seen here as a successful
    // login.
    EXPECT_EQ(util::getOptionValue(10), 0);
    frames(20);
    press(kDecide);
    frames(30);
    EXPECT_LT(menu->snsLoginId(), 0);
    EXPECT_EQ(menu->list().values[row], 1);
    EXPECT_EQ(util::getOptionValue(10), 1);
    EXPECT_GE(gRec.snsClears, 1);
    EXPECT_FALSE(menu->cellOfRow(menu->list().findRow(12))->valueColour == GuiMainConfigListCell::kEnabled);
    // Greyed rows refuse.
    menu->setCursorRow(menu->list().findRow(13));
    press(kDecide);
    EXPECT_EQ(menu->optionScreen(), nullptr);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// The list is the popup list box: drawn clipped to x -40, width 1360, height 420, scrolling in
// 250 ms; in the big-font layout the cursor row grows to 4/3 while the menu is active, and a
// font change back shrinks every row and stops the growing.
TEST_F(GuiMainConfigMenuTest, InTheBigFontLayoutTheCursorRowGrowsWhileTheMenuIsActive) {
    // Set before the menu is opened, so that the list starts in the big-font layout.
    manager->setLargeFont(true);
    frame();
    GuiMainConfigMenu* menu = open();
    GuiMainConfigMenu::ListBox* list = menu->listBox();
    EXPECT_EQ(list->clipX, -40);
    EXPECT_EQ(list->clipWidth, 1360);
    // 420 holds 15 rows of 28. The clip is wider than the rows need and starts left of them, so a
    // row grown to 4/3 is not cut at its sides.
    EXPECT_EQ(list->clipHeight, 420);
    EXPECT_FLOAT_EQ(list->scrollDuration, 250.0f);
    EXPECT_TRUE(list->popupEnabled);
    EXPECT_TRUE(list->highlight) << "active";
    auto* cursor = menu->cellOfRow(0);
    auto* other = menu->cellOfRow(1);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NEAR(cursor->popupScale, 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(cursor->valueLabel->scaleY, 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(cursor->nameLabel->scaleX, 4.0f / 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cursor->valueLabel->scalePivotX, 234.0f);
    EXPECT_FLOAT_EQ(cursor->valueLabel->scalePivotY, 0.0f) << "the first row grows downwards";
    EXPECT_FLOAT_EQ(other->popupScale, 1.0f);
    EXPECT_NE(cursor->valueLabel->textOptions & 0x20u, 0u) << "scaled text in the big-font layout";
    // The grown row follows the cursor.
    press(kDown);
    frames(10);
    EXPECT_FLOAT_EQ(cursor->popupScale, 1.0f);
    EXPECT_NEAR(other->popupScale, 4.0f / 3.0f, 1e-4f);
    // 14 is half the row height of 28, so this row grows by the same amount up and down. The first
    // row has its pivot at 0, as growing upwards would take it out of the clipped area.
    EXPECT_FLOAT_EQ(other->valueLabel->scalePivotY, 14.0f);
    // Back to the normal font: every row shrinks at once and no row grows any more.
    manager->setLargeFont(false);
    // The cell pointers taken above are still used after this: the font change alters the existing
    // cells and does not build new ones.
    frames(10);
    EXPECT_FALSE(list->popupEnabled);
    EXPECT_FLOAT_EQ(other->popupScale, 1.0f);
    EXPECT_EQ(other->valueLabel->textOptions & 0x20u, 0u);
    manager->destroyProduct(menu->getId(), true);
    frame();
    // In the normal layout nothing grows.
    GuiMainConfigMenu* plain = open();
    EXPECT_FALSE(plain->listBox()->popupEnabled);
    EXPECT_FLOAT_EQ(plain->cellOfRow(0)->popupScale, 1.0f);
    manager->destroyProduct(plain->getId(), true);
    frame();
}

// While an editing screen is open the other visible rows dim to a quarter over 10 frames and
// come back when it closes; the scroll bar follows the list's scroll.
TEST_F(GuiMainConfigMenuTest, TheOtherRowsDimWhileARowIsEditedAndTheBarFollowsTheScroll) {
    GuiMainConfigMenu* menu = open();
    auto* edited = menu->cellOfRow(0);
    auto* other = menu->cellOfRow(2);
    ASSERT_NE(other, nullptr);
    press(kDecide);
    ASSERT_NE(menu->optionScreen(), nullptr);
    frame(0.1f);  // 6 of the 10 frames
    // Wide bounds on purpose: they tell that the fade is under way, neither finished at 64 nor
    // still at 255, without fixing its exact course.
    EXPECT_GT(other->computedColor[3], 70);
    EXPECT_LT(other->computedColor[3], 250);
    frames(10);
    // A quarter of 255 is 63.75, and the margin of 2 allows for rounding on the way.
    EXPECT_NEAR(other->computedColor[3], 64, 2) << "a quarter";
    EXPECT_EQ(edited->computedColor[3], 255) << "the edited row stays";
    // The edited row keeps its full alpha, but its value takes the disabled colour until the
    // screen closes.
    EXPECT_EQ(edited->valueColour, GuiMainConfigListCell::kValueDisabled);
    press(kCancel);
    frames(10);
    EXPECT_EQ(menu->optionScreen(), nullptr);
    EXPECT_EQ(other->computedColor[3], 255);
    EXPECT_EQ(edited->valueColour, GuiMainConfigListCell::kEnabled);
    // The bar is the list's scroll bar and moves with its scroll.
    ASSERT_TRUE(menu->hasScrollBar());
    const std::int32_t count = std::int32_t(menu->list().count);
    EXPECT_EQ(menu->scrollBar()->total, count);
    EXPECT_EQ(menu->scrollBar()->visible, 15);
    EXPECT_EQ(menu->scrollBar()->height, 416);
    press(kUp);  // wraps to the last row
    frames(10);
    EXPECT_EQ(menu->topRow(), count - 15);
    EXPECT_EQ(menu->scrollBar()->itemPosition, count - 15);
    // Setting the row from code jumps there at once, unlike the wrap by a press. The list and the
    // scroll bar have to be at 0 without a frame in between.
    menu->setCursorRow(0);
    EXPECT_FALSE(menu->isScrolling()) << "no animation";
    EXPECT_EQ(menu->topRow(), 0);
    EXPECT_EQ(menu->scrollBar()->itemPosition, 0);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// Switching the social features on for the first time shows the terms; closing them before
// reading to the end asks nothing, counts as declined, switches the features back off and
// greys options 12 to 15.
TEST_F(GuiMainConfigMenuTest, TermsClosedBeforeTheEndAreDeclinedAndGreyTheSocialRows) {
    config->setFlag(16, false);  // option 10 reads 1 (off)
    // SetUp reset the menu database, so the terms do not count as accepted yet. With this flag set
    // the menu would skip them and go straight to the login.
    ASSERT_FALSE(db::isMenuGlobalFlagSet(20));
    GuiMainConfigMenu* menu = open();
    const std::int32_t row = menu->list().findRow(10);
    ASSERT_GE(row, 0);
    menu->setCursorRow(row);
    press(kDecide);
    frames(20);
    press(kUp);
    press(kDecide);
    ASSERT_GE(menu->snsConfirmId(), 0) << "the terms first";
    EXPECT_LT(menu->snsLoginId(), 0);
    GuiSnsRuleWindow* rules = nullptr;
    // Its list fades in after a second.
    for (int i = 0; i < 120 && !rules; ++i) {
        frame();
        // The menu does not give out the id of the terms window, so the ids from 0 to 255 are
        // searched by type. A window that is not active yet is passed over, as it is not ready to
        // be closed.
        for (std::int32_t id = 0; id < 256 && !rules; ++id)
            if (auto* w = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(id, false)))
                if (w->stateByte() == GuiProduct::kActive) rules = w;
    }
    ASSERT_NE(rules, nullptr) << "the terms window";
    // Called on the window itself, with no page turned, so the terms are closed before their end.
    rules->onCancel();
    frames(40);
    EXPECT_LT(menu->snsConfirmId(), 0);
    EXPECT_LT(menu->snsLoginId(), 0) << "no login after a refusal";
    EXPECT_LT(menu->messageWindowId(), 0) << "no question asked";
    EXPECT_FALSE(db::isMenuGlobalFlagSet(20));
    // The menu has to undo the change in both places, its own list and the stored option, or the
    // row would show a state that is not in force.
    EXPECT_EQ(menu->list().values[row], 1);
    EXPECT_EQ(util::getOptionValue(10), 1);
    for (std::int32_t id : {12, 13, 14}) {
        GuiMainConfigListCell* cell = menu->cellOfRow(menu->list().findRow(id));
        ASSERT_NE(cell, nullptr) << id;
        EXPECT_EQ(cell->valueColour, GuiMainConfigListCell::kValueDisabled) << id;
    }
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// Terms read to the end (the demo's pages fit at once) and accepted, then the question's first
// answer: the terms count as accepted from then on and the login opens.
TEST_F(GuiMainConfigMenuTest, AcceptedTermsAreRememberedAndGoOnToTheLogin) {
    config->setFlag(16, false);  // option 10 reads 1 (off)
    GuiMainConfigMenu* menu = open();
    menu->setCursorRow(menu->list().findRow(10));
    press(kDecide);
    frames(20);
    press(kUp);
    press(kDecide);
    ASSERT_GE(menu->snsConfirmId(), 0);
    GuiSnsRuleWindow* rules = nullptr;
    // Its list fades in after a second.
    for (int i = 0; i < 120 && !rules; ++i) {
        frame();
        for (std::int32_t id = 0; id < 256 && !rules; ++id)
            if (auto* w = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(id, false)))
                if (w->stateByte() == GuiProduct::kActive) rules = w;
    }
    ASSERT_NE(rules, nullptr);
    // Stands for the accepting press at the end of the terms. This alone accepts nothing; it leads
    // to the question that is looked for next.
    rules->onDecide();
    GuiMessageWindow* question = nullptr;
    for (int i = 0; i < 60 && !question; ++i) {
        frame();
        // The question is found by its message, the first part of "$sys_sns002". The message
        // pointer is tested before a string is made from it, because a std::string must not be
        // built from null. Waiting for the active state makes sure that the press below reaches
        // the question.
        for (std::int32_t id = 0; id < 256 && !question; ++id)
            if (auto* w = window(id))
                if (w->message() && std::string(w->message()) == "Agree?" && w->stateByte() == GuiProduct::kActive)
                    question = w;
    }
    ASSERT_NE(question, nullptr) << "the question after the terms";
    EXPECT_FALSE(db::isMenuGlobalFlagSet(20)) << "not before the answer";
    // The cursor stands on the first answer, "Agree", so a plain decide accepts.
    press(kDecide);
    frames(20);
    EXPECT_TRUE(db::isMenuGlobalFlagSet(20));
    EXPECT_LT(menu->snsConfirmId(), 0);
    EXPECT_GE(menu->snsLoginId(), 0) << "straight on to the login";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// In the big-font layout a choice list's rows stand 38 apart (28 otherwise) and its labels
// are drawn at 4/3 with the scaled-text flag.
TEST_F(GuiMainConfigMenuTest, BigFontChoiceRowsStandThirtyEightApart) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big);
        // The font is set before the list is built, because the constructor already places the
        // rows.
        manager->setLargeFont(big);
        frame();
        GuiMainConfigOptionListNormal list(0, 0);
        ASSERT_EQ(list.rowCount(), 4);
        // Row 3 stands at 4 + 38 x 3 + 3 = 121 with the big font and at 4 + 28 x 3 + 2 = 90
        // otherwise.
        const float pitch = big ? 38.0f : 28.0f, offset = big ? 3.0f : 2.0f;
        for (std::int32_t row = 0; row < 4; ++row) {
            GuiTextLabel* label = list.rowLabel(row);
            ASSERT_NE(label, nullptr) << row;
            EXPECT_FLOAT_EQ(label->position.y, 4.0f + pitch * float(row) + offset) << row;
            EXPECT_FLOAT_EQ(label->scaleY, big ? 4.0f / 3.0f : 1.0f) << row;
            EXPECT_EQ((label->textOptions & 0x20u) != 0, big) << row;
        }
    }
    // The loop ends with the big font on, so the normal one is put back here.
    manager->setLargeFont(false);
    frame();
}

// What the picture services were asked to do. made holds option and language of each request, and
// resetsBeforeDraw keeps the context's reset count as it was during the last draw.
struct PictureJournal {
    std::vector<std::pair<std::int32_t, std::int32_t>> made;
    std::int32_t draws = 0, released = 0;
    std::uint32_t resetsBeforeDraw = 0;
};
PictureJournal gPictures;
// Its address serves as the picture handle; its value is not used.
int gPicture = 0;

// The controls picture of option 24 is asked of the services for the text language, drawn by
// them between the context's flush and its state reset, and released with the screen.
TEST_F(GuiMainConfigMenuTest, ThePadPictureIsAskedForTheLanguageAndDrawnBetweenAFlushAndAReset) {
    // SetUp clears gRec but not this journal, so the test does it itself.
    gPictures = PictureJournal{};
    ConfigMenuServices s = recorders();
    s.createPicture = [](std::int32_t option, std::int32_t language) -> void* {
        gPictures.made.push_back({option, language});
        return &gPicture;
    };
    s.drawPicture = [](void* picture) {
        EXPECT_EQ(picture, &gPicture);
        ++gPictures.draws;
        // Read inside the draw call. If the screen reset the context before drawing, this count
        // would already be one higher than the one taken by the test.
        gPictures.resetsBeforeDraw = getGuiManager()->getRenderContext().getResetCount();
    };
    s.releasePicture = [](void*) { ++gPictures.released; };
    setConfigMenuServices(s);
    // Done step by step because region() fixes the language at 1, and a different one is needed to
    // see that the screen passes it on.
    main::testing::resetRegionSettings();
    main::setArea(1);
    main::setLanguage(5);
    main::markRegionSettingsReady();
    // The expected value is the index the settings report, not the 5 set above, as the screen has
    // to ask for the picture by that index.
    const std::int32_t language = main::getLanguageIndex();
    {
        auto* screen = new GuiMainConfigOptionListConfigPadImage(24);
        // The request comes from the constructor: the screen has not been opened yet.
        ASSERT_EQ(gPictures.made.size(), 1u);
        EXPECT_EQ(gPictures.made[0].first, 24);
        EXPECT_EQ(gPictures.made[0].second, language);
        screen->open(false, true);
        frames(20);
        const std::uint32_t resets = manager->getRenderContext().getResetCount();
        // Called directly, so that exactly one draw is counted. The frames before it moved the
        // screen on without drawing the picture.
        screen->picture()->drawBeforeChildren(0);
        EXPECT_EQ(gPictures.draws, 1);
        EXPECT_EQ(gPictures.resetsBeforeDraw, resets) << "drawn before the reset";
        EXPECT_EQ(manager->getRenderContext().getResetCount(), resets + 1) << "and the state reset after it";
        manager->destroyProduct(screen->getId(), true);
        frame();
    }
    EXPECT_EQ(gPictures.released, 1);
    // The second picture is the keyboard's.
    auto* keys = new GuiMainConfigOptionListConfigPadImage(27);
    ASSERT_EQ(gPictures.made.size(), 2u);
    EXPECT_EQ(gPictures.made[1].first, 27);
    manager->destroyProduct(keys->getId(), true);
    frame();
}

TEST_F(GuiMainConfigMenuTest, KindTwoClosesOnlyAMenuWithAParent) {
    GuiMainConfigMenu* menu = open();
    // open() gives the menu no parent, so this covers the case in which the notice has to be
    // ignored.
    menu->onManagerNotify(2, 0, 0);
    frames(5);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "no parent: ignored";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainConfigMenuTest, TheCreditRollTextIsACopyWithLineBreaks) {
    GuiMainConfigOptionCreditRoll roll(26);
    // "@r" becomes a carriage return and a line feed, while "@x" is no known mark and stays as it
    // is.
    EXPECT_STREQ(roll.creditText(), "a\r\nb@xc");
    EXPECT_TRUE(roll.showBackHint());
    // Reads the same id from the table once more. Had the conversion worked on the table's own
    // bytes, the line break would show here and every later reader would get it too.
    GuiString again;
    again.set("$f_con_credit");
    EXPECT_STREQ(again.text(), "a@rb@xc") << "the table's text is unchanged";
    roll.open(false, true);
    frames(20);
    ASSERT_NE(roll.backHint(), nullptr);
    EXPECT_FLOAT_EQ(roll.backHint()->position.x, 500.0f);
    EXPECT_FLOAT_EQ(roll.backHint()->position.y, 636.0f);
    ASSERT_NE(roll.creditRoll(), nullptr);
    // The roll is a product of its own inside this one. The host keeps the focus, so it decides
    // which buttons reach the roll and stop it.
    EXPECT_EQ(manager->getFocusProduct(), &roll) << "the host keeps the pad";
    press(kLeft | kUp);
    EXPECT_EQ(roll.creditRoll()->stateByte(), GuiProduct::kActive) << "directions do not stop it";
    press(kDecide);
    EXPECT_NE(roll.creditRoll()->stateByte(), GuiProduct::kActive);
    frames(20);
    EXPECT_EQ(roll.creditRoll(), nullptr);
    EXPECT_EQ(roll.stateByte(), GuiProduct::kClosed) << "the host closes with its roll";
    // Options 21 and 26 share this class, and the hint on how to go back belongs to 26 but not to
    // 21.
    GuiMainConfigOptionCreditRoll shortRoll(21);
    EXPECT_FALSE(shortRoll.showBackHint());
}

TEST_F(GuiMainConfigMenuTest, TheAssignableKeysAndTheDisplayOrder) {
    // The list below samples the table on both sides. Code 29 is one of the refused keys and is
    // used again in the notice test; 0 and 255 check the ends of the code range.
    EXPECT_EQ(KeyAssignTable::assignableCount(), 108);
    struct Key {
        std::uint32_t code;
        bool assignable;
    } keys[] = {{1, true},   {28, true},  {29, false}, {30, true},  {56, false}, {57, true},  {69, false},
                {70, false}, {88, true},  {157, false}, {184, false}, {199, true}, {219, false}, {220, false},
                {221, true}, {0, false},  {255, false}};
    for (const Key& k : keys) EXPECT_EQ(KeyAssignTable::isAssignable(k.code), k.assignable) << k.code;
    // With the opposite layout, display entries 12 and 13 trade their places in the key table;
    // without it the index passes through unchanged.
    EXPECT_EQ(KeyAssignTable::tableIndex(12, true), 13);
    EXPECT_EQ(KeyAssignTable::tableIndex(13, true), 12);
    EXPECT_EQ(KeyAssignTable::tableIndex(12, false), 12);
    EXPECT_EQ(KeyAssignTable::glyphOffset(0), 17);
    EXPECT_EQ(KeyAssignTable::glyphOffset(23), 21);
}

// Adds what the key screen needs: the keyboard device, a known key table, the normal confirm
// layout and a clock that moves when the test moves it.
class KeyAssignTest : public GuiMainConfigMenuTest {
protected:
    void SetUp() override {
        GuiMainConfigMenuTest::SetUp();
        keyboard = io::keyboard::getKeyboardDevice();
        ASSERT_NE(keyboard, nullptr);
        // Entry i holds code 40 + i, so the codes are distinct and a code tells its entry: 45
        // belongs to entry 5 and 52 to entry 12.
        for (std::uint32_t i = 0; i < 24; ++i) gRec.keys[i] = 40 + i;
        savedOpposite = confirmLayoutOppositeFlag.load();
        confirmLayoutOppositeFlag = false;
        clock = std::make_unique<plat::os::testing::ManualClock>();
        // Starts the clock 2000 ms before a 32-bit millisecond counter wraps at 2^32. The ull
        // suffix keeps the product in 64 bits, which its microseconds need.
        clock->SetMicroseconds((0x100000000ull - 2000) * 1000);  // the u32 milliseconds wrap soon
    }
    void TearDown() override {
        clock.reset();
        confirmLayoutOppositeFlag = savedOpposite;
        io::setKeyboardDeviceHolder(nullptr);
        GuiMainConfigMenuTest::TearDown();
    }
    // Sets the key's state, has the device read it and then runs a frame for the screen to look at
    // it. The order matters, because a frame before the update would still show the old state.
    void key(std::uint32_t code, bool down) {
        plat::input::testing::setKey(code, down);
        keyboard->update();
        frame();
    }
    GuiMainConfigOptionListConfigKeyAssign* openScreen() {
        auto* s = new GuiMainConfigOptionListConfigKeyAssign(23);
        s->open(false, true);
        frames(20);
        return s;
    }
    io::keyboard::IKeyboardDevice* keyboard = nullptr;
    bool savedOpposite = false;
    std::unique_ptr<plat::os::testing::ManualClock> clock;
};

TEST_F(KeyAssignTest, AKeyIsTakenOnlyAfterEveryKeyWasReleased) {
    auto* s = openScreen();
    plat::input::testing::setKey(30, true);  // held when the prompt opens
    // No frame runs here: the device knows the key is down before decide opens the prompt.
    keyboard->update();
    press(kDecide);
    ASSERT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kWaitingKey);
    frames(3);
    EXPECT_EQ(gRec.keys[0], 40u) << "the held key is ignored";
    key(30, false);
    key(30, true);
    frames(3);
    EXPECT_EQ(gRec.keys[0], 30u);
    EXPECT_EQ(gRec.keySaves, 1);
    EXPECT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kIdle);
    // Key states are set through a free function and do not belong to the fixture, so the key is
    // let go before the test ends.
    key(30, false);
    manager->destroyProduct(s->getId(), true);
    frame();
}

TEST_F(KeyAssignTest, ControlShowsTheNoticeForThreeSecondsAcrossTheClockWrap) {
    auto* s = openScreen();
    press(kDecide);
    frames(2);
    key(29, true);
    EXPECT_GE(s->invalidNoticeId(), 0);
    // A refused key does not end the prompt; the player can press another one while the notice
    // shows.
    EXPECT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kWaitingKey);
    key(29, false);
    // After 2999 ms the 32-bit counter has wrapped and reads 999. Only an unsigned difference
    // gives the true 2999, and 2 ms more pass the limit of 3000. A plain comparison of the two
    // readings would close the notice too early or keep it.
    clock->AdvanceMilliseconds(2999);
    frame();
    EXPECT_GE(s->invalidNoticeId(), 0) << "still shown";
    clock->AdvanceMilliseconds(2);  // the notice was shown before the wrap
    frame();
    EXPECT_LT(s->invalidNoticeId(), 0);
    EXPECT_EQ(gRec.keySaves, 0);
    manager->destroyProduct(s->getId(), true);
    frame();
}

TEST_F(KeyAssignTest, AKeyOfAnotherEntryAsksToSwap) {
    for (const std::int32_t choice : {0, 1}) {
        SCOPED_TRACE(choice);
        // The first pass swaps two entries and saves, so the table and the count are set up again
        // for the second.
        for (std::uint32_t i = 0; i < 24; ++i) gRec.keys[i] = 40 + i;
        gRec.keySaves = 0;
        auto* s = openScreen();
        press(kDecide);
        frames(2);
        key(45, true);  // entry 5's key
        key(45, false);
        frames(3);
        ASSERT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kSwapQuestion);
        answer(s->messageWindowId(), choice);
        EXPECT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kIdle);
        // "Swap" gives entry 0 the code 45 and hands its old 40 to entry 5, both in a single save.
        // "Keep" leaves the two as they were and saves nothing.
        EXPECT_EQ(gRec.keys[0], choice == 0 ? 45u : 40u);
        EXPECT_EQ(gRec.keys[5], choice == 0 ? 40u : 45u);
        EXPECT_EQ(gRec.keySaves, choice == 0 ? 1 : 0);
        manager->destroyProduct(s->getId(), true);
        frame();
    }
}

TEST_F(KeyAssignTest, TheOwnKeyChangesNothingAndTheOppositeLayoutWritesRightButtonDown) {
    auto* s = openScreen();
    press(kDecide);
    frames(2);
    key(40, true);
    key(40, false);
    frames(3);
    EXPECT_EQ(s->mode(), GuiMainConfigOptionListConfigKeyAssign::kIdle);
    EXPECT_EQ(gRec.keySaves, 0);
    manager->destroyProduct(s->getId(), true);
    frame();
    // Set before the second screen is made, which then works with the swapped table places.
    confirmLayoutOppositeFlag = true;
    s = openScreen();
    // A column has 12 entries, so 12 steps down end where they began. Repeats wrap here, whereas
    // in the menu's list a held direction stops at the end.
    for (int i = 0; i < 12; ++i) press(0, kDown);  // wraps within the column to entry 0 again
    EXPECT_EQ(s->cursor(), 0);
    press(0, kRight);
    EXPECT_EQ(s->cursor(), 12);
    press(kDecide);
    frames(2);
    key(30, true);
    key(30, false);
    frames(3);
    // Display entry 12 leads to table entry 13 in this layout, and entry 12 keeps its 40 + 12 =
    // 52.
    EXPECT_EQ(gRec.keys[13], 30u) << "display entry 12 is RightButtonDown";
    EXPECT_EQ(gRec.keys[12], 52u);
    manager->destroyProduct(s->getId(), true);
    frame();
}

TEST_F(KeyAssignTest, ResetRestoresTheBuiltInKeysAndCancelTheGlyphOption) {
    config->setFlag(26, false);
    auto* s = openScreen();
    EXPECT_TRUE(config->testFlag(26)) << "keyboard glyphs while open";
    // Counts how often the label of entry 7 has looked up its text. Exactly one more after the
    // reset shows that the label was refreshed, and not more than once.
    const std::int32_t before = s->labelResolves(7);
    press(0x40);
    answer(s->messageWindowId(), 0);
    EXPECT_EQ(gRec.resets, 1);
    EXPECT_EQ(gRec.keys[0], 16u);
    EXPECT_EQ(s->labelResolves(7), before + 1);
    // Opening the screen switched flag 26 on, so leaving it has to bring back the false it had
    // before.
    press(kCancel);
    EXPECT_FALSE(config->testFlag(26));
    manager->destroyProduct(s->getId(), true);
    frame();
}

TEST_F(KeyAssignTest, DecidingOptionTwentyFiveRefreshesTheGlyphsBeforeTheMenuTakesIt) {
    config->setFlag(26, false);
    auto* keys = openScreen();  // sets option 25 to 1 while open
    const std::int32_t before = keys->labelResolves(12);
    GuiMainConfigOptionListNormal glyphs(25, 1);
    glyphs.open(false, true);
    frames(20);
    // handleInput is called directly and no menu is there to take the result. The flag and the
    // refreshed labels can therefore come from the decision itself.
    glyphs.handleInput(kDecide, 0);
    EXPECT_EQ(glyphs.getResult(), 1);
    EXPECT_TRUE(config->testFlag(26));
    EXPECT_GT(keys->labelResolves(12), before) << "every screen refreshed its fonts";
    manager->destroyProduct(keys->getId(), true);
    frame();
}

// One text with the results of two separate cuts. The language number picks the characters that
// count as a full stop and as an opening parenthesis.
struct CutCase {
    const char* what;
    std::int32_t language;
    const char* text;
    const char* help;   // after the first-sentence cut
    const char* value;  // after the parenthesis cut
};

TEST(GuiConfigTextTest, LineBreaksAndCutsWalkByCharacters) {
    char out[64];
    // The length stays 7, since the two characters "@r" give way to two line break characters.
    EXPECT_EQ(util::copyWithLineBreaks(out, sizeof out, "a@rb@xc"), 7u);
    EXPECT_STREQ(out, "a\r\nb@xc");
    // A lead byte's trail "@" is not an at sign; a lead byte before the terminator ends it.
    EXPECT_EQ(util::copyWithLineBreaks(out, sizeof out, "\x81@r"), 3u);
    EXPECT_STREQ(out, "\x81@r");
    // The lone lead byte is copied and the walk stops there. Taking the next byte as its trail
    // would step over the terminator.
    EXPECT_EQ(util::copyWithLineBreaks(out, sizeof out, "x\x81"), 2u);
    // Room for two bytes and the terminator. "a" fits, but the two-byte character after it would
    // need a fourth byte, so it is left out whole.
    char tiny[3];
    util::copyWithLineBreaks(tiny, sizeof tiny, "a\x82\xA0");
    EXPECT_STREQ(tiny, "a") << "never half a character";
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x42CD" would be read as one escape. In the case with trail 0x81 the bytes 0x81
    // and "B" look like a Japanese full stop, but 0x81 belongs to the character before, so a
    // search by bytes would cut wrongly. In the Italian case the first sentence also loses its
    // parenthesis.
    const CutCase cases[] = {
        {"ja stop with more", 0, "AB\x81\x42" "CD", "AB\x81\x42", "AB\x81\x42" "CD"},
        {"ja stop at the end", 0, "AB\x81\x42", "AB\x81\x42", "AB\x81\x42"},
        {"ja trail 0x81 before B", 0, "\x82\x81" "B rest", "\x82\x81" "B rest", "\x82\x81" "B rest"},
        {"ja parenthesis", 0, "On\x81\x69x\x81\x6A", "On\x81\x69x\x81\x6A", "On"},
        {"it", 3, "Si (molto). Dopo", "Si.", "Si"},
        {"zh", 10, "A\xA1\x43" "B\xA1\x5D" "C", "A\xA1\x43", "A\xA1\x43" "B"},
        {"en", 1, "One. Two (x)", "One.", "One. Two"},
        {"en no stop", 1, "One", "One", "One"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cuts work in place, so each gets its own copy of the whole text.
        char help[64], value[64];
        std::snprintf(help, sizeof help, "%s", c.text);
        std::snprintf(value, sizeof value, "%s", c.text);
        util::cutFirstSentence(help, c.language);
        util::cutAtOpeningParenthesis(value, c.language);
        EXPECT_STREQ(help, c.help);
        EXPECT_STREQ(value, c.value);
    }
}

}  // namespace
}  // namespace vireo::gui::test
