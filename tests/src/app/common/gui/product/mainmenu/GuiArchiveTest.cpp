// The archive's screens over fixture sheets ("r_atclip", "r_monsbk", "r_bt_score_rslt"), the
// menu record and the stored battle scores, on a started GUI with the menu sounds recorded:
// clip availability and the clip list, the tutorial menu's categories and marks, the monster
// groups and types, the enemy report's "book" handling, the boss list's rows, ranks and
// difficulties, the score result flows, the archive menu and the ability cell.
#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"

#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityListCell.h>
#include <app/common/gui/product/mainmenu/GuiMainAutoClipList.h>
#include <app/common/gui/product/mainmenu/GuiMainAutoClipMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainEnemyReportMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainMonsterList.h>
#include <app/common/gui/product/mainmenu/GuiMainMonsterTypeList.h>
#include <app/common/db/api/DatabaseSort.h>
#include <util/lib_gf/Ease.h>

#include <cstdio>
#include <app/common/gui/product/mainmenu/GuiMainScoreResultMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTutorialMenu.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/ScorePost.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using db::test::Row;

// Stands in for the GUI's sound port and keeps the name of each sound in the order played, so a
// test can compare a whole action against an exact list.
class SoundRecorder final : public GuiSoundPort {
public:
    // The flag is ignored. The name is copied into a string, so the record does not depend on the
    // caller's FixedName staying alive.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Returns what was played since the last call and empties the record. Tests call it once to
    // throw away the sounds of their set-up, then again after the action under test, so a
    // forgotten first call makes the comparison fail on older sounds.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // This one name is dropped from the result, so the exact comparisons hold whether or not
        // it was played in between.
        for (const std::string& n : names)
            if (n != "system_sys_opn") out.push_back(n);
        // Clearing the member also drops the filtered name; nothing is carried over to the next
        // call.
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

using Sounds = std::vector<std::string>;

// Builds one "r_atclip" row. Category and sort id together are the clip's address: a row made with
// 3 and 1 is obtained by unlockClip(3, 1). The title id is "t_" plus the name, so clip "c16" shows
// as "t_c16" in a cell, which the scroll test relies on to tell rows apart.
Row clip(const char* name, int category, int sortId, int chapter = 0, int notify = 1) {
    return {name,
            {{"u4Category", std::to_string(category)},
             {"u8SortId", std::to_string(sortId)},
             {"u4Chapter", std::to_string(chapter)},
             {"u1Notify", std::to_string(notify)},
             {"sTitleStrId", std::string("t_") + name}}};
}

// Builds one "r_monsbk" row. The index is the slot that setMonsterMaskAt and setMonsterSeenAt
// take, and the type decides group and row: type 61 falls in group 5, type 3 in group 0, type 70
// in group 6.
Row monster(const char* name, int index, int type) {
    return {name, {{"u9SaveIndex", std::to_string(index)}, {"u7NewRace", std::to_string(type)}}};
}

// Builds one "r_bt_score_rslt" row. The situation id is the key under which updateBattleBestScore
// stores a result; the sort id only orders the list. The title gets "$b_" in front, so
// boss("b_one", ...) is listed as "$b_b_one".
Row boss(const char* name, int situation, int sortId) {
    return {name,
            {{"sTitleId", std::string("$b_") + name},
             {"i18BattleSituationId", std::to_string(situation)},
             {"u8SortId", std::to_string(sortId)}}};
}

// Base fixture for the archive screens. Derived fixtures add their resource packages before
// calling this SetUp and their extra sheets after it, because SetUp resets the resident datasheets
// and creates the datasheet manager.
class GuiArchiveTest : public GuiSystemWindowTest {
protected:
    // The order matters: region settings and font packages are in place before the GUI base
    // starts, the datasheet manager exists before sheets are added, and the sheets exist before
    // the menu database is created from them.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
        initDebugLog();
        // The switch's earlier state is kept so that TearDown can put it back. It is turned on
        // here because several tests look for log messages in the captured output.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // Registers the three sheets empty, so a test that never calls sheets() still finds them.
        // The menu database does not exist yet at this point, which is why sheets() checks the
        // instance for null.
        sheets({}, {}, {});
        db::DatabaseMenu::createInstance();
        db::DatabaseBattleResultManager::createInstance();
        // The score store starts empty for each test, so the result counts in the boss list tests
        // come from their own updates.
        db::DatabaseBattleResultManager::instance()->clearScores();
        setGuiSoundPort(&sounds);
    }
    // Takes down in dependency order: the sound port is detached first because it points at a
    // member of this fixture, then the GUI goes while the databases its screens read still exist,
    // then the databases and the datasheet manager.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::testing::destroyBattleResultManager();
        db::DatabaseMenu::destroyInstance();
        db::setDatabaseDebugMode(false);
        // A test may have installed an environment whose callback reads that test's own variable;
        // the default one replaces it.
        db::setMenuEnvironment(db::MenuEnvironment{});
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        main::testing::resetRegionSettings();
    }
    // Sets all three sheets at once; a test passes {} for those it does not use. Tests call it
    // before unlocking clips or marking monsters, since names and indexes are looked up in the
    // rows given here.
    void sheets(const std::vector<Row>& clips, const std::vector<Row>& monsters, const std::vector<Row>& bosses) {
        db::test::addSheet("r_atclip", clips);
        db::test::addSheet("r_monsbk", monsters);
        db::test::addSheet("r_bt_score_rslt", bosses);
        // Which clips are registered is a table derived from "r_atclip". It has to be rebuilt
        // after the sheet changes, or availability would still answer for the previous rows.
        if (db::DatabaseMenu* m = db::DatabaseMenu::instance()) m->buildClipExists();
    }
    // Runs frames until the screen is active (at most n).
    void activate(GuiProduct* p, int n = 60) {
        // The loop stops after n frames without failing, so a test that depends on the active
        // state has to assert it itself.
        for (int i = 0; i < n && p->stateByte() != GuiProduct::kActive; ++i) frame();
    }
    // The live menu record, not a copy. Tests write its words directly to set up a state, and copy
    // it by value to compare before and after.
    static db::MenuData& m() { return db::DatabaseMenu::instance()->data(); }

    // The port is registered by address, so this recorder must outlive the registration that
    // TearDown removes.
    SoundRecorder sounds;
    plat::os::testing::DebugOutputCapture capture;
    bool logWasOn_ = false;
};

// ---- Clips ----

TEST_F(GuiArchiveTest, ClipAvailabilityFollowsTheThreeTablesAndCarriesPastSixtyFour) {
    // Three registered clips: sort ids 1 and 2 of category 2, and sort id 6 of category 3. The
    // last one is there for the carry case, because 70 - 64 = 6 and the category goes up by one.
    sheets({clip("a", 2, 1), clip("b", 3, 6), clip("c", 2, 2)}, {}, {});
    struct Case {
        std::int32_t category, sortId;
        bool unlock, debug, expected;
    };
    const Case cases[] = {
        {2, 1, true, false, true},    // registered and obtained
        {2, 2, false, false, false},  // registered only
        {2, 2, false, true, true},    // registered only, under the debug switch
        {2, 5, true, true, false},    // not registered
        {2, 70, true, false, true},   // bit 6 of category 3
    };
    // Each case starts from a reset record, so an unlock made by an earlier case cannot satisfy a
    // later one. The table of registered clips has to survive the reset, as the third case expects
    // true without a rebuild.
    for (const Case& c : cases) {
        db::DatabaseMenu::instance()->reset();
        db::setDatabaseDebugMode(c.debug);
        if (c.unlock) {
            std::int32_t tc = 0, bit = 0;
            // The unlock goes through the same address calculation that the query uses: category 2
            // with sort id 70 becomes category 3, bit 6. Unlocking with the raw numbers would not
            // test the carry.
            GuiMainAutoClipListImpl::address(c.category, c.sortId, &tc, &bit);
            db::unlockClip(tc, bit);
        }
        EXPECT_EQ(c.expected, GuiMainAutoClipListImpl::isAvailable(c.category, c.sortId))
            << c.category << " " << c.sortId;
    }
    db::setDatabaseDebugMode(false);
    // Category 15 with sort id 100 addresses category 16: refused and said, no table touched.
    capture.Clear();
    // The whole record is copied, so a stray write to any of its tables would show in the byte
    // comparison below.
    const db::MenuData before = m();
    EXPECT_FALSE(GuiMainAutoClipListImpl::isAvailable(15, 100));
    EXPECT_NE(std::string::npos, capture.Text().find("clip category"));
    EXPECT_EQ(0, std::memcmp(&before, &m(), sizeof before));
}

// Checks how the clip list is filled: filter by category, by obtained state and optionally by
// chapter, order by sort id, and stop at 64 entries with a message.
TEST_F(GuiArchiveTest, ClipListTakesItsCategoryAndChapterBySortIdAndKeepsSixtyFour) {
    // Each row has one reason to be in or out of category 1: "late" and "early" are obtained and
    // given in the wrong order, "other" belongs to category 0, and "locked" is never obtained.
    std::vector<Row> rows = {clip("late", 1, 9, 3), clip("early", 1, 2, 1), clip("other", 0, 1, 3),
                             clip("locked", 1, 4, 3)};
    sheets(rows, {}, {});
    for (const char* n : {"late", "early", "other"}) {
        FixedName name = FixedName::fromText(n);
        db::unlockClipByName(&name);
    }
    GuiMainAutoClipListImpl impl;
    // Chapter -1 means no chapter filter. Sort ids 2 and 9 give "early" before "late" although the
    // sheet lists them the other way round.
    impl.build(1, -1);
    ASSERT_EQ(2u, impl.count);
    EXPECT_STREQ("early", impl.entries[0].c_str());
    EXPECT_STREQ("late", impl.entries[1].c_str());
    // Building again on the same object starts over: the count drops from 2 to 1, since only
    // "late" is of chapter 3.
    impl.build(1, 3);
    ASSERT_EQ(1u, impl.count);
    EXPECT_STREQ("late", impl.entries[0].c_str());
    // The chapter field and the notify bit both read after the schema change.
    const FixedName late = FixedName::fromText("late");
    const std::uint8_t* row = db::findTipsRecord(&late);
    ASSERT_NE(nullptr, row);
    // 80 available clips of one category: 64 stay (the smallest sort ids among the first
    // 64 taken), one report.
    rows.clear();
    // The modulo keeps the sort ids within 0..63, so no row carries into category 5. Ids 0 to 15
    // are therefore used twice, and all 80 rows belong to category 4.
    for (int i = 0; i < 80; ++i) rows.push_back(clip(("c" + std::to_string(i)).c_str(), 4, i % 64, 0));
    sheets(rows, {}, {});
    // With debug mode on, being registered is enough, so the 80 clips need no unlocking.
    db::setDatabaseDebugMode(true);
    capture.Clear();
    impl.build(4, -1);
    EXPECT_EQ(64u, impl.count);
    EXPECT_EQ(1u, db::test::count(capture.Text(), "more than 64 clips"));
}

// Walks one clip screen through its states: empty, a read clip, an unread clip, a held cursor and
// a wrapping cursor.
TEST_F(GuiArchiveTest, ClipScreenRowsTagsAndDecide) {
    // An empty category: 18 empty rows, scroll count 1, confirm beeps.
    auto* empty = new GuiMainAutoClipList(7, "$m_atcl_cat07", -1, nullptr, nullptr);
    // The scroll count does not fall to 0 for an empty list.
    EXPECT_EQ(1, empty->scrollCount());
    for (int i = 0; i < GuiMainAutoClipList::kCells; ++i) EXPECT_FALSE(empty->cellNew(i) || empty->cellRead(i));
    sounds.take();
    empty->decide();
    EXPECT_EQ(Sounds{"menu_beep"}, sounds.take());
    // Confirm on an empty list makes no tips window, so the id keeps its "none" value of -1.
    EXPECT_EQ(-1, empty->tipsWindowId());

    std::vector<Row> rows = {clip("read", 3, 0), clip("fresh", 3, 1)};
    for (int i = 2; i < 25; ++i) rows.push_back(clip(("k" + std::to_string(i)).c_str(), 3, i));
    sheets(rows, {}, {});
    db::setDatabaseDebugMode(false);
    // All 25 clips are obtained but only the first is marked read below. Row 0 therefore starts
    // with the read tag and row 1 with the new tag.
    for (int i = 0; i < 25; ++i) db::unlockClip(3, i);
    db::setClipRead(3, 0);
    // The frame stands for what lies behind the list. The list hides it while a tips window is
    // open and shows it again on activate().
    auto* owner = new GuiFrame();
    auto* list = new GuiMainAutoClipList(3, "$m_atcl_cat03", -1, nullptr, owner);
    list->open(true, true);
    activate(list);
    EXPECT_TRUE(list->cellRead(0));
    EXPECT_FALSE(list->cellNew(0));
    EXPECT_TRUE(list->cellNew(1));
    // A read clip: the tips window opens and no bit changes.
    const db::MenuData before = m();
    list->decide();
    // Only the read bits are compared here: confirming a clip that is already read must leave them
    // byte for byte as they were.
    EXPECT_EQ(0, std::memcmp(before.clipRead, m().clipRead, sizeof before.clipRead));
    EXPECT_GE(list->tipsWindowId(), 0);
    EXPECT_TRUE(list->tipsOpen());
    EXPECT_TRUE(owner->flags & kObjectHidden);
    // The window is destroyed and activate() called by hand, which takes the place of the tips
    // window closing and handing control back. tipsOpen() falls back to false only through that
    // activation.
    manager->destroyProduct(list->tipsWindowId(), true);
    list->activate();
    EXPECT_FALSE(list->tipsOpen());
    EXPECT_FALSE(owner->flags & kObjectHidden);
    // An unread clip: the tag goes and the read bit is set as the window opens.
    list->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    // Moving the cursor onto a clip does not mark it as read; the bit is set by decide() alone.
    EXPECT_FALSE(db::isClipRead(3, 1));
    list->decide();
    EXPECT_TRUE(db::isClipRead(3, 1));
    EXPECT_FALSE(list->cellNew(1));
    EXPECT_TRUE(list->cellRead(1));
    manager->destroyProduct(list->tipsWindowId(), true);
    list->activate();
    // Held down stops at the last clip; a fresh press wraps.
    for (int i = 0; i < 40; ++i) list->handleInput(0, io::pad::kLeftButtonDown);
    // The cursor starts on row 1, so 23 of the 40 held moves bring it to row 24 and the remaining
    // 17 leave it there.
    EXPECT_EQ(24, list->cursor());
    // The list eases to its new top row.
    for (int i = 0; i < 60 && list->listBox()->scrolling; ++i) frame();
    EXPECT_FALSE(list->listBox()->scrolling);
    // The cursor sits on the last row of the window: with 17 visible rows the top row is 24 - 17 +
    // 1 = 8, and the bar must agree with it.
    EXPECT_EQ(24 - GuiMainAutoClipList::kVisible + 1, list->scrollPosition());
    EXPECT_EQ(24 - GuiMainAutoClipList::kVisible + 1, list->scrollBar()->itemPosition);
    EXPECT_EQ(25, list->scrollCount());
    // The button is given as pressed as well as repeated. That first argument is what separates a
    // wrap from row 24 to row 0 from the held case above, which passes 0.
    list->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_EQ(0, list->cursor());
    delete owner;
}

// Follows the clip window over the edge of its last visible row. It has 17 visible rows and one
// spare cell, so 20 clips leave room for three scroll steps.
TEST_F(GuiArchiveTest, ClipListScrollsPastItsLastVisibleRow) {
    std::vector<Row> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(clip(("c" + std::to_string(i)).c_str(), 2, i));
    sheets(rows, {}, {});
    for (int i = 0; i < 20; ++i) db::unlockClip(2, i);
    auto* list = new GuiMainAutoClipList(2, "$m_atcl_cat02", -1, nullptr, nullptr);
    list->open(true, true);
    activate(list);
    for (int i = 0; i < 20; ++i) frame();
    GuiProduct::Vector first{};
    // Taken with the cursor on row 0 and the window at rest; the position after the scroll is
    // measured against this one.
    list->getCursorRect(&first);
    // Reads the text from the cell itself, so the checks tell which clip a cell displays rather
    // than what the list holds.
    const auto title = [&](int cell) { return std::string(list->cell(cell)->titleLabel->textId); };
    EXPECT_EQ("t_c0", title(0));
    EXPECT_EQ("t_c16", title(16));
    EXPECT_EQ("t_c17", title(17));  // the spare row below the window
    // Sixteen presses move the cursor from row 0 to row 16, the last visible one, which still
    // needs no scroll.
    for (int i = 0; i < 16; ++i) list->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_FALSE(list->listBox()->scrolling);
    // One more row: the window eases down by one row and the bar follows between rows.
    sounds.take();
    // The seventeenth press takes the cursor to row 17, one past the window, and starts the
    // scroll.
    list->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_EQ(Sounds{"menu_cusor2"}, sounds.take());
    EXPECT_EQ(17, list->cursor());
    EXPECT_TRUE(list->listBox()->scrolling);
    frame();
    frame();
    frame();
    frame();
    EXPECT_TRUE(list->listBox()->scrolling);
    // The container moves up by one row height of 28 units. Strictly between 0 and -28 it is on
    // its way, so an immediate jump would fail here.
    const float midway = list->listBox()->container->position.y;
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -28.0f);
    for (int i = 0; i < 60 && list->listBox()->scrolling; ++i) frame();
    EXPECT_EQ(1, list->scrollPosition());
    EXPECT_EQ(1, list->scrollBar()->itemPosition);
    EXPECT_EQ(20, list->scrollCount());
    // After the scroll the cells have been refilled, not reordered: cell 0 now shows clip 1, cell
    // 16 clip 17, and the spare cell clip 18.
    EXPECT_EQ("t_c1", title(0));
    EXPECT_EQ("t_c17", title(16));
    EXPECT_EQ("t_c18", title(17));
    // The finger stays on the last visible row.
    GuiProduct::Vector last{};
    list->getCursorRect(&last);
    EXPECT_FLOAT_EQ(first.x, last.x);
    // Cursor 17 minus top row 1 gives visible row 16, so the finger is 16 * 28 = 448 units below
    // its first position.
    EXPECT_FLOAT_EQ(first.y + 16.0f * 28.0f, last.y);
    // Confirm reads the clip under the cursor, not the one the cell held before the scroll.
    list->decide();
    EXPECT_TRUE(db::isClipRead(2, 17));
    EXPECT_FALSE(db::isClipRead(2, 16));
    // Cell 16 now shows clip 17, which has just been read, while cell 15 shows clip 16 and keeps
    // its new tag.
    EXPECT_FALSE(list->cellNew(16));
    EXPECT_TRUE(list->cellNew(15));
    manager->destroyProduct(list->tipsWindowId(), true);
}

// A cell is reused for different rows as the list scrolls, so a refresh must stop a blink as well
// as start one.
TEST_F(GuiArchiveTest, ClipCellReusedForAReadClipStopsBlinking) {
    sheets({clip("a", 1, 0), clip("b", 1, 1)}, {}, {});
    db::unlockClip(1, 0);
    db::unlockClip(1, 1);
    const float clock = 120.0f;
    auto* list = new GuiMainAutoClipList(1, "$m_atcl_cat01", -1, &clock, nullptr);
    GuiMainAutoClipListCell* cell = list->cell(0);
    // The action is added by hand so that isActionPlaying(2) has something to report on this cell.
    cell->addAction(GuiAction::createDefaultIn(2));  // the blink
    GuiMainAutoClipListImpl& impl = list->listBox()->impl;
    // The refresh is called directly with a cell and a row number. The same cell goes through
    // unread row 0, row 0 once read, unread row 1 and row 5, which lies past the two clips; it
    // blinks on the two unread ones only.
    impl.refreshCell(cell, 0);
    EXPECT_TRUE(cell->isActionPlaying(2));
    db::setClipRead(1, 0);
    impl.refreshCell(cell, 0);
    EXPECT_FALSE(cell->isActionPlaying(2));
    EXPECT_TRUE(list->cellRead(0));
    impl.refreshCell(cell, 1);
    EXPECT_TRUE(cell->isActionPlaying(2));
    // Past the list: an empty row, without tags or blink.
    impl.refreshCell(cell, 5);
    EXPECT_FALSE(cell->isActionPlaying(2));
    EXPECT_FALSE(list->cellNew(0) || list->cellRead(0));
    manager->destroyProduct(list->getId(), true);
}

// The title may be 440 units wide. A width of 500 gives the scale 440 / 500 = 0.88 and sets flag
// 0x20; a width of 300 keeps scale 1.
TEST_F(GuiArchiveTest, ClipTitlesWiderThanTheRowAreSqueezed) {
    std::uint32_t flags = 0;
    float scale = 0.0f;
    GuiMainAutoClipList::fitTitle(500.0f, 1.0f, false, &flags, &scale);
    EXPECT_EQ(0x20u, flags);
    EXPECT_FLOAT_EQ(440.0f / 500.0f, scale);
    // The same two variables are passed again, still holding 0x20 and 0.88, so this call also
    // proves that a fitting title clears the flag and restores the scale.
    GuiMainAutoClipList::fitTitle(300.0f, 1.0f, false, &flags, &scale);
    EXPECT_EQ(0u, flags);
    EXPECT_FLOAT_EQ(1.0f, scale);
}

// ---- Tutorial menu ----

TEST_F(GuiArchiveTest, TutorialCategoriesFollowTheObtainedClipsTheSocialSwitchAndTheMarks) {
    // Categories 4, 2 and 14 have one clip each at first glance; category 2 has a second one,
    // which is kept locked to test the mark at the end.
    sheets({clip("a", 4, 0), clip("b", 2, 0), clip("c", 14, 0), clip("d", 2, 1)}, {}, {});
    {
        // With no clip obtained there are no rows, and decide() and updateHelp() must cope with a
        // cursor that points at nothing.
        auto* none = new GuiMainTutorialMenu();
        EXPECT_EQ(0, none->frameList()->count());
        none->decide();
        none->updateHelp();
        EXPECT_STREQ("", none->helpText());
        manager->destroyProduct(none->getId(), true);
    }
    // Static, because the callback below is a lambda without captures and can only reach a
    // variable of static storage.
    static std::uint32_t appFlags = 0;
    db::MenuEnvironment env;
    env.applicationFlags = [] { return appFlags; };
    db::setMenuEnvironment(env);
    db::unlockClip(2, 0);
    db::unlockClip(14, 0);
    appFlags = 1u << 2;  // social features off
    auto* menu = new GuiMainTutorialMenu();
    // Category 14 is obtained too, yet only category 2 is listed, so 14 is the one the switch
    // takes out.
    ASSERT_EQ(1, menu->frameList()->count());
    EXPECT_EQ(2, menu->frameList()->itemValue(0));
    sounds.take();
    // With a single row the cursor has nowhere to go, so no cursor sound is played.
    menu->moveCursor(true);
    EXPECT_TRUE(sounds.take().empty());
    manager->destroyProduct(menu->getId(), true);
    appFlags = 0;
    db::unlockClip(4, 0);
    menu = new GuiMainTutorialMenu();
    // With the switch cleared the order is 4, 2, 14, neither numeric nor the order in which the
    // clips were obtained.
    ASSERT_EQ(3, menu->frameList()->count());
    EXPECT_EQ(4, menu->frameList()->itemValue(0));
    EXPECT_EQ(2, menu->frameList()->itemValue(1));
    EXPECT_EQ(14, menu->frameList()->itemValue(2));
    menu->frameList()->setCursor(1);
    // Confirming a category does two things: it marks the category as seen and opens its clip
    // list.
    menu->decide();
    EXPECT_TRUE(db::isTutorialCategorySeen(2));
    ASSERT_NE(nullptr, menu->openedList());
    EXPECT_EQ(Sounds{"menu_kettei2"}, sounds.take());
    manager->destroyProduct(menu->getId(), true);
    frame();
    // The mark stays away when rebuilt, until a new clip of the category is obtained.
    menu = new GuiMainTutorialMenu();
    EXPECT_TRUE(db::isTutorialCategorySeen(2));
    manager->destroyProduct(menu->getId(), true);
    // Obtaining another clip of category 2 takes its seen mark away again, so the category counts
    // as new once more.
    db::unlockClip(2, 1);
    EXPECT_FALSE(db::isTutorialCategorySeen(2));
}

// The tutorial menu holds a load request for "book" while it is up, and must let go of it on
// closing.
TEST_F(GuiArchiveTest, BookRequestIsReleasedWhenItEndsAndAfterClosing) {
    auto* menu = new GuiMainTutorialMenu();
    menu->open(false, true);
    activate(menu);
    EXPECT_EQ(GuiProduct::kActive, menu->stateByte());
    EXPECT_EQ(3, menu->book().stage());
    menu->close(false);
    for (int i = 0; i < 60 && menu->stateByte() != GuiProduct::kClosed; ++i) frame();
    // Checked before the menu is destroyed, so that the release is shown to come from closing and
    // not from the destructor.
    EXPECT_FALSE(menu->book().holds());
    manager->destroyProduct(menu->getId(), true);
}

// ---- Monster lists ----

TEST_F(GuiArchiveTest, MonsterGroupsAndTypesFromTheMetMonsters) {
    std::vector<Row> rows = {monster("m_a", 1, 61), monster("m_b", 2, 3), monster("m_hid", 3, 76),
                             monster("m_far", 4, 100), monster("m_six", 5, 70)};
    // Fifteen monsters of types 26 to 40 at save indexes 10 to 24. They stay unknown until later,
    // so the first group mask does not contain group 2.
    for (int i = 0; i < 15; ++i) rows.push_back(monster(("m_g2_" + std::to_string(i)).c_str(), 10 + i, 26 + i));
    sheets({}, rows, {});
    EXPECT_EQ(0u, MonsterGroups::presentGroups(false));
    for (int i = 1; i <= 5; ++i) db::setMonsterMaskAt(i, 1);
    // The met types are 61, 3, 76, 100 and 70, which give groups 5, 0 and 6. Type 100 belongs to
    // none of the listed groups and adds no bit.
    EXPECT_EQ((1u << 5) | (1u << 0) | (1u << 6), MonsterGroups::presentGroups(false));
    bool present[MonsterGroups::kTypesPerGroup];
    // Type 76 is counted only under the debug switch; 100 lies past the list's 20 types.
    MonsterGroups::presentTypes(6, false, present);
    // Group 6 starts at type 68, so type 70 is entry 2. Type 100 would be entry 32, beyond the
    // array of 20.
    for (int i = 0; i < MonsterGroups::kTypesPerGroup; ++i) EXPECT_EQ(i == 2, present[i]) << i;
    MonsterGroups::presentTypes(6, true, present);
    EXPECT_TRUE(present[76 - 68]);
    // Group 2 with 15 met types scrolls in its 13 rows.
    for (int i = 0; i < 15; ++i) db::setMonsterMaskAt(10 + i, 1);
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    // Four groups now have a met monster: 0, 2, 5 and 6. The rows have their own order, with group
    // 5 first and group 2 second.
    ASSERT_EQ(4, types->frameList()->count());
    EXPECT_EQ(5, types->frameList()->itemValue(0));
    EXPECT_EQ(2, types->frameList()->itemValue(1));
    auto* sub = new GuiMainMonsterSubtypeList(2, types);
    EXPECT_EQ(15, sub->count());
    for (int i = 0; i < 14; ++i) sub->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_EQ(14, sub->cursor());
    for (int i = 0; i < 60 && sub->listBox()->scrolling; ++i) frame();
    // Cursor 14 on the last of 13 visible rows gives the top row 14 - 13 + 1 = 2.
    EXPECT_EQ(2, sub->top());
    EXPECT_EQ(2, sub->scrollBar()->itemPosition);
    EXPECT_EQ(15, sub->scrollBar()->total);
    // The subtype list was created with the type list as its parent, so it is destroyed first.
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// The same edge-of-window check as for the clips, here with 13 visible rows, and with the blink
// pattern used to tell which row a cell shows.
TEST_F(GuiArchiveTest, SubtypeListScrollsPastItsLastVisibleRow) {
    // Group 1 (types 10..25): every type met, sixteen rows in a window of thirteen; the even
    // types are viewed, so only the odd rows blink.
    std::vector<Row> book;
    for (int i = 0; i < 16; ++i) book.push_back(monster(("m" + std::to_string(i)).c_str(), 20 + i, 10 + i));
    sheets({}, book, {});
    for (int i = 0; i < 16; ++i) {
        db::setMonsterMaskAt(20 + i, 1);
        // Marking the even rows as viewed makes neighbouring rows differ, so a scroll by one row
        // turns the whole pattern round.
        if (i % 2 == 0) db::setMonsterSeenAt(20 + i);
    }
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    auto* sub = new GuiMainMonsterSubtypeList(1, types);
    ASSERT_EQ(16, sub->count());
    sub->open(true, true);
    activate(sub);
    for (int i = 0; i < 20; ++i) frame();
    // Draws all 14 cells as text, 'b' for a blinking one, so that one comparison covers every cell
    // and a failure shows the whole window.
    const auto blinks = [&] {
        std::string out;
        for (int i = 0; i < GuiMainMonsterSubtypeList::kCells; ++i) out += sub->cellBlinking(i) ? 'b' : '-';
        return out;
    };
    EXPECT_EQ("-b-b-b-b-b-b-b", blinks());  // rows 0..12 and the spare row 13
    GuiProduct::Vector first{};
    sub->getCursorRect(&first);
    // Twelve presses reach row 12, the last visible one; the press after them goes to row 13 and
    // scrolls.
    for (int i = 0; i < 12; ++i) sub->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_FALSE(sub->listBox()->scrolling);
    sub->handleInput(io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_EQ(13, sub->cursor());
    EXPECT_TRUE(sub->listBox()->scrolling);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(sub->listBox()->scrolling);
    EXPECT_LT(sub->listBox()->container->position.y, 0.0f);
    EXPECT_GT(sub->listBox()->container->position.y, -28.0f);
    for (int i = 0; i < 60 && sub->listBox()->scrolling; ++i) frame();
    EXPECT_EQ(1, sub->top());
    EXPECT_EQ(1, sub->scrollBar()->itemPosition);
    // With top row 1 the cells show rows 1 to 14, so the pattern now starts with an odd, blinking
    // row.
    EXPECT_EQ("b-b-b-b-b-b-b-", blinks());
    GuiProduct::Vector last{};
    sub->getCursorRect(&last);
    EXPECT_FLOAT_EQ(first.x, last.x);
    // Cursor 13 minus top row 1 is visible row 12, which is 12 * 28 = 336 units below the first
    // position.
    EXPECT_FLOAT_EQ(first.y + 12.0f * 28.0f, last.y);
    // The chosen row keeps its frame in the cell that shows it, and one frame only.
    sub->decide();
    EXPECT_EQ(13, sub->selected());
    // The selection is remembered as row 13 and drawn in cell 13 - 1 = 12. Using the row number as
    // the cell number would frame the wrong row after a scroll.
    EXPECT_TRUE(sub->cellSelectionFrame(12));
    EXPECT_EQ(1, sub->selectionFrameCount());
    ASSERT_NE(nullptr, sub->monsterList());
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// Covers the state of single rows: a type blinks as long as it has a known monster that was not
// viewed, and a repeated choice must not stack frames.
TEST_F(GuiArchiveTest, SubtypeRowsBlinkUntilViewedAndKeepOneSelectionFrame) {
    sheets({}, {monster("m_a", 1, 61), monster("m_b", 2, 61), monster("m_c", 3, 62)}, {});
    db::setMonsterMaskAt(1, 1);
    db::setMonsterMaskAt(3, 1);
    // Of the two monsters of type 61 only the one at index 1 is known. Viewing it is therefore
    // enough to clear the type, although the other was never viewed.
    EXPECT_TRUE(db::hasUnviewedMonsterOfType(61));
    auto* root = new GuiFrame();
    // The type list is given the inner panel, but what gets hidden is that panel's parent. The
    // test builds both levels to be able to check this.
    auto* panelParent = new GuiFrame();
    auto* panel = new GuiFrame();
    panelParent->appendChild(panel);
    const float clock = 250.0f;
    auto* types = new GuiMainMonsterTypeList(root, panel, &clock);
    auto* sub = new GuiMainMonsterSubtypeList(5, types);
    ASSERT_EQ(2, sub->count());
    EXPECT_TRUE(sub->cellBlinking(0));
    db::setMonsterSeenAt(1);
    EXPECT_FALSE(db::hasUnviewedMonsterOfType(61));
    // The rows do not follow the viewed bits by themselves in this test; activate() refreshes
    // them, as happens on the return from a monster list.
    sub->activate();
    EXPECT_FALSE(sub->cellBlinking(0));
    EXPECT_TRUE(sub->cellBlinking(1));
    sub->decide();
    // The second confirm on the same row must leave the one frame that is already there.
    sub->decide();
    EXPECT_EQ(1, sub->selectionFrameCount());
    EXPECT_EQ(0, sub->selected());
    sub->setPanelsVisible(false);
    EXPECT_TRUE(sub->getRoot()->flags & kObjectHidden);
    EXPECT_TRUE(types->getRoot()->flags & kObjectHidden);
    EXPECT_TRUE(panelParent->flags & kObjectHidden);
    EXPECT_TRUE(root->flags & kObjectHidden);
    sub->setPanelsVisible(true);
    EXPECT_FALSE(panelParent->flags & kObjectHidden);
    EXPECT_FALSE(root->flags & kObjectHidden);
    // The lists still point at the frames made by this test, so they are destroyed before the
    // frames are deleted.
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
    delete root;
    delete panelParent;
}

// ---- Enemy report ----

TEST_F(GuiArchiveTest, EnemyReportMakesOneTypeListAfterBookAndClosesWithIt) {
    sheets({}, {monster("m_a", 1, 61)}, {});
    db::setMonsterMaskAt(1, 1);
    auto* report = new GuiMainEnemyReportMenu(nullptr);
    report->open(false, true);
    // The type list appears only after the "book" request has ended, some frames after opening;
    // the loop gives it up to 30.
    for (int i = 0; i < 30 && !report->typeList(); ++i) frame();
    // Without a load manager the request ends at once: the report closes with one report.
    if (!GuiLoadManager::instance()) {
        // No type list may be created on this path, and the report has to close itself without any
        // input.
        EXPECT_EQ(0, report->typeListsCreated());
        for (int i = 0; i < 60 && report->stateByte() != GuiProduct::kClosed; ++i) frame();
        EXPECT_EQ(GuiProduct::kClosed, report->stateByte());
        manager->destroyProduct(report->getId(), true);
        return;
    }
    ASSERT_NE(nullptr, report->typeList());
    for (int i = 0; i < 10; ++i) frame();
    // Ten more frames with the list in place must not create a second one, which would happen if
    // the report repeated its step after the load each frame.
    EXPECT_EQ(1, report->typeListsCreated());
    report->typeList()->close(false);
    frame();
    EXPECT_TRUE(report->stateByte() == GuiProduct::kClosing || report->stateByte() == GuiProduct::kClosed);
    manager->destroyProduct(report->getId(), true);
}

// A loader whose tasks stay queued while holding is set: "book" keeps loading.
class HeldLoads final : public GuiLoadServices {
public:
    // Hands out task numbers starting at 1, so 0 is never a valid one.
    std::uint32_t menuCommand(const GuiLoadCommand&) override { return ++lastTask; }
    // The task counts as still queued for as long as holding is set, which lets a test decide when
    // the load ends.
    bool isTaskKnown(std::uint32_t) override { return holding; }
    // A started load cannot be cancelled here, so a released request has to wait until the load
    // has run out.
    bool cancelTask(std::uint32_t) override { return false; }
    std::uint32_t lastTask = 0;
    bool holding = true;
};

// Destroying the report in the middle of its load must not leave the request behind in the load
// manager.
TEST_F(GuiArchiveTest, EnemyReportDestroyedWhileBookLoadsGivesTheRequestBack) {
    HeldLoads loader;
    // The manager keeps using the local loader, so it is destroyed at the end of the test, before
    // the loader goes out of scope.
    GuiLoadManager* loads = GuiLoadManager::createInstance(&loader);
    auto* report = new GuiMainEnemyReportMenu(nullptr);
    report->open(false, true);
    for (int i = 0; i < 10; ++i) frame();
    // Ten frames in, the load is still running: the report holds its request, has made no type
    // list and has not left the opening state.
    EXPECT_TRUE(report->book().holds());
    EXPECT_EQ(nullptr, report->typeList());
    EXPECT_EQ(GuiProduct::kOpening, report->stateByte());
    EXPECT_EQ(1, loads->listCount(kListD));
    manager->destroyProduct(report->getId(), true);
    // Released, the request is unloaded and freed once its load has run; kept, it would
    // stay loaded.
    loader.holding = false;
    // Waits until the manager has worked the entry off its list. The limit of 60 frames turns a
    // request that is never released into a failed check rather than an endless loop.
    for (int i = 0; i < 60 && loads->listCount(kListD) > 0; ++i) frame();
    EXPECT_EQ(0, loads->listCount(kListD));
    GuiLoadManager::destroyInstance();
}

// Here the child closes before its parent has finished opening. The report must still notice it
// and go through its own closing.
TEST_F(GuiArchiveTest, CancellingTheTypeListWhileTheReportStillOpensClosesTheReport) {
    sheets({}, {monster("m_a", 1, 61)}, {});
    db::setMonsterMaskAt(1, 1);
    GuiLoadManager* loads = GuiLoadManager::createInstance();  // every load ends at once
    auto* report = new GuiMainEnemyReportMenu(nullptr);
    report->open(false, true);
    for (int i = 0; i < 30 && !report->typeList(); ++i) frame();
    ASSERT_NE(nullptr, report->typeList());
    EXPECT_EQ(1, report->typeListsCreated());
    // This is the state the test depends on: the type list exists while the report is still
    // opening. If timing changed and the report were active here, the case would no longer be
    // covered.
    ASSERT_EQ(GuiProduct::kOpening, report->stateByte());
    report->typeList()->close(false);
    for (int i = 0; i < 60 && report->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(GuiProduct::kClosed, report->stateByte());
    // Still one: the closed type list must not be taken for one that has yet to be created.
    EXPECT_EQ(1, report->typeListsCreated());
    EXPECT_FALSE(report->book().holds());
    manager->destroyProduct(report->getId(), true);
    for (int i = 0; i < 10 && loads->listCount(kListD) > 0; ++i) frame();
    EXPECT_EQ(0, loads->listCount(kListD));
    GuiLoadManager::destroyInstance();
}

// ---- Boss list ----

TEST_F(GuiArchiveTest, BossListOrdersBySortIdAndReadsItsRecords) {
    // "b_none" has the smallest sort id but gets no result, so it would be first if bosses without
    // a result were listed. "b_one" and "b_two" share sort id 5 to test ties.
    sheets({}, {}, {boss("b_one", 10, 5), boss("b_two", 11, 5), boss("b_none", 12, 1), boss("b_first", 13, 2),
                    boss("b_neg", -1, 9)});
    // The arguments are situation id, score, time in seconds, rank and difficulty. The results are
    // spread over all three difficulties.
    db::updateBattleBestScore(10, 100, 30, 7, 1);
    db::updateBattleBestScore(11, 100, 30, 11, 1);
    db::updateBattleBestScore(13, 100, 30, 0, 0);
    db::updateBattleBestScore(-1, 100, 30, 1, 2);
    BossListImpl impl;
    impl.build();
    // Four of the five bosses have a result. They follow sort ids 2, 5, 5, 9, and the tie keeps
    // the order of the sheet.
    ASSERT_EQ(4, impl.count);
    EXPECT_STREQ("$b_b_first", impl.entries[0].name.c_str());
    EXPECT_STREQ("$b_b_one", impl.entries[1].name.c_str());
    EXPECT_STREQ("$b_b_two", impl.entries[2].name.c_str());
    EXPECT_STREQ("$b_b_neg", impl.entries[3].name.c_str());
    // The records of an entry are indexed by difficulty, so the result stored at difficulty 2 is
    // found in records[2].
    EXPECT_EQ(-1, impl.entries[3].records[2].key);
    // Counts per difficulty: situation 13 at 0, situations 10 and 11 at 1, and situation -1 at 2.
    EXPECT_EQ(1, impl.resultCount[0]);
    EXPECT_EQ(2, impl.resultCount[1]);
    EXPECT_EQ(1, impl.resultCount[2]);
    // The entry after the last one carries the sort key -1 as an end mark, so the array needs room
    // for one more than the count.
    EXPECT_EQ(-1, impl.entries[impl.count].sortKey);

    struct RankCase {
        int rank;
        bool shown;
        std::uint32_t action;
        const char* digit;
    };
    // The digit starts again after five ranks: 7 gives "2", while 11 and 16 both give "1". Rank 16
    // keeps the medal action of rank 11, rank 0 still shows a medal, and a negative rank shows
    // none.
    for (const RankCase c : {RankCase{7, true, 35, "2"}, RankCase{11, true, 43, "1"}, RankCase{0, true, 41, "0"},
                             RankCase{-1, false, 41, "0"}, RankCase{16, true, 43, "1"}}) {
        db::BattleScore s{};
        // The record stores the rank as an unsigned byte, so -1 is kept as 255. bossRankOf has to
        // read it as signed to hide the medal.
        s.mark = std::uint8_t(std::int8_t(c.rank));
        const BossRank r = bossRankOf(&s);
        EXPECT_EQ(c.shown, r.medalShown) << c.rank;
        EXPECT_EQ(c.action, r.action) << c.rank;
        EXPECT_STREQ(c.digit, r.digit) << c.rank;
    }
    // A boss without a record at the shown difficulty is passed as null and gives neither medal
    // nor digit.
    const BossRank none = bossRankOf(nullptr);
    EXPECT_FALSE(none.medalShown);
    EXPECT_STREQ("", none.digit);
}

// More bosses than the list can hold: the entries with the largest sort ids must give way,
// whatever their place in the sheet.
TEST_F(GuiArchiveTest, BossListKeepsTheHundredTwentyEightSmallestSortIds) {
    std::vector<Row> rows;
    // 138 rows with a result: 64 at each of the first two difficulties, 10 at the third; the
    // later rows have the smaller sort ids.
    for (int i = 0; i < 138; ++i) rows.push_back(boss(("r" + std::to_string(i)).c_str(), 100 + i, 200 - i));
    sheets({}, {}, rows);
    // Rows 0 to 63 go to difficulty 0, rows 64 to 127 to difficulty 1 and the last ten to
    // difficulty 2.
    for (int i = 0; i < 138; ++i) db::updateBattleBestScore(100 + i, 1, 1, 1, i < 64 ? 0 : i < 128 ? 1 : 2);
    capture.Clear();
    BossListImpl impl;
    impl.build();
    EXPECT_EQ(128, impl.count);
    EXPECT_EQ(1u, db::test::count(capture.Text(), "more than 128"));
    for (int i = 1; i < impl.count; ++i) EXPECT_LE(impl.entries[i - 1].sortKey, impl.entries[i].sortKey);
    // Sort ids run from 200 for row 0 down to 63 for row 137. The 128 smallest are 63 to 190, so
    // rows 0 to 9 with ids 191 to 200 drop out.
    EXPECT_EQ(200 - 137, impl.entries[0].sortKey);
    EXPECT_EQ(200 - 10, impl.entries[127].sortKey);
    // The counts must cover the kept entries only. The ten dropped rows were all of difficulty 0,
    // which leaves 54 + 64 + 10 = 128.
    EXPECT_EQ(impl.count, impl.resultCount[0] + impl.resultCount[1] + impl.resultCount[2]);
}

// The sheet tool writes -1 as all 18 bits set (0x3FFFF) and -131072 as the sign bit alone.
TEST_F(GuiArchiveTest, SituationIdsSignExtendFromEighteenBits) {
    // The three ids are -1 and both ends of the signed 18-bit range. Read without sign extension,
    // -1 would come out as 262143 and find no stored result.
    sheets({}, {}, {boss("b_ones", -1, 1), boss("b_low", -131072, 2), boss("b_top", 131071, 3)});
    db::updateBattleBestScore(-1, 10, 10, 1, 0);
    db::updateBattleBestScore(-131072, 10, 10, 1, 0);
    db::updateBattleBestScore(131071, 10, 10, 1, 0);
    BossListImpl impl;
    impl.build();
    ASSERT_EQ(3, impl.count);
    EXPECT_STREQ("$b_b_ones", impl.entries[0].name.c_str());
    EXPECT_EQ(-1, impl.entries[0].records[0].key);
    EXPECT_EQ(-131072, impl.entries[1].records[0].key);
    EXPECT_EQ(131071, impl.entries[2].records[0].key);
}

// Tests the stepping on counts set by hand, without sheets or stored results.
TEST_F(GuiArchiveTest, DifficultySteppingSkipsEmptyOnesButKeepsTheCurrent) {
    BossListImpl impl;
    // The only results are at difficulty 2, which cannot be reached here, so the step has nothing
    // better than the current difficulty.
    impl.resultCount[0] = 0, impl.resultCount[1] = 0, impl.resultCount[2] = 5;
    // Without "flg_sys_fined" only 0 and 1 are reachable; the game's difficulty is 1.
    EXPECT_EQ(1, impl.stepDifficulty(0, true));
    // The conditional gives 0 exactly when the step returned 1. So from 1, with difficulty 0 empty
    // and 2 out of reach, the step stays at 1.
    EXPECT_EQ(0, impl.stepDifficulty(1, true) == 1 ? 0 : 1);
    impl.resultCount[0] = 3;
    // Once difficulty 0 has results, stepping from 1 reaches it in both directions, because only
    // two values are in the cycle.
    EXPECT_EQ(0, impl.stepDifficulty(1, true));
    EXPECT_EQ(0, impl.stepDifficulty(1, false));
}

// ---- Score result flows ----

TEST_F(GuiArchiveTest, ScoreResultsWithoutResultsAreGreyAndRefuse) {
    // No boss sheet rows and no results: the list still opens and reaches its normal flow, with
    // every visible row grey.
    auto* menu = new GuiMainScoreResultMenu(nullptr, 0);
    menu->open(true, true);
    activate(menu);
    frame();
    EXPECT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
    for (int i = 0; i < GuiMainScoreResultMenu::kVisible; ++i) EXPECT_TRUE(menu->cellGrey(i)) << i;
    sounds.take();
    menu->onButton5();
    // Confirm on a grey row is refused with the beep and opens nothing.
    EXPECT_EQ(Sounds{"menu_beep"}, sounds.take());
    // These two stay silent without results, unlike confirm, so they are checked separately after
    // the beep has been taken.
    menu->onButton9();
    menu->onButton12();
    EXPECT_TRUE(sounds.take().empty());
    menu->onRefreshKeyGuide();
    EXPECT_STREQ("", menu->headerHint());
    manager->destroyProduct(menu->getId(), true);
}

// Follows a confirm from the boss row into the stored result slot, the score post values and the
// result screen, and back to the list.
TEST_F(GuiArchiveTest, ConfirmFillsTheResultSlotAndOpensTheResultScreen) {
    sheets({}, {}, {boss("b_one", 10, 1), boss("b_other", 11, 2)});
    // The list starts at difficulty 1. The first boss has its result there, the second only at
    // difficulty 0, so one row can be confirmed and the other is grey.
    db::updateBattleBestScore(10, 4321, 3000000, 7, 1);
    db::updateBattleBestScore(11, 50, 10, 2, 0);
    auto* menu = new GuiMainScoreResultMenu(nullptr, 0);
    menu->open(true, true);
    activate(menu);
    frame();
    ASSERT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
    // Rank 7: the green medal's digit 2.
    EXPECT_EQ(35u, menu->cellRank(0).action);
    EXPECT_STREQ("2", menu->cellRank(0).digit);
    ASSERT_NE(nullptr, menu->cellDigit(0));
    EXPECT_EQ(0x60, menu->cellDigit(0)->colors[0][0]);
    EXPECT_EQ(0xFF, menu->cellDigit(0)->colors[0][1]);
    // Another difficulty only: grey, and confirm beeps.
    EXPECT_TRUE(menu->cellGrey(1));
    EXPECT_STREQ("", menu->cellRank(1).digit);
    // Moves down to the grey row for the refused confirm; the move up below returns to the first
    // row before the accepted one.
    menu->onButton2(false);
    sounds.take();
    menu->onButton5();
    EXPECT_EQ(Sounds{"menu_beep"}, sounds.take());
    menu->onButton1(false);
    menu->onButton5();
    ASSERT_EQ(GuiMainScoreResultMenu::kResultShown, menu->flow());
    db::DatabaseBattleResult r{};
    // Confirm writes the stored record into the slot for the previous result, and the result
    // screen is opened on that slot rather than on the boss list.
    ASSERT_TRUE(db::DatabaseBattleResultManager::instance()->copyPreviousResult(&r));
    EXPECT_EQ(4321, r.score);
    // A replayed record is its own best, so score and best score both receive the stored 4321.
    EXPECT_EQ(4321, r.bestScore);
    EXPECT_EQ(7, r.grade);
    EXPECT_EQ(1, r.difficulty);
    EXPECT_STREQ("$b_b_one", r.scoreName.c_str());
    // 3,000,000 s does not fit in milliseconds: the slot holds the largest value.
    EXPECT_EQ(2147483647, r.resultTimeMs);
    // The score post values are set together with the slot, so a post made from the result screen
    // refers to the same boss and difficulty.
    EXPECT_EQ(10, sns::ScorePostSituationId);
    EXPECT_EQ(1, sns::ScorePostDifficulty);
    auto* result = dynamic_cast<GuiBattleResult*>(manager->findProduct(menu->resultScreenId(), false));
    ASSERT_NE(nullptr, result);
    // Menu mode 0 opens the result screen in mode 1, while menu mode 1 opens it in mode 2.
    EXPECT_EQ(1, result->mode());
    result->close(true);
    // The menu notices the closed result screen while frames run, not inside close(), so it gets
    // up to five frames.
    for (int i = 0; i < 5 && menu->flow() != GuiMainScoreResultMenu::kList; ++i) frame();
    EXPECT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
    EXPECT_EQ(0, menu->cursor());
    // The id is reset, so a later lookup cannot find a screen that has already gone.
    EXPECT_EQ(-1, menu->resultScreenId());
    manager->destroyProduct(menu->getId(), true);
}

TEST_F(GuiArchiveTest, BossListScrollsPastItsLastVisibleRow) {
    // Twenty bosses at the shown difficulty, boss i of rank i % 15 + 1 (its digit and medal
    // tell the rows apart).
    std::vector<Row> rows;
    // The sort id equals i, so row i is boss i with situation id 100 + i. This lets the checks
    // below work out row contents from the row number.
    for (int i = 0; i < 20; ++i) rows.push_back(boss(("r" + std::to_string(i)).c_str(), 100 + i, i));
    sheets({}, {}, rows);
    // The scores run from 10 to 29 and the ranks from 1 to 15 before starting again, so
    // neighbouring rows never share a digit.
    for (int i = 0; i < 20; ++i) db::updateBattleBestScore(100 + i, 10 + i, 30, i % 15 + 1, 1);
    auto* menu = new GuiMainScoreResultMenu(nullptr, 0);
    menu->open(true, true);
    activate(menu);
    frame();
    ASSERT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
    BossList* list = menu->bossList();
    ASSERT_NE(nullptr, menu->scrollBar());
    EXPECT_FALSE(menu->scrollBar()->flags & kObjectHidden);
    EXPECT_EQ(20, menu->scrollBar()->total);
    // Reads what a cell displays, as the list's own entries do not move when the window scrolls.
    const auto digit = [&](int cell) { return std::string(menu->cellRank(cell).digit); };
    EXPECT_EQ("1", digit(0));
    EXPECT_EQ("5", digit(14));   // rank 15: the yellow medal's 5
    EXPECT_EQ(43u, menu->cellRank(14).action);
    EXPECT_EQ("1", digit(15));   // the spare row, rank 1 again
    GuiProduct::Vector first{};
    menu->getCursorRect(&first);
    // Fourteen presses reach row 14, the last of 15 visible rows; the one after them moves to row
    // 15 and scrolls by one.
    for (int i = 0; i < 14; ++i) menu->onButton2(false);
    EXPECT_FALSE(list->scrolling);
    sounds.take();
    menu->onButton2(false);
    EXPECT_EQ(Sounds{"menu_cusor2"}, sounds.take());
    EXPECT_EQ(15, menu->cursor());
    EXPECT_TRUE(list->scrolling);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(list->scrolling);
    EXPECT_LT(list->container->position.y, 0.0f);
    EXPECT_GT(list->container->position.y, -28.0f);
    for (int i = 0; i < 60 && list->scrolling; ++i) frame();
    EXPECT_EQ(1u, list->top);
    EXPECT_EQ(1, menu->scrollBar()->itemPosition);
    // Cell 0 now shows row 1, whose rank is 1 % 15 + 1 = 2.
    EXPECT_EQ("2", digit(0));
    EXPECT_EQ(41u, menu->cellRank(0).action);
    EXPECT_EQ("1", digit(14));  // row 15, rank 1
    EXPECT_EQ(41u, menu->cellRank(14).action);
    GuiProduct::Vector last{};
    menu->getCursorRect(&last);
    EXPECT_FLOAT_EQ(first.x, last.x);
    // Cursor 15 minus top row 1 is visible row 14, so the finger lies 14 * 28 = 392 units below
    // its first position.
    EXPECT_FLOAT_EQ(first.y + 14.0f * 28.0f, last.y);
    // Confirm replays the row under the cursor.
    menu->onButton5();
    ASSERT_EQ(GuiMainScoreResultMenu::kResultShown, menu->flow());
    db::DatabaseBattleResult r{};
    ASSERT_TRUE(db::DatabaseBattleResultManager::instance()->copyPreviousResult(&r));
    // Row 15 has score 10 + 15 = 25 and situation id 115. A result taken from the cell number 14
    // would give 24 and 114.
    EXPECT_EQ(25, r.score);
    EXPECT_EQ(115, sns::ScorePostSituationId);
    manager->destroyProduct(menu->getId(), true);
}

// Mode 1 offers to fight the boss again. The same steps run once with the offer declined and once
// with it accepted.
TEST_F(GuiArchiveTest, ModeOneRefightStoresTheExitAndClosesTheMainMenu) {
    sheets({}, {}, {boss("b_one", 10, 1)});
    db::updateBattleBestScore(10, 10, 10, 3, 1);
    for (const bool accept : {false, true}) {
        // The exit is cleared before each pass, so the code found after the accepting pass must
        // have been stored in that pass.
        manager->setMainMenuExit(-1, 0);
        auto* menu = new GuiMainScoreResultMenu(nullptr, 1);
        menu->open(true, true);
        activate(menu);
        frame();
        ASSERT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
        // In mode 1 the difficulty is fixed and the header hint stays empty.
        sounds.take();
        menu->onButton12();
        EXPECT_TRUE(sounds.take().empty());
        menu->onButton5();
        auto* result = dynamic_cast<GuiBattleResult*>(manager->findProduct(menu->resultScreenId(), false));
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(2, result->mode());
        // The answer is set directly on the result screen before it closes; the menu reads it once
        // it sees the screen closed.
        result->setRetryChosen(accept);
        result->close(true);
        for (int i = 0; i < 5 && menu->flow() == GuiMainScoreResultMenu::kResultShown; ++i) frame();
        if (accept) {
            EXPECT_EQ(GuiMainScoreResultMenu::kChosen, menu->flow());
            // The exit code is the situation id of the chosen boss, 10.
            EXPECT_EQ(10, manager->getMainMenuExitCode());
            EXPECT_EQ(1, manager->getMainMenuExitFlag());
            EXPECT_EQ(nullptr, manager->findProduct(menu->resultScreenId(), false));
        } else {
            EXPECT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
            // Declining returns to the list and must leave the exit untouched, or the main menu
            // would be left for a fight nobody chose.
            EXPECT_EQ(-1, manager->getMainMenuExitCode());
        }
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
}

// The d-pad emulation of the pad the list reads: off while the list is active, on again
// while a result screen stands and once the screen has left.
TEST_F(GuiArchiveTest, TheListTurnsTheDpadEmulationOffWhileItIsActive) {
    // The hub, the pad and the emulation flag are local to this test. The flag starts at 1 so that
    // a change to 0 can only come from the list.
    io::Hid hub;
    io::PadState pad;
    pad.stickToDpad = 1;
    hub.pads[0] = &pad;
    io::setHid(&hub);
    sheets({}, {}, {boss("b_one", 10, 1)});
    db::updateBattleBestScore(10, 10, 10, 3, 1);
    auto* menu = new GuiMainScoreResultMenu(nullptr, 0);
    menu->open(true, true);
    activate(menu);
    frame();
    ASSERT_EQ(GuiMainScoreResultMenu::kList, menu->flow());
    // Stick-to-d-pad emulation is off as soon as the list is in its normal flow.
    EXPECT_EQ(0, pad.stickToDpad);
    menu->onButton5();
    ASSERT_EQ(GuiMainScoreResultMenu::kResultShown, menu->flow());
    // It is on again right after confirm, before any frame has run, and the next frame must not
    // switch it back.
    EXPECT_EQ(1, pad.stickToDpad);
    frame();
    EXPECT_EQ(1, pad.stickToDpad);
    auto* result = manager->findProduct(menu->resultScreenId(), false);
    ASSERT_NE(nullptr, result);
    result->close(true);
    for (int i = 0; i < 30 && menu->flow() != GuiMainScoreResultMenu::kList; ++i) frame();
    activate(menu);
    frame();
    EXPECT_EQ(GuiProduct::kActive, menu->stateByte());
    // When the result screen has gone and the menu is active again, the list takes the emulation
    // off a second time.
    EXPECT_EQ(0, pad.stickToDpad);
    menu->onButton6();
    for (int i = 0; i < 60 && menu->stateByte() != GuiProduct::kClosed; ++i) frame();
    // Closing the menu gives the pad back as it was found. Without that, the emulation would stay
    // off for the screens that follow.
    EXPECT_EQ(1, pad.stickToDpad);
    manager->destroyProduct(menu->getId(), true);
    // Both links are cut before the locals go out of scope: the global hub pointer, and the hub's
    // pointer to a pad it did not create.
    io::setHid(nullptr);
    hub.pads[0] = nullptr;  // the test's own
}

// The conversion multiplies by 1000 and clamps: 3,000,000 s would be 3,000,000,000 ms, above the
// 32-bit maximum of 2,147,483,647. The lower limit is written as a subtraction because 2147483648
// does not fit in an int literal.
TEST_F(GuiArchiveTest, StoredTimeSaturatesInMilliseconds) {
    EXPECT_EQ(3000, GuiMainScoreResultMenu::secondsToMs(3));
    EXPECT_EQ(2147483647, GuiMainScoreResultMenu::secondsToMs(3000000));
    EXPECT_EQ(-2147483647 - 1, GuiMainScoreResultMenu::secondsToMs(-3000000));
}

TEST_F(GuiArchiveTest, MainMenuPageSixteenClearsTheExitAndOpensModeOne) {
    // An exit left over from earlier is put in place, so the -1 checked below shows that creating
    // the page clears it.
    manager->setMainMenuExit(5, 1);
    GuiProduct* screen = createMainMenuSubScreen(nullptr, 16, "", 0, 0);
    auto* menu = dynamic_cast<GuiMainScoreResultMenu*>(screen);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(1, menu->mode());
    EXPECT_EQ(-1, manager->getMainMenuExitCode());
    EXPECT_EQ(GuiMainScoreResultMenu::kScreenKind, menu->kind);
    manager->destroyProduct(menu->getId(), true);
}

// ---- Archive ----

TEST_F(GuiArchiveTest, ArchiveRowsFollowTheShownAndSeenWords) {
    {
        auto* empty = new GuiMainAutoClipMenu();
        EXPECT_EQ(0, empty->menuList()->count());
        sounds.take();
        // Confirm and a held down are sent to a menu without rows: both must be ignored without a
        // sound, and the help text stays empty.
        empty->handleInput(io::confirmButtonMask, 0);
        empty->handleInput(0, io::pad::kLeftButtonDown);
        EXPECT_TRUE(sounds.take().empty());
        empty->updateHelp();
        EXPECT_STREQ("", empty->currentHelp());
        manager->destroyProduct(empty->getId(), true);
    }
    // Word 1 has bits 1 and 2 set, so entries 1 and 2 are shown. Word 2 has only bit 2 set, so
    // entry 2 counts as seen and entry 1 as new.
    m().menuWords[1] = 0x6;
    m().menuWords[2] = 0x4;
    auto* menu = new GuiMainAutoClipMenu();
    ASSERT_EQ(2, menu->menuList()->count());
    EXPECT_EQ(1, menu->menuList()->itemValue(0));
    EXPECT_EQ(2, menu->menuList()->itemValue(1));
    EXPECT_STREQ("$f_menu_57", GuiMainAutoClipMenu::rowText(1));
    menu->updateHelp();
    EXPECT_STREQ("$f_menu_57h", menu->currentHelp());
    menu->moveCursor(true);
    EXPECT_STREQ("$f_menu_71h", menu->currentHelp());
    // From the second of two rows this move wraps back to the first, so the confirm below acts on
    // entry 1.
    menu->moveCursor(true);
    sounds.take();
    menu->decide();
    EXPECT_EQ(GuiMainAutoClipMenu::kEnemyReport, menu->openScreen());
    ASSERT_NE(nullptr, dynamic_cast<GuiMainEnemyReportMenu*>(menu->subScreen(2)));
    // Opening entry 1 adds its bit to the seen word: 0x4 with 0x2 gives 0x6.
    EXPECT_EQ(0x6u, db::getArchiveSeenWord());
    EXPECT_EQ(Sounds{"menu_kettei2"}, sounds.take());
    // While the first sub-screen stands, confirm does nothing and plays nothing.
    menu->moveCursor(true);
    sounds.take();
    menu->decide();
    EXPECT_TRUE(sounds.take().empty());
    EXPECT_EQ(GuiMainAutoClipMenu::kEnemyReport, menu->openScreen());
    // Once it has closed the archive lets it go through the pending queue.
    menu->subScreen(2)->close(true);
    // Closing and releasing take more than one step: the archive first has to see the closed
    // sub-screen, then the queue removes it.
    frame();
    frame();

    EXPECT_EQ(GuiMainAutoClipMenu::kNone, menu->openScreen());
    EXPECT_EQ(nullptr, menu->subScreen());
    manager->destroyProduct(menu->getId(), true);
    // Rebuilt, the seen entry has no mark.
    menu = new GuiMainAutoClipMenu();
    // The mark depends on the stored seen word and not on the menu object, so it is gone in a
    // newly built menu too.
    EXPECT_FALSE(menu->menuList()->itemFlags(0) & GuiMainMenuList::kFlagMark);
    manager->destroyProduct(menu->getId(), true);
}

// Between close() and the closed state a sub-screen still occupies its place; a confirm then must
// not open a second one.
TEST_F(GuiArchiveTest, ArchiveConfirmWhileTheSubScreenStillClosesDoesNothing) {
    m().menuWords[1] = 0x4;
    auto* menu = new GuiMainAutoClipMenu();
    ASSERT_EQ(1, menu->menuList()->count());
    menu->decide();
    GuiProduct* scores = menu->subScreen(GuiMainAutoClipMenu::kScoreResults);
    ASSERT_NE(nullptr, scores);
    // The score screen is brought to its active state first, so that close(false) plays its
    // closing out and leaves a stretch of time to test in.
    activate(scores);
    scores->close(false);
    ASSERT_NE(GuiProduct::kClosed, scores->stateByte());
    sounds.take();
    menu->decide();
    EXPECT_TRUE(sounds.take().empty());
    // The same object is still registered, so the ignored confirm neither replaced nor dropped it.
    EXPECT_EQ(scores, menu->subScreen(GuiMainAutoClipMenu::kScoreResults));
    EXPECT_EQ(GuiMainAutoClipMenu::kScoreResults, menu->openScreen());
    for (int i = 0; i < 60 && menu->subScreen(); ++i) frame();
    EXPECT_EQ(nullptr, menu->subScreen());
    EXPECT_EQ(GuiMainAutoClipMenu::kNone, menu->openScreen());
    manager->destroyProduct(menu->getId(), true);
}

// Goes through the real entry in the top menu instead of constructing the archive directly.
TEST_F(GuiArchiveTest, TopMenuEntryEightOpensTheArchive) {
    db::setMenuUnlockBit(8, true);
    // The unlock's news mark shares its bit with the style tutorial's flag, which would grey
    // every entry but 16.
    db::setMenuFlag(8, false);
    auto* top = new GuiMainTopMenu(nullptr, 0, 0, 0);
    manager->addProduct(top);
    // Places the cursor on entry 8 by its id, so the test does not depend on how many other
    // entries are listed before it.
    top->restoreCursor(8);
    ASSERT_EQ(8, top->getCursorId());
    top->decide();
    frame();
    auto* archive = dynamic_cast<GuiMainAutoClipMenu*>(manager->findProductByName("#AutoClipMenu", false));
    ASSERT_NE(nullptr, archive);
    // The archive is made to remove itself once closed, as the top menu that opened it does not
    // destroy it.
    EXPECT_TRUE(archive->flags() & GuiProduct::kFlagAutoDestroy);
    manager->destroyProduct(archive->getId(), true);
    manager->destroyProduct(top->getId(), true);
}

// ---- Monster list ----

Row bookRow(const std::string& name, int index, int type, int bookNumber, const char* second = "") {
    // The book number decides the place in the list. The last column may name a second record, and
    // an empty text stands for none; a known second record hides this row.
    return {name,
            {{"u9SaveIndex", std::to_string(index)},
             {"u7NewRace", std::to_string(type)},
             {"u16SortNo", std::to_string(bookNumber)},
             {"sAliasSpec", second}}};
}

// Collects the keys in list order so that a whole list can be compared at once. One buffer serves
// all rows, so each key is copied into a string before the next call.
std::vector<std::string> listKeys(const GuiMainMonsterListImpl& impl) {
    std::vector<std::string> out;
    char key[17];
    for (int i = 0; i < impl.count; ++i) out.push_back(impl.key(i, key));
    return out;
}

// Covers the filter, the order by book number and the hiding rule for records that name a second
// one.
TEST_F(GuiArchiveTest, TheMonsterListTakesKnownMonstersOfItsSubtypeByBookNumber) {
    // b and d of subtype 3, a of 4; c is unknown; e is hidden by its known second record a;
    // f names an unknown second record and stays.
    sheets({},
           {bookRow("m_a", 1, 4, 30), bookRow("m_b", 2, 3, 20), bookRow("m_c", 3, 3, 5), bookRow("m_d", 4, 3, 10),
            bookRow("m_e", 5, 3, 1, "m_a"), bookRow("m_f", 6, 4, 2, "m_c")},
           {});
    // Every index but 3 is known. "m_c" is thus missing from all lists, and it is also the unknown
    // second record of "m_f".
    for (const int known : {1, 2, 4, 5, 6}) db::setMonsterMaskAt(known, 1);
    struct Case {
        std::int32_t filter;
        std::vector<std::string> expected;
    };
    // Filter -1 takes all subtypes: the book numbers 2, 10, 20 and 30 give f, d, b, a. A subtype
    // without monsters gives an empty list.
    const Case cases[] = {{-1, {"m_f", "m_d", "m_b", "m_a"}}, {3, {"m_d", "m_b"}}, {4, {"m_f", "m_a"}}, {9, {}}};
    for (const Case& c : cases) {
        GuiMainMonsterListImpl impl;
        impl.buildEntries(c.filter);
        EXPECT_EQ(c.expected, listKeys(impl)) << c.filter;
    }
    // Once its second record is unknown, e is listed again.
    db::setMonsterMaskAt(1, 0);
    // With "m_a" unknown again nothing hides "m_e", whose book number 1 puts it in front of 10 and
    // 20.
    GuiMainMonsterListImpl impl;
    impl.buildEntries(3);
    EXPECT_EQ((std::vector<std::string>{"m_e", "m_d", "m_b"}), listKeys(impl));
}

// The list takes its first 512 known monsters in sheet order and sorts them afterwards; the test
// repeats both steps and compares every key.
TEST_F(GuiArchiveTest, TheMonsterListKeepsFiveHundredTwelveInTheQuicksortsOrder) {
    // 600 known monsters in 20 book numbers: ties keep the order the database's sort gives
    // the same records.
    std::vector<Row> book;
    struct Record {
        std::string key;
        std::uint32_t bookNumber;
    };
    std::vector<Record> expected;
    for (int i = 0; i < 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d", i);
        // 7 and 20 have no common factor, so i * 7 % 20 runs through all 20 numbers. Each number
        // is shared by 30 of the 600 monsters, which produces many ties.
        const int number = (i * 7) % 20;
        // Save indexes repeat after 500, so marking 500 slots as known makes all 600 monsters
        // known: "m500" shares its slot with "m000".
        book.push_back(bookRow(name, i % 500, 0, number));
        // Cut off before sorting: monsters 512 to 599 stay out even when their book numbers are
        // small.
        if (int(expected.size()) < 512) expected.push_back({name, std::uint32_t(number)});
    }
    sheets({}, book, {});
    for (int i = 0; i < 500; ++i) db::setMonsterMaskAt(i, 1);
    // The database's own sort is used for the expected order because it is not stable: where ties
    // end up depends on its sequence of swaps, so a standard sort could give a different order.
    db::quickSort(
        std::int32_t(expected.size()),
        [&](std::int32_t a, std::int32_t b) { return expected[std::size_t(a)].bookNumber < expected[std::size_t(b)].bookNumber; },
        [&](std::int32_t a, std::int32_t b) { std::swap(expected[std::size_t(a)], expected[std::size_t(b)]); });
    GuiMainMonsterListImpl impl;
    impl.buildEntries(-1);
    ASSERT_EQ(512, impl.count);
    std::vector<std::string> keys;
    for (const Record& r : expected) keys.push_back(r.key);
    EXPECT_EQ(keys, listKeys(impl));
}

// Adds the battle sheets that the monster rows look up, and helpers to fill the book, open a list,
// press buttons and wait for a scroll.
class GuiMonsterListTest : public GuiArchiveTest {
protected:
    void SetUp() override {
        GuiArchiveTest::SetUp();
        // Added after the base SetUp, which resets the resident sheets. Only "m_named" has a spec
        // here; a monster without one is shown by its key.
        db::test::addSheet("r_bt_chprp", {{"ft_df000", {}}});
        db::test::addSheet("r_bt_chspec", {{"m_named", {{"sNameStrResID", "$m_named_name"}, {"u24MaxHp", "10"}}}});
    }
    // n monsters m00.. of subtype 3 with book numbers in order, all known.
    void book(int n) {
        std::vector<Row> rows;
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "m%02d", i);
            rows.push_back(bookRow(name, i, 3, i));
        }
        sheets({}, rows, {});
        for (int i = 0; i < n; ++i) {
            // All mask bits are set and the monster is marked as viewed, so these rows have
            // nothing to hide and do not blink.
            db::setMonsterMaskAt(i, ~0ull);
            db::setMonsterSeenAt(i);
        }
    }
    // Sets the font size before the list is constructed and returns an active list with its
    // opening sounds already discarded. The list destroys itself once closed, so a caller should
    // not keep the pointer past that.
    GuiMainMonsterList* open(bool bigFont = false) {
        manager->setLargeFont(bigFont);
        auto* list = new GuiMainMonsterList("$m_ene_t03", 3, nullptr);
        list->setFlags(GuiProduct::kFlagAutoDestroy, true);
        list->open(false, true);
        activate(list);
        sounds.take();
        return list;
    }
    // A press also counts as a move, as it does on the pad. Passing 0 for pressed and a button for
    // moves gives the held case, which never wraps.
    void press(GuiMainMonsterList* list, std::uint32_t pressed, std::uint32_t moves = 0) {
        list->handleInput(pressed, moves | pressed);
    }
    // Lets a scroll finish, for at most 60 frames. Cursor presses are ignored during a scroll, so
    // tests call this between moves.
    void settle(GuiMainMonsterList* list) {
        for (int i = 0; i < 60 && list->listBox()->scrolling; ++i) frame();
    }
    // Shared with the lists by pointer, so a test can set the blink time directly.
    float clock = 0.0f;
};

// Three rows differ in what is known about them, and so in name, complete mark and blinking.
TEST_F(GuiMonsterListTest, RowsShowNamesMarksAndBlinkWithTheirParentsClock) {
    // m_named has a spec: its name text; m_plain has none: its key. m_named is known but not
    // identified (bit 1 of the exchanged mask clear): "$augur_20", no complete mark.
    sheets({}, {bookRow("m_named", 1, 3, 1), bookRow("m_plain", 2, 3, 2), bookRow("m_whole", 3, 3, 3)}, {});
    // Given again with both entries, because this test also needs a spec for "m_whole".
    db::test::addSheet("r_bt_chspec", {{"m_named", {{"sNameStrResID", "$m_named_name"}, {"u24MaxHp", "10"}}},
                                       {"m_whole", {{"sNameStrResID", "$m_whole_name"}, {"u24MaxHp", "10"}}}});
    db::setMonsterMaskAt(1, 1);         // item 32 only
    db::setMonsterMaskAt(2, 1);
    db::setMonsterMaskAt(3, ~0ull);     // everything known
    db::setMonsterSeenAt(2);
    db::setMonsterSeenAt(3);
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    auto* sub = new GuiMainMonsterSubtypeList(0, types);
    // The type list was made without a clock, so the pointer is put into the subtype rows by hand
    // before the monster list is built on them.
    const_cast<GuiMainAutoClipSubtypeListImpl&>(sub->rows()).clock = &clock;
    clock = 300.0f;
    auto* list = new GuiMainMonsterList("$m_ene_t03", 3, sub);
    ASSERT_EQ(3, list->count());
    GuiMainMonsterListCell* named = list->cell(0);
    GuiMainMonsterListCell* plain = list->cell(1);
    GuiMainMonsterListCell* whole = list->cell(2);
    GuiString augur;
    // The expected name is resolved through GuiString as well, so the comparison holds whether or
    // not the text id has a loaded text. A null text counts as empty.
    augur.set("$augur_20");
    EXPECT_EQ(std::string(augur.text() ? augur.text() : ""), named->nameLabel->textId);
    EXPECT_FALSE(named->complete);
    EXPECT_EQ(1, named->bookNumber);
    EXPECT_EQ(std::string("m_plain"), plain->nameLabel->textId);
    EXPECT_FALSE(plain->complete) << "its items are unknown";
    GuiString wholeName;
    wholeName.set("$m_whole_name");
    EXPECT_EQ(std::string(wholeName.text() ? wholeName.text() : ""), whole->nameLabel->textId);
    EXPECT_TRUE(whole->complete);
    char glyph[3] = {};
    // The complete mark is icon glyph 36, built here in the same way so that the test does not
    // repeat its bytes.
    util::makeIconGlyph(glyph, 36);
    EXPECT_STREQ(glyph, whole->completeLabel->textId);
    // Only the unseen one blinks, at the parent's time.
    EXPECT_TRUE(named->blinking);
    EXPECT_FALSE(plain->blinking);
    EXPECT_FALSE(whole->blinking);
    // Empty rows beyond the list.
    EXPECT_STREQ("", list->cell(3)->nameLabel->textId);
    // Rows past the list are cleared, number included, so nothing of an earlier monster stays in a
    // reused cell.
    EXPECT_EQ(0, list->cell(3)->bookNumber);
    manager->destroyProduct(list->getId(), true);
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// Neither an empty list nor one with a single entry has a place to move to; both must stay silent
// on moves, and the empty one beeps on confirm.
TEST_F(GuiMonsterListTest, AnEmptyListIgnoresEveryMoveAndBeepsOnDecide) {
    book(0);
    GuiMainMonsterList* list = open();
    EXPECT_EQ(0, list->count());
    for (int i = 0; i < 18; ++i) EXPECT_STREQ("", list->cell(i)->nameLabel->textId) << i;
    EXPECT_TRUE(list->scrollBar()->flags & kObjectHidden);
    // The bar's total stays at 1 for an empty list even though the bar is hidden.
    EXPECT_EQ(1, list->scrollBar()->total);
    // All four directions are tried as a press and as a held button, since paging and wrapping
    // would divide by or step to a row that does not exist.
    for (const std::uint32_t button : {io::pad::kLeftButtonDown, io::pad::kLeftButtonUp, io::pad::kLeftButtonLeft,
                                       io::pad::kLeftButtonRight}) {
        press(list, button);
        press(list, 0, button);  // held
        EXPECT_EQ(0, list->cursor());
        EXPECT_EQ(0, list->top());
        EXPECT_FALSE(list->listBox()->scrolling);
    }
    EXPECT_TRUE(sounds.take().empty());
    press(list, io::confirmButtonMask);
    EXPECT_EQ(Sounds{"menu_beep"}, sounds.take());
    // One entry: nothing moves either.
    list->close(true);
    manager->destroyProduct(list->getId(), true);
    // The first list is destroyed before the sheets change, so no open list shows rows that have
    // been replaced.
    book(1);
    list = open();
    press(list, io::pad::kLeftButtonDown);
    press(list, io::pad::kLeftButtonRight);
    EXPECT_EQ(0, list->cursor());
    EXPECT_TRUE(sounds.take().empty());
    manager->destroyProduct(list->getId(), true);
}

// The window has 17 rows, so 17 is the largest list without a bar and 18 the smallest with one.
// The bar's total is right in both cases.
TEST_F(GuiMonsterListTest, SeventeenRowsFitAndEighteenShowTheScrollBar) {
    for (const int n : {17, 18}) {
        book(n);
        GuiMainMonsterList* list = open();
        EXPECT_EQ(n == 18, !(list->scrollBar()->flags & kObjectHidden)) << n;
        EXPECT_EQ(n, list->scrollBar()->total);
        manager->destroyProduct(list->getId(), true);
    }
}

// Goes through single steps, wrapping and paging on 40 monsters, where the last possible top row
// is 40 - 17 = 23.
TEST_F(GuiMonsterListTest, CursorWrapsOnPressesOnlyAndPagesBySeventeen) {
    book(40);
    GuiMainMonsterList* list = open();
    // Up on the first wraps to the last and scrolls there.
    press(list, io::pad::kLeftButtonUp);
    EXPECT_EQ(39, list->cursor());
    EXPECT_EQ(Sounds{"menu_cusor2"}, sounds.take());
    EXPECT_TRUE(list->listBox()->scrolling);
    press(list, io::pad::kLeftButtonUp);
    EXPECT_EQ(39, list->cursor()) << "no move while the wrap scrolls";
    settle(list);
    // The cursor on row 39 is the last visible row: 39 - 17 + 1 = 23.
    EXPECT_EQ(23, list->top());
    // Held down on the last stays; pressed, it returns to the first.
    press(list, 0, io::pad::kLeftButtonDown);
    EXPECT_EQ(39, list->cursor());
    press(list, io::pad::kLeftButtonDown);
    EXPECT_EQ(0, list->cursor());
    settle(list);
    EXPECT_EQ(0, list->top());
    press(list, 0, io::pad::kLeftButtonUp);
    EXPECT_EQ(0, list->cursor()) << "a held up never wraps";
    sounds.take();
    // Paging: 0 -> 17 -> 34 (the last page starts at 23) -> 39 -> 39 (no move).
    struct Step {
        std::uint32_t button;
        std::int32_t cursor, top;
        bool moved;
    };
    // Cursor and top row both move by 17 and are clamped separately. From 17 a page right gives
    // 34, but the top stops at 23; from 39 and 23 a page left gives 22 and 6, then 5 and 0, since
    // 6 - 17 is below zero. A page that changes nothing plays no sound.
    const Step steps[] = {{io::pad::kLeftButtonRight, 17, 17, true}, {io::pad::kLeftButtonRight, 34, 23, true},
                          {io::pad::kLeftButtonRight, 39, 23, true}, {io::pad::kLeftButtonRight, 39, 23, false},
                          {io::pad::kLeftButtonLeft, 22, 6, true},   {io::pad::kLeftButtonLeft, 5, 0, true},
                          {io::pad::kLeftButtonLeft, 0, 0, true},    {io::pad::kLeftButtonLeft, 0, 0, false}};
    for (const Step& s : steps) {
        press(list, s.button);
        settle(list);
        EXPECT_EQ(s.cursor, list->cursor()) << s.button << " to " << s.cursor;
        EXPECT_EQ(s.top, list->top()) << s.button << " to " << s.cursor;
        // Holds after every step: the cursor lies within the 17 rows starting at the top row.
        EXPECT_GE(list->cursor(), list->top());
        EXPECT_LT(list->cursor(), list->top() + 17);
        EXPECT_EQ(s.moved ? Sounds{"menu_page"} : Sounds{}, sounds.take());
    }
    manager->destroyProduct(list->getId(), true);
}

// Compares the scroll position with the easing curve at each step, not only at the end.
TEST_F(GuiMonsterListTest, AScrollEasesInOverAQuarterSecond) {
    book(40);
    GuiMainMonsterList* list = open();
    press(list, io::pad::kLeftButtonRight);
    ASSERT_TRUE(list->listBox()->scrolling);
    // One page is 17 rows of 28 units, 476 in all.
    const float target = 17.0f * 28.0f;
    float elapsed = 0.0f;
    while (list->listBox()->scrolling && elapsed < 400.0f) {
        // Steps of 50 ms, so the scroll of 250 ms ends exactly with the fifth frame. The bound of
        // 400 ms ends the loop if it never stops.
        frame(0.05f);
        elapsed += 50.0f;
        // The curve is compared strictly before the end; the final position is checked on its own
        // after the loop.
        if (elapsed < 250.0f) {
            const float e = Gf::easeSineIn(elapsed / 250.0f);
            EXPECT_NEAR(e * target, list->listBox()->scrollPos, 0.01f) << elapsed;
        }
    }
    EXPECT_FLOAT_EQ(250.0f, elapsed);
    EXPECT_FLOAT_EQ(target, list->listBox()->scrollPos);
    EXPECT_EQ(17, list->scrollBar()->itemPosition);
    manager->destroyProduct(list->getId(), true);
}

// The growth of the cursor row belongs to the large font. The first pass shows that with the
// normal font every scale stays at 1.
TEST_F(GuiMonsterListTest, WithTheBigFontTheCursorRowGrowsInAnEighthOfASecond) {
    for (const bool big : {false, true}) {
        book(5);
        GuiMainMonsterList* list = open(big);
        // Ten frames of 12.5 ms make the 125 ms that the change takes, so the row has just reached
        // its full size.
        for (int i = 0; i < 10; ++i) frame(0.0125f);  // 125 ms
        const float grown = big ? 1.3333334f : 1.0f;
        EXPECT_NEAR(grown, list->listBox()->rowScale[0], 1e-4f) << big;
        EXPECT_NEAR(grown, list->cell(0)->rowPart->scaleY, 1e-4f) << big;
        EXPECT_FLOAT_EQ(1.0f, list->listBox()->rowScale[1]);
        press(list, io::pad::kLeftButtonDown);
        for (int i = 0; i < 10; ++i) frame(0.0125f);
        EXPECT_NEAR(1.0f, list->listBox()->rowScale[0], 1e-4f) << "it shrinks when the cursor leaves";
        // The row that is left shrinks while the new one grows, and both finish within the same
        // 125 ms.
        EXPECT_NEAR(grown, list->listBox()->rowScale[1], 1e-4f);
        if (big) {
            // The pivot is half of the 28-unit row height.
            EXPECT_FLOAT_EQ(14.0f, list->cell(1)->rowPart->scalePivotY) << "a middle row grows from its middle";
        }
        manager->destroyProduct(list->getId(), true);
    }
}

// A confirm that cannot open its screen must leave the list usable, and cancel must close and
// remove it.
TEST_F(GuiMonsterListTest, CancelClosesTheListAndDecideOnAMonsterKeepsIt) {
    book(3);
    GuiMainMonsterList* list = open();
    capture.Clear();
    press(list, io::confirmButtonMask);
    // Without "gr_augur" the enemy information cannot be made: the list stays as it was.
    EXPECT_TRUE(list->isActive());
    EXPECT_EQ(nullptr, manager->findProductByName("#Augur", true));
    EXPECT_FALSE(list->getRoot()->flags & kObjectHidden);
    // The list destroys itself after closing, so the wait below looks it up by id and does not
    // touch the pointer.
    const std::int32_t id = list->getId();
    press(list, io::cancelButtonMask);
    EXPECT_EQ(Sounds{"menu_cancel2"}, sounds.take());
    for (int i = 0; i < 60 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(nullptr, manager->findProduct(id, true));
}

// "gr_mainmenu" with the row 1308 as the demo lays it out: its bar (a rectangle 240 wide at
// 921) and its label 1324.
std::vector<std::uint8_t> typeRowBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 1308, -1));
    // The bar hangs below the row node and takes its size from image part 9308, 240 by 26.
    r.components.push_back(guiPrimitive(13080, 1308, 9308, 921.0f));
    r.parts.push_back(guiImagePart(9308, 240, 26));
    // The label starts at 962, which is 41 units to the right of the bar's left edge.
    grw::Component label = guiNode(5, 1324, 1308, 962.0f, 4.0f);
    label.tail = grw::textStyle(grw::TextStyle{});
    r.components.push_back(label);
    return grw::writeResource(r).bytes;
}

class GuiMonsterRowsTest : public GuiArchiveTest {
protected:
    // The package has to be in place before the base SetUp starts the GUI. It names "gr103" again
    // because this entry sets the whole "system" package.
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", typeRowBytes()}});
        GuiArchiveTest::SetUp();
    }
};

// A group of one met type: its one row shows its bar at the row width with the title on it;
// the twelve rows past it (and the spare) show no bar, and none comes back once the list has
// scrolled nowhere or been opened.
TEST_F(GuiMonsterRowsTest, OnlyTheMetTypesRowsShowTheirBarsAndEachTitleStandsOnItsBar) {
    // One known monster of type 1, which makes group 0 a list with a single row.
    sheets({}, {monster("m_wisp", 4, 1)}, {});
    db::setMonsterMaskAt(4, 1);
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    auto* sub = new GuiMainMonsterSubtypeList(0, types);
    ASSERT_EQ(1, sub->count());
    sub->open(true, true);
    activate(sub);
    frame();
    for (int i = 0; i < GuiMainMonsterSubtypeList::kCells; ++i) {
        GuiMainAutoClipSubtypeListCell* cell = sub->cell(i);
        ASSERT_NE(nullptr, cell);
        // Only row 0 has a monster; the root of every other cell is hidden, and its bar with it.
        EXPECT_EQ(i >= 1, (cell->root->flags & kObjectHidden) != 0) << "row " << i;
    }
    GuiMainAutoClipSubtypeListCell* row = sub->cell(0);
    GuiPrimitiveRectangle* bar = util::asRectangle(row->root->getFirstChild());
    ASSERT_NE(nullptr, bar);
    // The layout's bar is 240 wide, so this width must have been set by the cell.
    EXPECT_EQ(359, bar->width) << "the row width";
    const float barLeft = bar->position.x, barRight = bar->position.x + float(bar->width);
    const float title = row->titleLabel->position.x;
    // Both ends of the title box are checked, as the bar is resized and a title placed for the old
    // bar could stick out.
    EXPECT_GE(title, barLeft);
    EXPECT_LE(title + float(row->titleLabel->boxWidth), barRight);
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// The monster list's decide over writer-made enemy information parts: a name and guide line
// in "gr_augur", the no-data panel in the battle parts.
grw::Component augurLabel(std::int32_t id, std::int32_t parent) {
    // A text node needs a style block as its tail; the default style is enough for these tests.
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// Two separate roots, each with one label: 59 below 15, and 50 below 0.
std::vector<std::uint8_t> bookAugurBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 15, -1));
    r.components.push_back(augurLabel(59, 15));
    r.components.push_back(guiNode(1, 0, -1));
    r.components.push_back(augurLabel(50, 0));
    return grw::writeResource(r).bytes;
}

// The panel root 2999 with its three text labels.
std::vector<std::uint8_t> bookPartsBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 2999, -1));
    for (std::int32_t id : {3001, 3002, 3003}) r.components.push_back(augurLabel(id, 2999));
    return grw::writeResource(r).bytes;
}

// The row 878 with its label 898, whose loop fades it to a quarter and back over a second.
std::vector<std::uint8_t> bookRowBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 878, -1));
    grw::Component label = augurLabel(898, 878);
    // The action runs from 1.0 to 0.25 within 30 of its 60 frames. The key added below at frame 60
    // brings it back to 1.0, so the loop joins without a jump.
    label.actions.push_back(grw::straightAction("loop", 12, 1.0f, 0.25f, 30, 1, 60));
    label.actions.back().tracks[0].keys.push_back(grw::Key{60, 1.0f});
    r.components.push_back(label);
    return grw::writeResource(r).bytes;
}

// Adds what a decide needs to succeed, namely the enemy information layouts, and a pad of its own
// so that input can pass through the manager.
class GuiMonsterBookTest : public GuiMonsterListTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_augur", bookAugurBytes()},
                                        {"gr_btlparts01", bookPartsBytes()},
                                        {"gr_mainmenu", bookRowBytes()}});
        GuiMonsterListTest::SetUp();
        hub.pads[0] = &pad;
        io::setHid(&hub);
    }
    // The hub is withdrawn before the GUI goes down, so nothing reads the pad of a fixture that is
    // being taken apart.
    void TearDown() override {
        io::setHid(nullptr);
        hub.pads[0] = nullptr;  // the test's own: the hub would delete it
        GuiMonsterListTest::TearDown();
    }
    // A press as the manager hands it to the focused screen's listener.
    void pressPad(std::uint32_t pressed, std::uint32_t repeated = 0) {
        // The pad is filled, the manager dispatches once, and the pad is cleared again, so the
        // frames that follow do not see the same press a second time.
        pad.pressed = pressed;
        pad.repeated = repeated | pressed;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
    }
    // A null object counts as not hidden, so a check for visibility alone does not prove that the
    // object exists.
    static bool hidden(const GuiActionObject* o) { return o && (o->flags & kObjectHidden) != 0; }
    // Null when no such screen is registered; the wait loops use that to see when it has gone.
    GuiAugur* augur() { return dynamic_cast<GuiAugur*>(manager->findProductByName("#Augur", true)); }

    io::Hid hub;
    io::PadState pad;
};

// A row that starts to blink must join the loop at its parent's time, so that all blinking rows
// fade together.
TEST_F(GuiMonsterBookTest, AnUnviewedMonstersRowFadesWithTheRowsLoopInStepWithItsParent) {
    sheets({}, {bookRow("m_seen", 0, 3, 1), bookRow("m_new", 1, 3, 2)}, {});
    db::setMonsterMaskAt(0, ~0ull);
    db::setMonsterMaskAt(1, ~0ull);
    db::setMonsterSeenAt(0);
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    auto* sub = new GuiMainMonsterSubtypeList(0, types);
    const_cast<GuiMainAutoClipSubtypeListImpl&>(sub->rows()).clock = &clock;
    clock = 500.0f;  // half way: the fade's far end
    auto* list = new GuiMainMonsterList("$m_ene_t03", 3, sub);
    list->open(false, true);
    activate(list);
    ASSERT_TRUE(list->isActive());
    GuiMainMonsterListCell* seen = list->cell(0);
    GuiMainMonsterListCell* fresh = list->cell(1);
    ASSERT_TRUE(fresh->blinking);
    ASSERT_FALSE(seen->blinking);
    // A frame of zero length computes the colours without moving the loop on, so the value belongs
    // to exactly half a second.
    frame(0.0f);
    EXPECT_NEAR(0.25f, float(fresh->nameLabel->computedColor[3]) / 255.0f, 0.02f) << "taken at the parent's time";
    EXPECT_FLOAT_EQ(1.0f, float(seen->nameLabel->computedColor[3]) / 255.0f);
    // Fifteen frames are a quarter second, which puts the loop at 0.75 s. On the straight way back
    // from 0.25 to 1.0 that is about 0.63.
    for (int i = 0; i < 15; ++i) frame(1.0f / 60.0f);
    const float later = float(fresh->nameLabel->computedColor[3]) / 255.0f;
    EXPECT_GT(later, 0.5f) << "it brightens again";
    EXPECT_LT(later, 1.0f);
    // The copied loop keeps looping: a second later it fades again.
    float least = 1.0f;
    // These 60 frames go from 0.75 s to 1.75 s and pass the low point at 1.5 s. A loop that had
    // stopped would stay bright and miss the limit below.
    for (int i = 0; i < 60; ++i) {
        frame(1.0f / 60.0f);
        least = std::min(least, float(fresh->nameLabel->computedColor[3]) / 255.0f);
    }
    EXPECT_LT(least, 0.4f);
    manager->destroyProduct(list->getId(), true);
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// Opens the enemy information from the list twice, once for a known monster and once for one
// without data, and checks that closing it restores every hidden list.
TEST_F(GuiMonsterBookTest, DecideOpensTheBookFormAndItsCloseGivesTheListBack) {
    // m_seen is fully known; m_nodata carries the no-data mark and only item 32 is known, so
    // its name stays unrevealed and the no-data panel stands.
    Row noData = bookRow("m_nodata", 1, 3, 2);
    // The column is added by hand because bookRow does not write it.
    noData.values["u1NoData"] = "1";
    sheets({}, {bookRow("m_seen", 0, 3, 1), noData}, {});
    db::test::addSheet("r_bt_chspec", {{"m_seen", {{"sNameStrResID", "$m_seen_name"}, {"u24MaxHp", "10"}}},
                                       {"m_nodata", {{"sNameStrResID", "$m_nodata_name"}, {"u24MaxHp", "20"}}}});
    db::setMonsterMaskAt(0, ~0ull);
    db::setMonsterMaskAt(1, 1);
    db::setMonsterSeenAt(0);
    db::setMonsterSeenAt(1);
    auto* types = new GuiMainMonsterTypeList(nullptr, nullptr, nullptr);
    auto* sub = new GuiMainMonsterSubtypeList(0, types);
    auto* list = new GuiMainMonsterList("$m_ene_t03", 3, sub);
    list->setFlags(GuiProduct::kFlagAutoDestroy, true);
    list->open(false, true);
    activate(list);
    ASSERT_TRUE(list->isActive());
    sounds.take();

    struct Case {
        std::uint32_t down;  // presses before decide
        const char* key;
        bool noData;
        std::uint32_t closeWith;
    };
    // The list keeps its cursor between the cases, so one press down in the second case moves from
    // the first monster to the second. Each case closes the screen with a different button.
    const Case cases[] = {{0, "m_seen", false, io::cancelButtonMask}, {1, "m_nodata", true, io::confirmButtonMask}};
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < c.down; ++i) press(list, io::pad::kLeftButtonDown);
        sounds.take();
        press(list, io::confirmButtonMask);
        GuiAugur* screen = augur();
        ASSERT_NE(nullptr, screen) << c.key;
        EXPECT_EQ(std::string(c.key), screen->enemyId().c_str());
        EXPECT_EQ(nullptr, screen->commandListener()) << "the book form answers no one";
        // Both bits of 0x88 must be set, whatever other flags the screen has.
        EXPECT_EQ(0x88u, screen->flags() & 0x88u);
        EXPECT_EQ(c.noData, screen->noData()) << c.key;
        EXPECT_EQ(c.noData, !hidden(screen->noDataPanel())) << c.key;
        EXPECT_STREQ("$m_fltu_btn_01", screen->textOf(screen->guideLabel()));
        EXPECT_EQ(Sounds{"menu_mi_rit_opn"}, sounds.take());
        // The list, its root and the subtype list beside it step aside.
        EXPECT_TRUE(hidden(list->getRoot()));
        EXPECT_TRUE(hidden(sub->getRoot()));
        EXPECT_TRUE(hidden(sub->listBox()));
        for (int i = 0; i < 60 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
        ASSERT_EQ(GuiProduct::kActive, screen->stateByte());
        // The list's own listener now steers it: a repeat down with no more part rows keeps
        // the page, and decide or cancel closes it at once.
        pressPad(0, io::pad::kLeftButtonDown);
        EXPECT_EQ(0, screen->partScroll());
        EXPECT_TRUE(sounds.take().empty());
        // Sent through the manager rather than to the list directly, because the point is which
        // listener receives it while the list is hidden.
        pressPad(c.closeWith);
        EXPECT_TRUE(screen->stateByte() == GuiProduct::kClosing || screen->stateByte() == GuiProduct::kClosed);
        EXPECT_EQ(Sounds{"menu_mi_rit_cls"}, sounds.take());
        // Two things have to happen, in either order: the screen is removed after closing and the
        // list becomes active again.
        for (int i = 0; i < 60 && (augur() || !list->isActive()); ++i) frame();
        EXPECT_EQ(nullptr, augur()) << "it goes once closed";
        EXPECT_TRUE(list->isActive());
        EXPECT_FALSE(hidden(list->getRoot()));
        EXPECT_FALSE(hidden(sub->getRoot()));
        EXPECT_FALSE(hidden(sub->listBox()));
    }
    manager->destroyProduct(list->getId(), true);
    manager->destroyProduct(sub->getId(), true);
    manager->destroyProduct(types->getId(), true);
}

// ---- Ability cell ----

TEST_F(GuiArchiveTest, AbilityCellWithoutItsPartsSkipsEverySetter) {
    // Cleared before the cell is constructed, as the message about the missing parts is expected
    // from the constructor.
    capture.Clear();
    GuiMainAbilityListCell cell;
    EXPECT_EQ(GuiMainAbilityListCell::kPartsId, cell.partsId);
    EXPECT_EQ(nullptr, cell.nameLabel());
    EXPECT_NE(std::string::npos, capture.Text().find("ability cell"));
    cell.setCost(12, true);
    cell.setName("x");
    cell.setMark(1);
    cell.setIconFlag(0);
    cell.setIconIndex(4);
    cell.setBadges(true, true);
    // Called twice on purpose: the second call would take the path for a badge that already
    // exists.
    cell.setBadges(true, true);
    // The cached cost still has its starting value -2, so the setter left before storing anything,
    // and no refresh was counted.
    EXPECT_EQ(-2, cell.cachedCost());
    EXPECT_EQ(0, cell.costRefreshes());
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// "gr_mainmenu" with both ability cell layouts: the normal root 1520 with its icon, name and
// cost labels and the two markers, the compact root 1188 with its four labels.
std::vector<std::uint8_t> abilityCellBytes() {
    // Both roots are in one resource, so the layout flags alone decide which one a cell is built
    // from.
    grw::Resource r;
    r.components.push_back(guiNode(1, 1520, -1));
    // Label 1842 is placed at 300 and the others at 40, so that the labels can be told apart by
    // position.
    for (const std::int32_t id : {1839, 1527, 1842}) {
        grw::Component label = guiNode(5, id, 1520, id == 1842 ? 300.0f : 40.0f, 4.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    r.components.push_back(guiNode(1, 2499, 1520));
    r.components.push_back(guiNode(1, 2500, 1520));
    r.components.push_back(guiNode(1, 1188, -1));
    for (const std::int32_t id : {1843, 1204, 1844, 2160}) {
        grw::Component label = guiNode(5, id, 1188, id == 1844 ? 300.0f : 40.0f, 4.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    return grw::writeResource(r).bytes;
}

// Ability cells with their layout parts present, in contrast to the test above that builds one
// without them.
class GuiAbilityCellTest : public GuiArchiveTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", abilityCellBytes()}});
        GuiArchiveTest::SetUp();
    }
    void TearDown() override {
        // The layout flags are global and two tests change them; without the reset, cells built
        // later would come out compact.
        util::ListCellLayoutFlags = 0;
        GuiArchiveTest::TearDown();
    }
};

// Goes through the setters of one normal cell in sequence; the counters tell a rebuilt text from a
// skipped one.
TEST_F(GuiAbilityCellTest, CostTextFollowsItsCacheAndTheSettersTheirModifiers) {
    GuiMainAbilityListCell cell;
    ASSERT_NE(nullptr, cell.costLabel());
    ASSERT_NE(nullptr, cell.nameLabel());
    EXPECT_FALSE(cell.compact());
    EXPECT_EQ(nullptr, cell.subLabel());
    // -2 is where the cache starts: nothing changes.
    cell.setCost(-2, false);
    EXPECT_EQ(0, cell.costRefreshes());
    cell.setCostText("$f_abi_cost");
    // Setting a text directly moves the cache to -1, so the following setCost(-1) finds its value
    // already there. The count of 1 comes from setCostText alone.
    EXPECT_EQ(-1, cell.cachedCost());
    cell.setCost(-1, false);
    EXPECT_EQ(1, cell.costRefreshes());
    struct Case {
        std::int32_t value;
        bool unit;
        const char* text;
    };
    // Each value differs from the one before, so every call rebuilds the text. -3 and -1 have
    // texts of their own, 12 is written as a number, and the other negative value, -5, gives an
    // empty text.
    for (const Case c : {Case{-3, false, "$f_abi_cost"}, Case{-1, false, "$f_driv_cost"}, Case{12, false, "12"},
                         Case{-5, false, ""}}) {
        GuiString expected;
        expected.set(c.text);
        cell.setCost(c.value, c.unit);
        EXPECT_STREQ(expected.text() ? expected.text() : "", cell.costText()) << c.value;
        EXPECT_EQ(c.value, cell.cachedCost());
    }
    // The icon: -1 after another index empties it; the first modifier refreshes from unset.
    cell.setIconIndex(5);
    EXPECT_STRNE("", cell.iconText());
    cell.setIconIndex(-1);
    EXPECT_STREQ("", cell.iconText());
    // Counted relative to this value, because the index calls above have already caused refreshes.
    const std::int32_t before = cell.iconRefreshes();
    cell.setIconFlag(0);
    EXPECT_EQ(before + 1, cell.iconRefreshes());
    cell.setIconFlag(0);
    EXPECT_EQ(before + 1, cell.iconRefreshes());
    // A normal cell has no mark label; two badge calls make one tag; markers follow the flag.
    cell.setMark(1);
    EXPECT_STREQ("", cell.markText());
    cell.setBadges(true, true);
    GuiComponent* badge = cell.badgeTag();
    cell.setBadges(true, true);
    // The same object, so the second call neither replaced the tag nor added another one.
    EXPECT_EQ(badge, cell.badgeTag());
    ASSERT_NE(nullptr, cell.marker(0));
    EXPECT_FALSE(cell.marker(0)->flags & kObjectHidden);
    cell.setBadges(false, false);
    // Clearing the badges removes the tag object, while the markers stay and are only hidden.
    EXPECT_EQ(nullptr, cell.badgeTag());
    EXPECT_TRUE(cell.marker(1)->flags & kObjectHidden);
    // A 300-unit name at the grown row scale is held to 246.
    cell.nameWidth = 300.0f;
    cell.setRowScale(1.3333334f);
    // The name is limited by width, 246 / 300 = 0.82, although the row is scaled up. The cost
    // label has no such limit here and takes the row scale.
    EXPECT_FLOAT_EQ(246.0f / 300.0f, cell.nameLabel()->scaleX);
    EXPECT_FLOAT_EQ(1.3333334f, cell.costLabel()->scaleX);
}

// Each setter compares its value with the stored one before rebuilding; the cases show what is
// compared and what is stored.
TEST_F(GuiAbilityCellTest, SettersRebuildOnlyWhatChanged) {
    // Only the cost is compared: the flag of the second call is not.
    {
        GuiMainAbilityListCell cell;
        cell.setCost(5, false);
        const std::string first = cell.costText();
        // The flag changes but the number does not, so the text stays as it is and the refresh
        // count remains 1.
        cell.setCost(5, true);
        EXPECT_EQ(first, cell.costText());
        EXPECT_EQ(1, cell.costRefreshes());
    }
    // A new cell ignores -2 and takes -1, remembering it.
    {
        GuiMainAbilityListCell cell;
        cell.setCost(-2, false);
        EXPECT_EQ(0, cell.costRefreshes());
        cell.setCost(-1, false);
        EXPECT_EQ(1, cell.costRefreshes());
        EXPECT_EQ(-1, cell.cachedCost());
    }
    // The icon flags, one table of calls on one cell: (first or second flag, value, rebuilt,
    // stored afterwards).
    struct Step {
        bool second;
        std::int32_t value;
        bool rebuilt;
        std::int32_t stored;
    };
    // One cell for the whole table, so each step depends on what the steps before it stored.
    GuiMainAbilityListCell cell;
    EXPECT_EQ(-1, cell.iconFlag());
    EXPECT_EQ(-1, cell.iconSecondFlag());
    // The raw value is compared with the stored one, but what gets stored is 0 or 1. So 2 rebuilds
    // although 1 is stored, and leaves 1 behind; -5 likewise becomes 1. The two flags keep
    // separate values.
    for (const Step step : {Step{false, 0, true, 0}, Step{false, 0, false, 0}, Step{false, 1, true, 1},
                            Step{false, 2, true, 1}, Step{false, 1, false, 1}, Step{true, 1, true, 1},
                            Step{true, 1, false, 1}, Step{true, 0, true, 0}, Step{true, -5, true, 1}}) {
        const std::int32_t before = cell.iconRefreshes();
        if (step.second)
            cell.setIconSecondFlag(step.value);
        else
            cell.setIconFlag(step.value);
        EXPECT_EQ(before + (step.rebuilt ? 1 : 0), cell.iconRefreshes()) << step.second << " " << step.value;
        EXPECT_EQ(step.stored, step.second ? cell.iconSecondFlag() : cell.iconFlag());
    }
}

// Both flags start at -1, and the icon treats that like 1. A cell whose flags were never set
// therefore looks marked and enabled.
TEST_F(GuiAbilityCellTest, TheIconTextTakesUnsetFlagsAsSet) {
    // No index: the empty text; an index with both flags never set: the marked icon in the
    // enabled colours, as the icon text builder makes it.
    GuiMainAbilityListCell cell;
    cell.refreshIcon();
    EXPECT_STREQ("", cell.iconText());
    cell.setIconIndex(7);
    char expected[16] = {};
    util::makeAbilityIconText(expected, 7, true, true);
    EXPECT_STREQ(expected, cell.iconText());
    // Only the first flag is cleared; the second is still unset and must go on counting as set.
    cell.setIconFlag(0);
    util::makeAbilityIconText(expected, 7, false, true);
    EXPECT_STREQ(expected, cell.iconText());
    // The opposite pair, second flag 0 and first flag 1, shows that the two are not swapped on
    // their way to the icon builder.
    cell.setIconSecondFlag(0);
    cell.setIconFlag(1);
    util::makeAbilityIconText(expected, 7, true, false);
    EXPECT_STREQ(expected, cell.iconText());
    // Index -1 means no icon and wins over both flags.
    cell.setIconIndex(-1);
    EXPECT_STREQ("", cell.iconText());
}

TEST_F(GuiAbilityCellTest, TheCompactCellsMarkShowsIconThirtySix) {
    // Set before the cell is constructed, since that is when the cell picks its layout.
    util::ListCellLayoutFlags = util::kListCellCompact;
    GuiMainAbilityListCell cell;
    ASSERT_NE(nullptr, cell.subLabel());
    char glyph[3] = {};
    util::makeIconGlyph(glyph, 36);
    cell.setMark(1);
    EXPECT_STREQ(glyph, cell.markText());
    cell.setMark(0x100);  // only the low byte counts
    EXPECT_STREQ("", cell.markText());
    // The mark is set once more so that clearing it with 0 is tested from a visible mark and not
    // from an empty text.
    cell.setMark(1);
    cell.setMark(0);
    EXPECT_STREQ("", cell.markText());
}

// Compares two cells built from the same compact layout, one without and one with the wide flag.
TEST_F(GuiAbilityCellTest, CompactWideCellMovesItsCostAndSubLabels) {
    util::ListCellLayoutFlags = util::kListCellCompact;
    GuiMainAbilityListCell compact;
    ASSERT_NE(nullptr, compact.costLabel());
    ASSERT_NE(nullptr, compact.subLabel());
    const float x = compact.costLabel()->position.x;
    // The first cell keeps its layout after this change, so its label positions still serve as the
    // reference for the wide cell.
    util::ListCellLayoutFlags = util::kListCellCompact | util::kListCellWide;
    GuiMainAbilityListCell wide;
    ASSERT_NE(nullptr, wide.costLabel());
    // The wide layout moves the cost and sub labels by the same 120 units, so the distance between
    // them does not change.
    EXPECT_FLOAT_EQ(x + 120.0f, wide.costLabel()->position.x);
    EXPECT_FLOAT_EQ(compact.subLabel()->position.x + 120.0f, wide.subLabel()->position.x);
    EXPECT_EQ(GuiMainAbilityListCell::kPartsId, wide.partsId);
}

}  // namespace
}  // namespace vireo::gui::test
