// The quest log over a fixture "r_quest_ctrl" and the menu record's quest bits: which quests
// each category and region lists and in which order, the rows' glyphs and marks, the list's
// input and its sort menu, and the quest window's pages over a fixed-advance font.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/product/GuiMainQuestList.h>
#include <app/common/gui/product/GuiMainQuestMenu.h>
#include <app/common/gui/product/GuiMainQuestSortMenu.h>
#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/product/GuiMainQuestWindow.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

// Each test fills the control sheet and sets quest flags through the database first, and then
// either rebuilds a bare row list or opens the whole list and feeds it button masks. Results are
// read back from rows, cells, cursor, sounds and the products the manager finds by name. The
// sheets, the flags and the area answer are shared state, so they are set before the object that
// reads them is made. The page tests at the end need no sheet: they hand text straight to a
// window's page maker and walk the linked pages.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// The name serves as both row key and title id. An icon of 0 leaves the u3BoardIcon column out of
// the row altogether, instead of writing a zero into it.
db::test::Row quest(const char* name, int number, int sort = 0, int icon = 0) {
    db::test::Row r{name, {{"iQuestIndex", std::to_string(number)}, {"iSortNo", std::to_string(sort)},
                           {"sTitleStrId", name}}};
    if (icon != 0) r.values["u3BoardIcon"] = std::to_string(icon);
    return r;
}

// The area service is a plain function pointer and can carry no state, so its answer lives in this
// global. A test changes it before it makes the tab that asks for it.
std::int32_t gArea = 0;
std::int32_t areaAnswer() { return gArea; }

class GuiQuestLogTest : public GuiScreenTest {
protected:
    // The language is chosen between the reset and the ready mark, ahead of the base fixture, so
    // the GUI starts with settled region settings. Old sheets are dropped before the two managers
    // are created.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiScreenTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabaseMenu::createInstance();
        setGuiSoundPort(&sounds);
        gArea = 0;
        services.mainArea = &areaAnswer;
        setQuestServices(&services);
    }
    // The services and the sound port point at members of this fixture, so both are unregistered
    // first. One more frame then runs while the database still exists, and the managers go in the
    // reverse of the order they were made in.
    void TearDown() override {
        setQuestServices(nullptr);
        setGuiSoundPort(nullptr);
        frame();
        db::DatabaseMenu::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiScreenTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Flag 0 is the one that makes a quest count as started; a sheet row without it is not listed.
    static void start(std::initializer_list<int> numbers) {
        for (int n : numbers) db::setQuestFlag(n, 0, true);
    }
    // Reads the entries up to count and no further, so what lies behind the listed rows plays no
    // part in a comparison.
    static std::vector<std::string> names(const GuiMainQuestListImpl& rows) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < rows.count; ++i) out.push_back(rows.entries[i].name.c_str());
        return out;
    }
    // Runs 40 frames after opening so that the list is ready for input, then empties the sound
    // log. A test therefore sees just the sounds its own buttons cause. Callers end the list with
    // close(true) and do not delete it.
    GuiMainQuestList* openList(std::int32_t category) {
        auto* list = new GuiMainQuestList(nullptr, category);
        list->open(false, true);
        for (int i = 0; i < 40; ++i) frame();
        sounds.played.clear();
        return list;
    }
    SoundLog sounds;
    GuiQuestServices services;
};

// The name prefix decides the category (mn 0, qst 1, bbd 2) and the next part the region. A cmn
// row of the mn and bbd kinds shows up in each region tried here, while the started qst_cmn_01 is
// expected in neither region of category 1.
TEST_F(GuiQuestLogTest, EachCategoryListsItsRegionsStartedQuests) {
    db::test::addSheet("r_quest_ctrl", {quest("mn_cvn_01", 2001), quest("mn_cmn_02", 2002), quest("mn_tsy_01", 2003),
                                        quest("qst_cvn_05", 5), quest("qst_cmn_01", 6), quest("bbd_cmn01", 1001),
                                        quest("bbd_cv_02", 1002), quest("qst_cvn_07", 7), quest("bbd_ts_03", 1003)});
    start({2001, 2002, 2003, 5, 6, 1001, 1002, 1003});  // 7 is not started
    struct Case {
        std::int32_t category, area;
        std::vector<std::string> listed;
    };
    // Area 3 has no bbd row of its own, so just the common one remains there. Quest 7 would fit
    // {1, 0} by its name and is missing because it was not started.
    const Case cases[] = {
        {0, 0, {"mn_cvn_01", "mn_cmn_02"}},
        {0, 1, {"mn_cmn_02", "mn_tsy_01"}},
        {1, 0, {"qst_cvn_05"}},
        {1, 1, {}},
        {2, 0, {"bbd_cmn01", "bbd_cv_02"}},
        {2, 1, {"bbd_cmn01", "bbd_ts_03"}},
        {2, 3, {"bbd_cmn01"}},
    };
    // One object serves all cases, so rebuild has to replace the earlier rows: {0, 1} leaves two
    // entries and {1, 0} right after it must show one.
    GuiMainQuestListImpl rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.area));
        rows.rebuild(c.category, c.area, 4);
        std::vector<std::string> got = names(rows);
        std::vector<std::string> want = c.listed;
        // Both sides are sorted, so this checks which quests are listed and not their order; the
        // sort kinds have their own test.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(GuiQuestLogTest, WithoutTheSheetTheListIsEmptyAndSaysSoOnce) {
    GuiMainQuestListImpl rows;
    reports();
    rows.rebuild(1, 0, 4);
    rows.rebuild(1, 0, 4);
    EXPECT_EQ(rows.count, 0u);
    // The bound also accepts no message. What it rules out is one message for each of the two
    // rebuilds.
    EXPECT_LE(count(reports(), "r_quest_ctrl is not loaded"), 1);
}

// The sort numbers, icons and acceptance order disagree with the quest numbers on purpose of
// telling the kinds apart: a row order that came from the sheet or from the numbers would not
// match the tables below.
TEST_F(GuiQuestLogTest, SortKindsOrderTheRows) {
    db::test::addSheet("r_quest_ctrl",
                       {quest("qst_cvn_a", 1, 30), quest("qst_cvn_b", 2, 10), quest("qst_cvn_c", 3, 20),
                        quest("qst_cvn_d", 4, 5), quest("mn_cvn_x", 2001, 3), quest("mn_cvn_y", 2002, 1),
                        quest("mn_cvn_z", 2003, 2), quest("bbd_cv_p", 1001, 0, 3), quest("bbd_cv_q", 1002, 0, 1),
                        quest("bbd_cv_r", 1003, 0, 1)});
    start({1, 2, 3, 4, 2001, 2002, 2003, 1001, 1002, 1003});
    db::setQuestFlag(2, 6, true);  // b: row state 1
    db::setQuestFlag(1, 7, true);  // a: row state 2
    // Accepted in the order c, a (d and b never): newest first puts a before c.
    db::acquireQuestNumber(3);
    db::acquireQuestNumber(1);
    db::acquireQuestNumber(1003);
    db::acquireQuestNumber(1002);
    struct Case {
        std::int32_t category, kind;
        std::vector<std::string> order;
    };
    // Kind 4 ascends by sort number inside a state group: d (5) and c (20) have state 0, then b
    // (10) has state 1 and a (30) state 2. By sort number alone b would stand before c. Kind 2 is
    // the descending counterpart, giving x (3), z (2), y (1). In the icon case r was accepted
    // before q and comes first of the two.
    const Case cases[] = {
        {1, 4, {"qst_cvn_d", "qst_cvn_c", "qst_cvn_b", "qst_cvn_a"}},  // state groups, then sort number
        {0, 4, {"mn_cvn_y", "mn_cvn_z", "mn_cvn_x"}},
        {0, 2, {"mn_cvn_x", "mn_cvn_z", "mn_cvn_y"}},
        {1, 0, {"qst_cvn_b", "qst_cvn_d", "qst_cvn_a", "qst_cvn_c"}},  // unaccepted first (tie order of the sort)
        {2, 1, {"bbd_cv_r", "bbd_cv_q", "bbd_cv_p"}},                  // icon 1 before 3, then order
    };
    GuiMainQuestListImpl rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " kind " + std::to_string(c.kind));
        rows.rebuild(c.category, 0, c.kind);
        const std::vector<std::string> got = names(rows);
        if (c.category == 1 && c.kind == 0) {
            // The two unaccepted ones tie: only their place before the accepted ones is fixed here.
            ASSERT_EQ(got.size(), 4u);
            EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), (std::vector<std::string>{"qst_cvn_a", "qst_cvn_c"}));
            continue;
        }
        EXPECT_EQ(got, c.order);
    }
}

// The list's procedure as it stood, with its subtracting compare, on small keys.
void referenceSort(questlog::SortEntry* e, int l, int r) {
    // Compares secondary, then tertiary, then primary; a negative result puts x first. The
    // differences fit an int as long as the keys are small, which is why the far-apart keys are
    // not given to this function.
    const auto cmp = [](const questlog::SortEntry& x, const questlog::SortEntry& y) {
        if (x.secondary - y.secondary) return x.secondary - y.secondary;
        if (x.tertiary - y.tertiary) return x.tertiary - y.tertiary;
        return x.primary - y.primary;
    };
    // Ends the recursion on a range of one entry or none, such as (0, -1) when the pivot stays at
    // the front.
    if (l >= r) return;
    // The middle entry becomes the pivot and waits at l. This swap also moves equal entries, so
    // the sort is not stable and its tie order depends on these exact steps.
    std::swap(e[l], e[(l + r) >> 1]);
    // Entries from l + 1 to last are smaller than the pivot; those after last, up to i, are not.
    int last = l;
    for (int i = l + 1; i <= r; ++i)
        if (cmp(e[i], e[l]) < 0) std::swap(e[++last], e[i]);
    // Puts the pivot between the two parts, in its final place, so neither recursive call includes
    // it.
    std::swap(e[l], e[last]);
    referenceSort(e, l, last - 1);
    referenceSort(e, last + 1, r);
}

// Equal keys must come out in the order the reference gives, not in their original order. Five
// equal entries e0 to e4 end as e2, e0, e3, e1, e4: nothing is smaller than a pivot, so just the
// middle swaps on (0, 4), (1, 4) and (2, 4) move anything. A stable sort would leave them
// untouched and fail here.
TEST_F(GuiQuestLogTest, TheSortKeepsItsOrderOfEqualKeysAndComparesFarApartKeys) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> primaries;
    };
    const Case cases[] = {
        {"five equal", {7, 7, 7, 7, 7}},
        {"mixed ties", {3, 1, 3, 2, 1, 3, 2}},
        {"descending", {9, 8, 7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<questlog::SortEntry> mine, theirs;
        for (std::size_t i = 0; i < c.primaries.size(); ++i) {
            questlog::SortEntry e;
            // The name records the starting place, the one thing that tells entries with equal
            // keys apart afterwards.
            e.name = FixedName::fromText(("e" + std::to_string(i)).c_str());
            e.primary = c.primaries[i];
            mine.push_back(e);
        }
        // Copied before either sort runs, because both sort in place and must start from the same
        // order.
        theirs = mine;
        questlog::sortEntries(mine.data(), std::int32_t(mine.size()));
        referenceSort(theirs.data(), 0, int(theirs.size()) - 1);
        for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_STREQ(mine[i].name.c_str(), theirs[i].name.c_str()) << i;
    }
    // Keys more than 2^31 apart: a subtraction would wrap and reverse them.
    questlog::SortEntry far[3];
    // 2000000000 minus -2000000000 is 4000000000, which does not fit 32 bits; wrapped it reads
    // -294967296 and would put the larger key first. Signed overflow is undefined in C++ besides.
    far[0].primary = 2000000000, far[1].primary = -2000000000, far[2].primary = INT_MIN;
    questlog::sortEntries(far, 3);
    EXPECT_EQ(far[0].primary, INT_MIN);
    EXPECT_EQ(far[1].primary, -2000000000);
    EXPECT_EQ(far[2].primary, 2000000000);
}

// A state glyph is a lead byte chosen by language and a second byte chosen by language and state.
// In language 8, state 1 gives FE C5 and state 2 gives FE C6. State 3 has no glyph and gives an
// empty string.
TEST_F(GuiQuestLogTest, StateGlyphsMarksAndIconsOfACell) {
    struct Case {
        std::int32_t language;
        std::uint8_t lead, first, second;
    };
    for (const Case c : {Case{8, 0xFE, 0xC5, 0xC6}, Case{9, 0xAB, 0xC5, 0xC6}, Case{10, 0xFB, 0x64, 0x65},
                         Case{0, 0xF2, 0x64, 0x65}, Case{1, 0xF2, 0x64, 0x65}}) {
        char out[4];
        questlog::makeStateGlyph(out, 1, c.language);
        // The cast matters where char is signed: 0xFE would otherwise compare as -2.
        EXPECT_EQ(std::uint8_t(out[0]), c.lead) << c.language;
        EXPECT_EQ(std::uint8_t(out[1]), c.first) << c.language;
        questlog::makeStateGlyph(out, 2, c.language);
        EXPECT_EQ(std::uint8_t(out[1]), c.second) << c.language;
        questlog::makeStateGlyph(out, 3, c.language);
        EXPECT_EQ(out[0], 0);
    }
    EXPECT_EQ(questlog::stateColour(1), 0xFFDCFFFFu);
    EXPECT_EQ(questlog::stateColour(2), 0xFFFF8080u);
    auto* cell = new GuiMainQuestListCell();
    // Mark 2 is drawn with mark glyph 33 and shows the label; mark 0 hides the label again through
    // its flag.
    cell->setMark(2);
    char glyph33[16] = {};
    util::makeMarkGlyph(glyph33, 33);
    EXPECT_STREQ(cell->markLabel->text(), glyph33);
    EXPECT_FALSE(cell->markLabel->flags & kObjectHidden);
    cell->setMark(0);
    EXPECT_TRUE(cell->markLabel->flags & kObjectHidden);
    // The icon text and the title width are separate decisions. Icon 4 draws nothing and still
    // costs the title 60 units, 320 against 380 without an icon.
    cell->setBulletinIcon(4);
    EXPECT_STREQ(cell->iconLabel->text(), "");
    EXPECT_EQ(cell->titleLimit(), 320);  // icon 4 is still an icon value: the title keeps its room
    cell->setBulletinIcon(0);
    EXPECT_EQ(cell->titleLimit(), 380);
    delete cell;
}

// No sheet is added, so the list has no rows, yet its 15 cells exist with blank titles and state
// 3. The scroll bar is given a count of 1 in that case, not 0.
TEST_F(GuiQuestLogTest, AnEmptyRegionShowsEmptyRowsAndDecideBeeps) {
    auto* list = openList(1);
    EXPECT_EQ(list->rows().count, 0u);
    EXPECT_EQ(list->scrollBarCount(), 1);
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(list->cell(i), nullptr);
        EXPECT_STREQ(list->cell(i)->titleLabel->text(), "") << i;
        EXPECT_EQ(list->cell(i)->state, 3) << i;
    }
    // The three masks are the newly pressed, the repeating and the held buttons. With no row under
    // the cursor, confirm has nothing to open and answers with a sound.
    list->handleButtons(io::confirmButtonMask, io::confirmButtonMask, io::confirmButtonMask);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_beep"}));
    list->close(true);
}

// The area answer counts from one: 3 selects tab 2. Answers of 0, below it or past the last region
// fall back to tab 0.
TEST_F(GuiQuestLogTest, RegionTabsWrapAndAnAreaPastTheRegionsOpensOnTheFirst) {
    for (const std::int32_t area : {7, 0, -1, 5}) {
        gArea = area;
        auto* tab = new CategoryTab();
        EXPECT_EQ(tab->selectedArea, 0) << area;
        delete tab;
    }
    gArea = 3;
    auto* third = new CategoryTab();
    EXPECT_EQ(third->selectedArea, 2);
    delete third;
    // Set back before the list opens, so that its own tab starts at 0 and the next step back has
    // to wrap to 3.
    gArea = 0;
    auto* list = openList(1);
    list->handleButtons(0x100, 0x100, 0x100);  // previous tab from area 0
    EXPECT_EQ(list->categoryTab()->selectedArea, 3);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_page"}));
    list->handleButtons(0x800, 0x800, 0x800);
    EXPECT_EQ(list->categoryTab()->selectedArea, 0);
    list->close(true);
}

TEST_F(GuiQuestLogTest, ALongListScrollsItsCellsAndTheScrollBarFollows) {
    std::vector<db::test::Row> rows;
    std::vector<std::string> keys;
    // The keys are completed before a pointer into one is taken below, since a growing vector
    // would move the strings. Sort numbers 0 to 19 then keep the rows in the order of their keys.
    for (int i = 0; i < 20; ++i) keys.push_back("qst_cvn_" + std::to_string(100 + i));
    for (int i = 0; i < 20; ++i) rows.push_back(quest(keys[std::size_t(i)].c_str(), i + 1, i));
    db::test::addSheet("r_quest_ctrl", rows);
    for (int i = 1; i <= 20; ++i) db::setQuestFlag(i, 0, true);
    auto* list = openList(1);
    ASSERT_EQ(list->rows().count, 20u);
    EXPECT_EQ(list->scrollBarCount(), 20);
    GuiActionObject::Vector at;
    list->getCursorRect(&at);
    // Taken as the base, so the checks depend on the row pitch of 28 and not on where the list
    // stands on the screen.
    const float firstRowY = at.y;
    // Thirteen presses lead from row 0 to row 13, the fourteenth visible row, 364 units below the
    // first.
    for (int i = 0; i < 13; ++i) list->handleButtons(0x2, 0x2, 0x2);
    list->getCursorRect(&at);
    EXPECT_FLOAT_EQ(at.y, firstRowY + 13.0f * 28.0f);  // the last visible row, no scroll yet
    EXPECT_EQ(list->top(), 0);
    list->handleButtons(0x2, 0x2, 0x2);  // past it: the rows scroll by one
    // The scroll gets 20 frames to settle before the positions are read.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(list->top(), 1);
    // The cursor counts within the whole list, not the screen: 14 with top at 1 is visible row 13,
    // so the cursor rectangle stays where it was.
    EXPECT_EQ(list->cursor(), 14);
    list->getCursorRect(&at);
    EXPECT_FLOAT_EQ(at.y, firstRowY + 13.0f * 28.0f);
    EXPECT_STREQ(list->cell(0)->questName.c_str(), list->rows().entries[1].name.c_str());
    EXPECT_EQ(list->scrollBar()->itemPosition, 1);
    // A region change rebuilds the list at the top.
    list->handleButtons(0x800, 0x800, 0x800);
    EXPECT_EQ(list->top(), 0);
    EXPECT_EQ(list->cursor(), 0);
    list->close(true);
}

// A repeat stops at the last row, and a new press there wraps to the first. A repeat also counts
// just when down is the single direction held.
TEST_F(GuiQuestLogTest, HeldDownRepeatsAloneWithoutWrapping) {
    db::test::addSheet("r_quest_ctrl", {quest("qst_cvn_a", 1, 1), quest("qst_cvn_b", 2, 2), quest("qst_cvn_c", 3, 3)});
    start({1, 2, 3});
    auto* list = openList(1);
    ASSERT_EQ(list->rows().count, 3u);
    list->handleButtons(0, 0x2, 0x2);
    list->handleButtons(0, 0x2, 0x2);
    EXPECT_EQ(list->cursor(), 2);
    list->handleButtons(0, 0x2, 0x2);  // repeat stops at the end
    EXPECT_EQ(list->cursor(), 2);
    list->handleButtons(0x2, 0x2, 0x2);  // a press wraps
    EXPECT_EQ(list->cursor(), 0);
    list->handleButtons(0, 0x2, 0x2 | 0x8);  // down with another button held: nothing
    list->handleButtons(0, 0x2, 0x2 | 0x80);  // a button outside the directions does not count
    EXPECT_EQ(list->cursor(), 1);
    // Four moves sounded: two repeats, the wrapping press and the last repeat. The repeat at the
    // end and the one with a second direction held moved nothing and made no sound.
    EXPECT_EQ(sounds.played, std::vector<std::string>(4, "menu_cusor2"));
    list->close(true);
}

// Confirm on a noticed quest marks it seen, clears the notice and updates the cell at once,
// without a frame in between. The quest of another kind is there to show that category 2 lists
// just its own row.
TEST_F(GuiQuestLogTest, DecideOnAMarkedRowStoresItSeenAndOpensTheWindowOfItsKind) {
    db::test::addSheet("r_quest_ctrl", {quest("bbd_cv_a", 1001, 1), quest("qst_cvn_a", 1, 1)});
    start({1001, 1});
    db::setQuestFlag(1001, 3, true);
    // The natives' notice (one storage) is the row's mark.
    db::setQuestNotice(1001, true);
    auto* list = openList(2);
    ASSERT_EQ(list->rows().count, 1u);
    EXPECT_EQ(list->cell(0)->markType, 1);
    list->handleButtons(io::confirmButtonMask, 0, 0);
    EXPECT_TRUE(db::isQuestSeen(1001));
    EXPECT_FALSE(db::isQuestNoticed(1001));
    EXPECT_EQ(list->cell(0)->markType, 0);
    EXPECT_TRUE(list->detailOpen());
    // The result is null when no such product exists and also when it has another type, so one
    // check covers both.
    auto* window = dynamic_cast<GuiMainQuestWindow*>(manager->findProductByName("#QuestWindow", false));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->kind(), 2);
    EXPECT_EQ(window->stage(), 3);
    // These numbers sit on the borders: 1000 is the last of kind 1, 1001 to 2000 are kind 2, and
    // 2001 begins kind 0.
    for (const auto& [number, kind] : std::vector<std::pair<int, int>>{{1, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {2001, 0}})
        EXPECT_EQ(questlog::windowKindOfNumber(number), kind) << number;
    // With this flag the closed window is destroyed by the manager during the frames that follow,
    // so the pointer must not be used after them.
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    window->close(false);
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_EQ(manager->findProductByName("#QuestWindow", false), nullptr);
    // Back on the list: it takes the pad again and its look is restored.
    EXPECT_FALSE(list->detailOpen());
    EXPECT_TRUE(list->canTakeInput());
    list->close(true);
}

// A quest with a picture asks the load manager for its pack when its window opens (on the
// deferred queue), shows the picture once the pack is there, and hands the pack back closed.
TEST_F(GuiQuestLogTest, AQuestsPictureWaitsForItsPackAndIsHandedBack) {
    // The base fixture is not relied on for a load manager: this test makes one before the window
    // can ask for a pack and destroys it after the list has closed.
    GuiLoadManager* loads = GuiLoadManager::createInstance();
    ASSERT_NE(loads, nullptr);
    db::test::Row pictured = quest("bbd_cv_p", 1002, 1);
    // The digits at the end become the argument of the load request, here 5, and the front part
    // leads to the auto-clip type.
    pictured.values["sPictureId"] = "aclip0000005";
    db::test::addSheet("r_quest_ctrl", {pictured});
    start({1002});
    auto* list = openList(2);
    ASSERT_EQ(list->rows().count, 1u);
    list->handleButtons(io::confirmButtonMask, 0, 0);
    auto* window = dynamic_cast<GuiMainQuestWindow*>(manager->findProductByName("#QuestWindow", false));
    ASSERT_NE(window, nullptr);
    // The request passes through the deferred queue, so it is looked for after a few frames and
    // not right after confirm.
    for (int i = 0; i < 3; ++i) frame();
    const GuiLoadRequest* held = loads->listFirst(kListB);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->type, kLoadAutoClip);
    EXPECT_EQ(held->argument, 5);
    window->close(false);
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_EQ(loads->listCount(kListB), 0) << "the pack is handed back once the window has closed";
    list->close(true);
    GuiLoadManager::destroyInstance();
}

// Category 0 offers kinds 4 and 2. Choosing one re-sorts the list while the menu stays open, and
// the list remains dimmed until the menu has been cancelled and closed.
TEST_F(GuiQuestLogTest, TheSortMenuOffersTheCategorysKindsAndRebuildsTheList) {
    db::test::addSheet("r_quest_ctrl", {quest("mn_cvn_a", 2001, 1), quest("mn_cvn_b", 2002, 2)});
    start({2001, 2002});
    auto* list = openList(0);
    // Moves the cursor off row 0, so that its return to 0 after the re-sort can be seen.
    list->handleButtons(0x2, 0x2, 0x2);
    EXPECT_EQ(list->cursor(), 1);
    list->handleButtons(0x10, 0x10, 0x10);
    EXPECT_TRUE(list->sortDimmed());
    EXPECT_TRUE(list->content()->isActionPlaying(std::uint32_t(-1)));
    auto* menu = dynamic_cast<GuiMainQuestSortMenu*>(manager->findProductByName("#QuestSortMenu", false));
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(std::string(menu->rows().rowText(0)), "$f_qsort_02");
    EXPECT_EQ(menu->rows().sortKind(0), 4);
    EXPECT_EQ(menu->rows().sortKind(1), 2);
    menu->handleButtons(0, 0x1);  // up from row 0 wraps, also on a repeat
    EXPECT_EQ(menu->cursor(), 1);
    // Row 1 is kind 2, descending by sort number, so b (2) passes a (1). Deciding the same row
    // again keeps that order and does not flip it.
    menu->decide();
    EXPECT_EQ(list->rows().entries[0].name, FixedName::fromText("mn_cvn_b"));
    EXPECT_EQ(list->cursor(), 0);
    menu->decide();
    EXPECT_EQ(list->rows().entries[0].name, FixedName::fromText("mn_cvn_b"));
    menu->handleButtons(io::cancelButtonMask, 0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FALSE(list->sortDimmed());
    // A menu that was given no category offers kinds 0 and 1.
    GuiMainQuestSortMenuImpl other;
    EXPECT_EQ(std::string(other.rowText(1)), "$f_qsort_01");
    EXPECT_EQ(other.sortKind(0), 0);
    EXPECT_EQ(other.sortKind(1), 1);
    list->close(true);
}

// A window over a record with no open step, for its page maker.
class QuestPagesTest : public GuiQuestLogTest {
protected:
    // No sheet row is called "none", so the window brings no pages of its own. It is remembered in
    // made, and callers never close it themselves.
    GuiMainQuestWindow* window(std::int32_t kind) {
        auto* w = new GuiMainQuestWindow(FixedName::fromText("none"), kind, 0);
        made.push_back(w);
        return w;
    }
    // The windows close before the base fixture takes the database and the managers away.
    void TearDown() override {
        for (GuiMainQuestWindow* w : made) w->close(true);
        GuiQuestLogTest::TearDown();
    }
    // Counts newlines plus one for a page with text and 0 for an empty page, so a newline left at
    // a page's end would show as an extra line.
    static std::vector<std::int32_t> pageLines(const GuiMainQuestWindow* w) {
        std::vector<std::int32_t> out;
        for (const QuestWindowPage* p = w->firstPage(); p; p = p->next) {
            std::int32_t lines = p->text.empty() ? 0 : 1;
            for (char c : p->text) lines += c == '\n';
            out.push_back(lines);
        }
        return out;
    }
    std::vector<GuiMainQuestWindow*> made;
    GuiFont font = [] {
        GuiFont f;
        f.cell = 20;  // every single-byte character 10 pixels wide
        return f;
    }();
};

// Joins the lines with no newline at the end, so n is exactly the line count; lines(0) is empty.
std::string lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

TEST_F(QuestPagesTest, PagesHoldTenLinesOrElevenForMainQuests) {
    struct Case {
        std::int32_t kind;
        std::string text;
        std::vector<std::int32_t> pages;
    };
    // 25 lines split as 10, 10 and 5, or as 11, 11 and 3 for kind 0. An empty text makes no page
    // at all, not one blank page.
    const Case cases[] = {
        {1, lines(25), {10, 10, 5}},
        {0, lines(25), {11, 11, 3}},
        {1, lines(3), {3}},
        {1, "one\n@ptwo", {1, 1}},  // "@p" at a line start
        {1, "one@ptwo", {1}},        // elsewhere it is text
        {1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + " kind " + std::to_string(c.kind));
        // A new window for each case, so the walk from firstPage meets the pages of this text
        // alone.
        GuiMainQuestWindow* w = window(c.kind);
        const std::int32_t n = w->paginateStep(0, 1, c.text.c_str(), font, 0);
        EXPECT_EQ(n, std::int32_t(c.pages.size()));
        EXPECT_EQ(pageLines(w), c.pages);
    }
}

// The text has 6 + 1 + 8 = 15 lines. Cutting at ten would give two pages as well, so the count
// alone proves little; the first page's text shows that the break fell on the blank line and that
// the line itself was dropped.
TEST_F(QuestPagesTest, ABlankLineOnAFullPageIsTheBreak) {
    std::string text = lines(6) + "\n\n" + lines(8);
    GuiMainQuestWindow* w = window(1);
    ASSERT_EQ(w->paginateStep(0, 1, text.c_str(), font, 0), 2);
    EXPECT_EQ(w->firstPage()->text, lines(6));
}

// A colour code is a lead byte and base plus the colour's index, and the bare base ends the
// colour. In language 0 the text opens with F9 43, the first page must end with F9 40 and the
// second begin with F9 43.
TEST_F(QuestPagesTest, AColourOpenAcrossTheBreakIsClosedAndReopened) {
    struct Case {
        std::int32_t language;
        std::uint8_t lead, base;
    };
    for (const Case c : {Case{0, 0xF9, 0x40}, Case{8, 0xAC, 0xA1}, Case{9, 0xAE, 0xA1}, Case{10, 0xFE, 0x40}}) {
        SCOPED_TRACE(c.language);
        // Colour 3 opens on line 1 and stays open past line 10.
        std::string text = std::string(1, char(c.lead)) + char(c.base + 3) + lines(14);
        GuiMainQuestWindow* w = window(1);
        w->paginateStep(0, 1, text.c_str(), font, c.language);
        const QuestWindowPage* first = w->firstPage();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->next, nullptr);
        const std::string& a = first->text;
        // Guards the two reads from the end: on a shorter string size() - 2 would wrap to a huge
        // index.
        ASSERT_GE(a.size(), 2u);
        EXPECT_EQ(std::uint8_t(a[a.size() - 2]), c.lead);
        EXPECT_EQ(std::uint8_t(a[a.size() - 1]), c.base);
        const std::string& b = first->next->text;
        EXPECT_EQ(std::uint8_t(b[0]), c.lead);
        EXPECT_EQ(std::uint8_t(b[1]), c.base + 3);
    }
    // The toggle of byte 1 with 0x02 on both sides.
    std::string italic = "\x02" + lines(12);
    // This code has no separate closing form, so the same byte ends the first page and starts the
    // second.
    GuiMainQuestWindow* w = window(1);
    w->paginateStep(0, 1, italic.c_str(), font, 0);
    ASSERT_NE(w->firstPage()->next, nullptr);
    EXPECT_EQ(w->firstPage()->text.back(), '\x02');
    EXPECT_EQ(w->firstPage()->next->text.front(), '\x02');
}

TEST_F(QuestPagesTest, ATextEndingInAnAtSignReadsNothingPastItsEnd) {
    // A separate allocation of exactly the text: AddressSanitizer sees a read past it.
    const std::string source = "last line\n@";
    std::vector<char> text(source.begin(), source.end());
    text.push_back(0);
    GuiMainQuestWindow* w = window(1);
    // At least one page, for "last line"; how the lone sign itself is laid out is left open.
    EXPECT_GE(w->paginateStep(0, 1, text.data(), font, 0), 1);
}

}  // namespace
}  // namespace vireo::gui::test
