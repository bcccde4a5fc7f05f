// The quest log over a fixture "r_quest_ctrl" and the menu record's quest bits: which quests
// each category and region lists and in which order, the rows' glyphs and marks, the list's
// input and its sort menu, and the quest window's pages over a fixed-advance font.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestSortMenu.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestWindow.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// Stands in for the sound output and keeps just the name of each sound, in playing order. Tests
// compare the whole vector, so an extra sound fails them as surely as a missing one. Stops leave
// no trace in the log.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Builds one "r_quest_ctrl" row whose name doubles as its title's text id. An icon of 0 leaves the
// u3BoardIcon value out of the row instead of writing a zero. The number also decides the window
// kind: 1 and 1000 belong to kind 1, 1001 and 2000 to kind 2, 2001 to kind 0.
db::test::Row quest(const char* name, int number, int sort = 0, int icon = 0) {
    db::test::Row r{name, {{"iQuestIndex", std::to_string(number)}, {"iSortNo", std::to_string(sort)},
                           {"sTitleStrId", name}}};
    if (icon != 0) r.values["u3BoardIcon"] = std::to_string(icon);
    return r;
}

// The region a test pretends the player is in. It sits at namespace scope because areaAnswer is a
// plain function with no object to read from, so SetUp has to put it back to 0 or the last test's
// region would leak into the next one.
std::int32_t gArea = 0;
std::int32_t areaAnswer() { return gArea; }

class GuiQuestLogTest : public GuiSystemWindowTest {
protected:
    // The language is chosen and the settings marked ready before the base fixture starts the GUI.
    // The resident sheets are reset before the sheet manager is made, so a test begins with no
    // "r_quest_ctrl" and adds the rows it needs. The sound log and the services are members of the
    // fixture, which is why TearDown has to unhook both.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabaseMenu::createInstance();
        setGuiSoundPort(&sounds);
        gArea = 0;
        services.mainArea = &areaAnswer;
        setQuestServices(&services);
    }
    // Runs SetUp backwards. The pointers to this fixture's members go first, then one frame lets
    // closed products finish while the menu record and the sheets still exist. Destroying the
    // databases before that frame would leave the update working without them.
    void TearDown() override {
        setQuestServices(nullptr);
        setGuiSoundPort(nullptr);
        frame();
        db::DatabaseMenu::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Sets bit 0 of each quest, the bit that makes it appear in the list. The same bit opens the
    // step of sText0 in the window tests. The other bits used here, such as 3 for a later step, 6
    // for done and 7, are set by the tests themselves.
    static void start(std::initializer_list<int> numbers) {
        for (int n : numbers) db::setQuestFlag(n, 0, true);
    }
    // Reads the rows in list order and stops at count, which is the list's own measure of how many
    // entries the last rebuild filled.
    static std::vector<std::string> names(const GuiMainQuestListImpl& rows) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < rows.count; ++i) out.push_back(rows.entries[i].name.c_str());
        return out;
    }
    // Makes a list with no parent, opens it and runs 40 frames so that input meets a list that is
    // already up. The log is cleared last, so a test sees the sounds of its own presses and none
    // from the opening. The caller ends the list with close(true). gArea has to be set before the
    // call, as the region tab reads it while being built.
    GuiMainQuestList* openList(std::int32_t category) {
        auto* list = new GuiMainQuestList(nullptr, category);
        list->open(false, true);
        for (int i = 0; i < 40; ++i) frame();
        sounds.played.clear();
        return list;
    }
    SoundLog sounds;
    // SetUp fills in mainArea alone. The script and day callbacks stay at their defaults until a
    // test sets them, and the requirement test relies on that to check the window without them.
    GuiQuestServices services;
};

// The region is taken from the code inside the quest's name: "cvn" or "cv" rows show in region 0,
// "tsy" or "ts" rows in region 1. Categories follow the prefix, "mn" for 0, "qst" for 1 and "bbd"
// for 2.
TEST_F(GuiQuestLogTest, EachCategoryListsItsRegionsStartedQuests) {
    db::test::addSheet("r_quest_ctrl", {quest("mn_cvn_01", 2001), quest("mn_cmn_02", 2002), quest("mn_tsy_01", 2003),
                                        quest("qst_cvn_05", 5), quest("qst_cmn_01", 6), quest("bbd_cmn01", 1001),
                                        quest("bbd_cv_02", 1002), quest("qst_cvn_07", 7), quest("bbd_ts_03", 1003)});
    start({2001, 2002, 2003, 5, 6, 1001, 1002, 1003});  // 7 is not started
    struct Case {
        std::int32_t category, area;
        std::vector<std::string> listed;
    };
    // The "cmn" rows differ by category. mn_cmn_02 and bbd_cmn01 are listed in each region tried
    // for their category, while qst_cmn_01 is started too and yet appears in neither region tried
    // for category 1, so {1, 1} is empty.
    const Case cases[] = {
        {0, 0, {"mn_cvn_01", "mn_cmn_02"}},
        {0, 1, {"mn_cmn_02", "mn_tsy_01"}},
        {1, 0, {"qst_cvn_05"}},
        {1, 1, {}},
        {2, 0, {"bbd_cmn01", "bbd_cv_02"}},
        {2, 1, {"bbd_cmn01", "bbd_ts_03"}},
        {2, 3, {"bbd_cmn01"}},
    };
    // One object serves all cases, so a rebuild must replace what the last one left. The case {1,
    // 1} would still show qst_cvn_05 if the rows were merely added to.
    GuiMainQuestListImpl rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.area));
        rows.rebuild(c.category, c.area, 4);
        std::vector<std::string> got = names(rows);
        std::vector<std::string> want = c.listed;
        // Both sides are sorted because this test is about which quests are listed. The rows all
        // carry sort number 0, and the list's sort does not keep the sheet order of equal keys.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(GuiQuestLogTest, WithoutTheSheetTheListIsEmptyAndSaysSoOnce) {
    GuiMainQuestListImpl rows;
    // The result is dropped on purpose: this reading comes before the two rebuilds, and the one
    // that is checked comes after them.
    reports();
    rows.rebuild(1, 0, 4);
    rows.rebuild(1, 0, 4);
    EXPECT_EQ(rows.count, 0u);
    // An upper bound: a message for each of the two rebuilds would give 2 and fail, while one
    // message or none passes.
    EXPECT_LE(count(reports(), "r_quest_ctrl is not loaded"), 1);
}

// The sort numbers, quest numbers and acquisition order are chosen to disagree, so that a kind
// sorting by the wrong key gives a different row order. Categories 0 and 2 reuse the same sheet
// and are told apart by the number range and the name prefix.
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
    // r (1003) is acquired before q (1002), against the order of their numbers. Both have icon 1,
    // so the last case expects r ahead of q and would fail if equal icons fell back to the quest
    // number.
    db::acquireQuestNumber(1003);
    db::acquireQuestNumber(1002);
    struct Case {
        std::int32_t category, kind;
        std::vector<std::string> order;
    };
    // In the first case sort numbers alone would give d 5, b 10, c 20, a 30. State groups come
    // first, so d and c of state 0 lead, then b of state 1, then a of state 2. For category 0,
    // kind 4 goes up (y 1, z 2, x 3) and kind 2 goes down the same numbers.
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
            // Stepping two past begin() needs the size check above it, since a shorter list would
            // put the iterator past the end. a was acquired after c, so it stands before it.
            EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), (std::vector<std::string>{"qst_cvn_a", "qst_cvn_c"}));
            continue;
        }
        EXPECT_EQ(got, c.order);
    }
}

// The list's procedure as it stood, with its subtracting compare, on small keys.
void referenceSort(questlog::SortEntry* e, int l, int r) {
    // secondary weighs most, then tertiary, and primary decides last. A difference of zero passes
    // on to the next key. The subtraction gives a true sign only while the difference fits in 32
    // bits, so this reference must be fed small keys.
    const auto cmp = [](const questlog::SortEntry& x, const questlog::SortEntry& y) {
        if (x.secondary - y.secondary) return x.secondary - y.secondary;
        if (x.tertiary - y.tertiary) return x.tertiary - y.tertiary;
        return x.primary - y.primary;
    };
    // Also ends the recursion on an empty range, which comes up whenever the pivot lands at either
    // end and last - 1 or last + 1 crosses the other bound.
    if (l >= r) return;
    // The middle entry becomes the pivot and is parked at the left end. This swap is what shuffles
    // equal keys: five equal entries e0 to e4 come out as e2, e0, e3, e1, e4. Choosing another
    // pivot would still sort correctly but change that order.
    std::swap(e[l], e[(l + r) >> 1]);
    // last marks the end of the entries found smaller than the pivot. The strict comparison below
    // leaves equal entries where they are, to the right of it.
    int last = l;
    for (int i = l + 1; i <= r; ++i)
        if (cmp(e[i], e[l]) < 0) std::swap(e[++last], e[i]);
    // Brings the pivot to its final place between the smaller entries and the rest. The two calls
    // after this leave index last out, so the ranges shrink at each level.
    std::swap(e[l], e[last]);
    referenceSort(e, l, last - 1);
    referenceSort(e, last + 1, r);
}

// Ties are part of what the player sees, so the order of equal keys is compared with a reference
// sort and not merely checked for being ascending. The reference is left out for the far keys at
// the end, where its subtraction would not hold.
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
            // The name records the starting position, e0, e1 and so on. Without it two entries
            // with equal keys would look the same and a changed tie order would go unnoticed.
            e.name = FixedName::fromText(("e" + std::to_string(i)).c_str());
            e.primary = c.primaries[i];
            mine.push_back(e);
        }
        // The copy has to be taken before either sort runs, so that both start from the same
        // arrangement.
        theirs = mine;
        questlog::sortEntries(mine.data(), std::int32_t(mine.size()));
        // sortEntries takes a count, while the reference takes the index of the last entry, hence
        // the minus one.
        referenceSort(theirs.data(), 0, int(theirs.size()) - 1);
        for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_STREQ(mine[i].name.c_str(), theirs[i].name.c_str()) << i;
    }
    // Keys more than 2^31 apart: a subtraction would wrap and reverse them.
    questlog::SortEntry far[3];
    // 2000000000 minus -2000000000 is 4000000000, which wraps to -294967296 in 32 bits and would
    // call the larger key the smaller one. The other two keys keep their defaults, so primary
    // alone decides here.
    far[0].primary = 2000000000, far[1].primary = -2000000000, far[2].primary = INT_MIN;
    questlog::sortEntries(far, 3);
    EXPECT_EQ(far[0].primary, INT_MIN);
    EXPECT_EQ(far[1].primary, -2000000000);
    EXPECT_EQ(far[2].primary, 2000000000);
}

// A state glyph is a lead byte chosen by the language and a second byte chosen by the state, with
// state 2 one above state 1: 0xC5 and 0xC6, or 0x64 and 0x65. State 3 has no glyph and gives an
// empty string, which overwrites the bytes of the call before.
TEST_F(GuiQuestLogTest, StateGlyphsMarksAndIconsOfACell) {
    struct Case {
        std::int32_t language;
        std::uint8_t lead, first, second;
    };
    for (const Case c : {Case{8, 0xFE, 0xC5, 0xC6}, Case{9, 0xAB, 0xC5, 0xC6}, Case{10, 0xFB, 0x64, 0x65},
                         Case{0, 0xF2, 0x64, 0x65}, Case{1, 0xF2, 0x64, 0x65}}) {
        char out[4];
        questlog::makeStateGlyph(out, 1, c.language);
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
    cell->setMark(2);
    char glyph33[16] = {};
    // The expected text comes from the shared glyph helper, so the test ties mark 2 to glyph
    // number 33 without fixing the bytes that helper writes.
    util::makeMarkGlyph(glyph33, 33);
    EXPECT_STREQ(cell->markLabel->text(), glyph33);
    EXPECT_FALSE(cell->markLabel->flags & kObjectHidden);
    cell->setMark(0);
    EXPECT_TRUE(cell->markLabel->flags & kObjectHidden);
    cell->setBulletinIcon(4);
    EXPECT_STREQ(cell->iconText(), "");
    EXPECT_EQ(cell->titleLimit(), 320);  // icon 4 is still an icon value: the title keeps its room
    // Icon 0 means no icon at all, and the title gains the 60 units that were kept for it, from
    // 320 to 380.
    cell->setBulletinIcon(0);
    EXPECT_EQ(cell->titleLimit(), 380);
    // The cell was made on its own and never handed to a list, so the test frees it itself.
    delete cell;
}

// No sheet is added, so the category has nothing to show. The list still has its cells and its
// scroll bar, and a confirm has no quest to open.
TEST_F(GuiQuestLogTest, AnEmptyRegionShowsEmptyRowsAndDecideBeeps) {
    auto* list = openList(1);
    EXPECT_EQ(list->rows().count, 0u);
    // The bar reports at least one position, even for no rows. With twenty rows it reports 20.
    EXPECT_EQ(list->scrollBarCount(), 1);
    // Fifteen cells are checked although the cursor passes just fourteen rows before the list
    // scrolls. Each has to exist, carry an empty title and stand in state 3, the state of a cell
    // without a quest.
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(list->cell(i), nullptr);
        EXPECT_STREQ(list->cell(i)->titleLabel->text(), "") << i;
        EXPECT_EQ(list->cell(i)->state, 3) << i;
    }
    list->handleButtons(io::confirmButtonMask, io::confirmButtonMask, io::confirmButtonMask);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_beep"}));
    list->close(true);
}

TEST_F(GuiQuestLogTest, RegionTabsWrapAndAnAreaPastTheRegionsOpensOnTheFirst) {
    // The service counts regions from 1 and selectedArea from 0, so an answer of 3 selects tab 2.
    // There are four tabs, which makes 5 the first answer past them. It falls back to tab 0, and
    // so do 7, 0 and -1.
    for (const std::int32_t area : {7, 0, -1, 5}) {
        gArea = area;
        // The tab takes its region while it is being built, so gArea has to be set before each new
        // one. Changing it later would not show in this check.
        auto* tab = new CategoryTab();
        EXPECT_EQ(tab->selectedArea, 0) << area;
        delete tab;
    }
    gArea = 3;
    auto* third = new CategoryTab();
    EXPECT_EQ(third->selectedArea, 2);
    delete third;
    gArea = 0;
    auto* list = openList(1);
    list->handleButtons(0x100, 0x100, 0x100);  // previous tab from area 0
    EXPECT_EQ(list->categoryTab()->selectedArea, 3);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_page"}));
    // 0x800 is the next tab. From tab 3 it wraps to 0, the counterpart of the step from 0 to 3
    // just before.
    list->handleButtons(0x800, 0x800, 0x800);
    EXPECT_EQ(list->categoryTab()->selectedArea, 0);
    list->close(true);
}

// Twenty rows against fourteen visible places. top() is the first row shown and cursor() counts
// from the start of the list, not from the top of the screen, so the cursor's place on screen is
// cursor minus top.
TEST_F(GuiQuestLogTest, ALongListScrollsItsCellsAndTheScrollBarFollows) {
    std::vector<db::test::Row> rows;
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) keys.push_back("qst_cvn_" + std::to_string(100 + i));
    for (int i = 0; i < 20; ++i) rows.push_back(quest(keys[std::size_t(i)].c_str(), i + 1, i));
    db::test::addSheet("r_quest_ctrl", rows);
    for (int i = 1; i <= 20; ++i) db::setQuestFlag(i, 0, true);
    auto* list = openList(1);
    ASSERT_EQ(list->rows().count, 20u);
    EXPECT_EQ(list->scrollBarCount(), 20);
    GuiActionObject::Vector at;
    list->getCursorRect(&at);
    // Positions are measured from the first row, so the test holds wherever the layout puts the
    // list.
    const float firstRowY = at.y;
    // Thirteen presses take the cursor from row 0 to row 13, the fourteenth place, 13 times 28 or
    // 364 units below the first.
    for (int i = 0; i < 13; ++i) list->handleButtons(0x2, 0x2, 0x2);
    list->getCursorRect(&at);
    EXPECT_FLOAT_EQ(at.y, firstRowY + 13.0f * 28.0f);  // the last visible row, no scroll yet
    EXPECT_EQ(list->top(), 0);
    list->handleButtons(0x2, 0x2, 0x2);  // past it: the rows scroll by one
    // The scroll is given 20 frames to finish. Then row 14 with top 1 stands at place 13, so the
    // cursor is drawn exactly where it was before the press.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(list->top(), 1);
    EXPECT_EQ(list->cursor(), 14);
    list->getCursorRect(&at);
    EXPECT_FLOAT_EQ(at.y, firstRowY + 13.0f * 28.0f);
    // Cells are reused while scrolling: cell 0 now carries the entry at top, which is entry 1, and
    // the bar's position follows the same number.
    EXPECT_STREQ(list->cell(0)->questName.c_str(), list->rows().entries[1].name.c_str());
    EXPECT_EQ(list->scrollBar()->itemPosition, 1);
    // A region change rebuilds the list at the top.
    list->handleButtons(0x800, 0x800, 0x800);
    // The next region has none of these "cvn" quests. A top of 1 or a cursor of 14 kept from the
    // old region would point past the end of the new list.
    EXPECT_EQ(list->top(), 0);
    EXPECT_EQ(list->cursor(), 0);
    list->close(true);
}

TEST_F(GuiQuestLogTest, HeldDownRepeatsAloneWithoutWrapping) {
    db::test::addSheet("r_quest_ctrl", {quest("qst_cvn_a", 1, 1), quest("qst_cvn_b", 2, 2), quest("qst_cvn_c", 3, 3)});
    start({1, 2, 3});
    auto* list = openList(1);
    ASSERT_EQ(list->rows().count, 3u);
    // The three arguments are the buttons newly pressed, those repeating and those held. A press
    // of 0 with a repeat of 0x2 is a button that has been down for a while. Two such calls move
    // the cursor from 0 to 2.
    list->handleButtons(0, 0x2, 0x2);
    list->handleButtons(0, 0x2, 0x2);
    EXPECT_EQ(list->cursor(), 2);
    list->handleButtons(0, 0x2, 0x2);  // repeat stops at the end
    EXPECT_EQ(list->cursor(), 2);
    // The same button as a fresh press goes past the last row to the first. The repeat just before
    // it stayed on row 2, so holding the button cannot run round the list.
    list->handleButtons(0x2, 0x2, 0x2);  // a press wraps
    EXPECT_EQ(list->cursor(), 0);
    list->handleButtons(0, 0x2, 0x2 | 0x8);  // down with another button held: nothing
    list->handleButtons(0, 0x2, 0x2 | 0x80);  // a button outside the directions does not count
    EXPECT_EQ(list->cursor(), 1);
    // Four moves made a sound: two repeats, the wrap and the final repeat with 0x80 held. The
    // repeat at the end and the one with 0x8 held moved nothing and stayed silent.
    EXPECT_EQ(sounds.played, std::vector<std::string>(4, "menu_cusor2"));
    list->close(true);
}

TEST_F(GuiQuestLogTest, DecideOnAMarkedRowStoresItSeenAndOpensTheWindowOfItsKind) {
    db::test::addSheet("r_quest_ctrl", {quest("bbd_cv_a", 1001, 1), quest("qst_cvn_a", 1, 1)});
    start({1001, 1});
    // With bit 3 set the quest has a later step open, and the window opened from the row is
    // expected at stage 3.
    db::setQuestFlag(1001, 3, true);
    // The natives' notice (one storage) is the row's mark.
    db::setQuestNotice(1001, true);
    auto* list = openList(2);
    ASSERT_EQ(list->rows().count, 1u);
    EXPECT_EQ(list->cell(0)->markType, 1);
    // Confirm arrives as a press alone, with nothing repeating or held. The row's seen bit, its
    // notice and its mark all change within this call, as no frame runs before they are checked.
    list->handleButtons(io::confirmButtonMask, 0, 0);
    EXPECT_TRUE(db::isQuestSeen(1001));
    EXPECT_FALSE(db::isQuestNoticed(1001));
    EXPECT_EQ(list->cell(0)->markType, 0);
    EXPECT_TRUE(list->detailOpen());
    auto* window = dynamic_cast<GuiMainQuestWindow*>(manager->findProductByName("#QuestWindow", false));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->kind(), 2);
    EXPECT_EQ(window->stage(), 3);
    // The pairs sit on both sides of each border: 1 and 1000 give kind 1, 1001 and 2000 give kind
    // 2, and 2001 starts kind 0. An off-by-one in a range shows up here.
    for (const auto& [number, kind] : std::vector<std::pair<int, int>>{{1, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {2001, 0}})
        EXPECT_EQ(questlog::windowKindOfNumber(number), kind) << number;
    // Marks the window for removal once it has closed, so the pointer must not be used after the
    // frames below. The lookup by name then has to find nothing.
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
    // This fixture does not start a load manager, so the test makes its own before the window
    // opens and destroys it after the list is closed. The loads pointer is good just between the
    // two.
    GuiLoadManager* loads = GuiLoadManager::createInstance();
    ASSERT_NE(loads, nullptr);
    db::test::Row pictured = quest("bbd_cv_p", 1002, 1);
    // The digits at the end of the picture id become the request's argument: "aclip0000005" asks
    // for pack 5.
    pictured.values["sPictureId"] = "aclip0000005";
    db::test::addSheet("r_quest_ctrl", {pictured});
    start({1002});
    auto* list = openList(2);
    ASSERT_EQ(list->rows().count, 1u);
    list->handleButtons(io::confirmButtonMask, 0, 0);
    auto* window = dynamic_cast<GuiMainQuestWindow*>(manager->findProductByName("#QuestWindow", false));
    ASSERT_NE(window, nullptr);
    // The request goes through the deferred queue, so it is looked for a few frames after the
    // window opens and not straight after the press.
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

// Category 0 offers kind 4 on the first row and kind 2 on the second. The quests have sort numbers
// 1 and 2, so the list starts as a, b and the second row turns it round.
TEST_F(GuiQuestLogTest, TheSortMenuOffersTheCategorysKindsAndRebuildsTheList) {
    db::test::addSheet("r_quest_ctrl", {quest("mn_cvn_a", 2001, 1), quest("mn_cvn_b", 2002, 2)});
    start({2001, 2002});
    auto* list = openList(0);
    // Moves the cursor off row 0 so that its return to 0 after the sort can be seen.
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
    // Row 1 carries kind 2, the descending order, so b with sort number 2 comes first. The list is
    // rebuilt at once, while the menu stays open.
    menu->decide();
    EXPECT_EQ(list->rows().entries[0].name, FixedName::fromText("mn_cvn_b"));
    EXPECT_EQ(list->cursor(), 0);
    // Choosing the same row again sorts by the same kind once more. It does not flip the order, so
    // b stays first.
    menu->decide();
    EXPECT_EQ(list->rows().entries[0].name, FixedName::fromText("mn_cvn_b"));
    menu->handleButtons(io::cancelButtonMask, 0);
    for (int i = 0; i < 60; ++i) frame();
    // The list stays dimmed for as long as the sort menu is up and is lit again after the cancel
    // has closed it.
    EXPECT_FALSE(list->sortDimmed());
    // Built without a category, the rows offer kinds 0 and 1, unlike the 4 and 2 that the main
    // quests get.
    GuiMainQuestSortMenuImpl other;
    EXPECT_EQ(std::string(other.rowText(1)), "$f_qsort_01");
    EXPECT_EQ(other.sortKind(0), 0);
    EXPECT_EQ(other.sortKind(1), 1);
    list->close(true);
}

// A window over a record with no open step, for its page maker.
class QuestPagesTest : public GuiQuestLogTest {
protected:
    // "none" has no row in a sheet, so the window starts without pages and the pages a test sees
    // are those it makes itself through paginateStep. TearDown closes the window, so a test must
    // not delete it.
    GuiMainQuestWindow* window(std::int32_t kind) {
        auto* w = new GuiMainQuestWindow(FixedName::fromText("none"), kind, 0);
        made.push_back(w);
        return w;
    }
    // The windows are closed before the base TearDown, whose frame then runs with the menu record
    // and the sheets still in place.
    void TearDown() override {
        for (GuiMainQuestWindow* w : made) w->close(true);
        GuiQuestLogTest::TearDown();
    }
    // Counts the lines of each page along the linked list. A page has one line more than it has
    // line breaks, and an empty page counts 0, so a stray break at the end of a page would show as
    // an extra line.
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
    // Twenty-five lines split as 10, 10 and 5 for kind 1 and as 11, 11 and 3 for kind 0. With "@p"
    // at a line start the break before it is dropped along with the marker, since the first page
    // still counts one line. Empty text makes no page at all.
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
        GuiMainQuestWindow* w = window(c.kind);
        // The return value is the number of pages made, checked against the linked list. Each case
        // uses a new window so that pages of an earlier case cannot be counted.
        const std::int32_t n = w->paginateStep(0, 1, c.text.c_str(), font, 0);
        EXPECT_EQ(n, std::int32_t(c.pages.size()));
        EXPECT_EQ(pageLines(w), c.pages);
    }
}

TEST_F(QuestPagesTest, TheBigFontHoldsSevenLinesAPageOrEightForMainQuests) {
    // The page size follows this setting of the manager and not the font passed in, which is the
    // same one as in the other page tests. It is switched off again at the end.
    manager->setLargeFont(true);
    for (const auto& [kind, first] : std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 7}, {0, 8}}) {
        GuiMainQuestWindow* w = window(kind);
        w->paginateStep(0, 1, lines(20).c_str(), font, 0);
        ASSERT_NE(w->firstPage(), nullptr);
        EXPECT_EQ(pageLines(w).front(), first) << kind;
    }
    manager->setLargeFont(false);
}

TEST_F(QuestPagesTest, ABlankLineOnAFullPageIsTheBreak) {
    // Six lines, a blank one and eight more make 15, too many for one page of ten. The page ends
    // at the blank line instead of being filled to ten, so the parts are 6 and 8 lines, and
    // neither of the two breaks is left on the first page.
    std::string text = lines(6) + "\n\n" + lines(8);
    GuiMainQuestWindow* w = window(1);
    ASSERT_EQ(w->paginateStep(0, 1, text.c_str(), font, 0), 2);
    EXPECT_EQ(w->firstPage()->text, lines(6));
}

TEST_F(QuestPagesTest, AColourOpenAcrossTheBreakIsClosedAndReopened) {
    struct Case {
        std::int32_t language;
        std::uint8_t lead, base;
    };
    // A colour code is two bytes: a lead byte that depends on the language, and a base plus the
    // colour's number. The base alone ends the colour. Colour 3 is thus 0x43 over base 0x40 and
    // 0xA4 over base 0xA1.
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
        ASSERT_GE(a.size(), 2u);
        // The page maker adds the closing code after the first page's last line and repeats the
        // opening code at the head of the second. Each page can then be drawn by itself, without
        // the colour running on or getting lost.
        EXPECT_EQ(std::uint8_t(a[a.size() - 2]), c.lead);
        EXPECT_EQ(std::uint8_t(a[a.size() - 1]), c.base);
        const std::string& b = first->next->text;
        EXPECT_EQ(std::uint8_t(b[0]), c.lead);
        EXPECT_EQ(std::uint8_t(b[1]), c.base + 3);
    }
    // The toggle of byte 1 with 0x02 on both sides.
    std::string italic = "\x02" + lines(12);
    // This code is one byte that switches on and off, so the same byte closes the first page and
    // opens the second. Twelve lines are enough to pass the limit of ten.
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
    // An "@" at a line start makes the page maker look at the next character for the "p" of a page
    // marker. Here that character is the terminator, where the reading has to stop. At least one
    // page must still come out.
    EXPECT_GE(w->paginateStep(0, 1, text.data(), font, 0), 1);
}

// The quest window's lines, steps and moves over fixture sheets, texts and a party.
class QuestWindowTest : public GuiQuestLogTest {
protected:
    void SetUp() override {
        // The labels' font (wfnt16t): 9 pixels a character.
        packages()["font"] = package({{"wfnt16t", testFontMetrics()}});
        // The font package is put in place before this call, because the base starts the GUI from
        // the packages. The text tables come after it, since they are added to the manager that it
        // makes.
        GuiQuestLogTest::SetUp();
        db::DatabasePartyManager::createInstance();
        // In these texts the byte 0xF7 and the character after it stand for a value, "@" for the
        // first and "A" for the second, as in "Wisps 2 of 3". The literal is split before "A"
        // because a hex escape would take the letter as another digit; "@" is no hex digit and
        // needs no split.
        texts = plainTable({{"$it_herb", "Herb"},
                            {"$f_qdetail_10", ", "},
                            {"$f_qdetail_09", "\xf7@ GP"},
                            {"$f_bltn_info13", " x\xf7@"},
                            {"$f_qdetail_13", " (owned \xf7@)"},
                            {"$f_qdetail_14", " (held \xf7@)"},
                            {"$fl_atcn_drop", "Reward when done"},
                            {"$f_bltn_info04", "Last day"},
                            {"$f_bltn_info05", "\xf7@ days left"},
                            {"$f_qdetail_12", "Task"},
                            {"$f_qdetail_04", "Bring"},
                            {"$wisps", "Wisps \xf7@ of \xf7" "A"},
                            {"$long", std::string(120, 'W')},
                            {"$own_reward", "A song"},
                            {"$f_qdetail_05", "Account"},
                            {"$f_qdetail_06", "Progress"},
                            {"$f_qdetail_15", "Aside"},
                            {"$m_atcl_page00", "PAGE"},
                            {"$f_qmtxt_03", "STEP"},
                            {"$f_quest_but_01", "STEPS"},
                            {"$m_fltu_btn_02", "PAGES"},
                            {"$m_fltu_btn_00", "NEXT"},
                            {"$m_fltu_btn_01", "CLOSE"},
                            {"$f_bltn_icn04", "Gather"},
                            {"$f_ite_but_00", "SORT"},
                            {"$f_quest_but_00", "REGION"},
                            {"$lines12", lines(12)},
                            {"$lines15", lines(15)},
                            {"$lines120", lines(120)}});
        for (int step = 0; step < 8; ++step) {
            stepTexts.push_back({"$step" + std::to_string(step), "step " + std::to_string(step)});
        }
        stepTable = plainTable(stepTexts);
        // addTextData gets a pointer and a size. Both tables are members, so their bytes stay
        // alive as long as the fixture. A result of 0 is success.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("steps"), stepTable.data(), stepTable.size()), 0);
        ASSERT_EQ(manager->addTextData(FixedName::fromText("quest"), texts.data(), texts.size()), 0);
        // Kept in a member so that a test can append an item and add "r_item" again with these
        // still in it. The name of it_long is 120 characters wide, which at 9 pixels each makes
        // 1080.
        items = {{"it_herb", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_herb"}, {"u8MenuIcon", "7"}}},
                 {"it_long", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$long"}}}};
        db::test::addSheet("r_item", items);
    }
    // The windows are closed and given a frame while the party record still exists, as their lines
    // show owned and held counts. The base TearDown then removes the rest.
    void TearDown() override {
        for (GuiMainQuestWindow* w : made) w->close(true);
        frame();
        db::DatabasePartyManager::destroyInstance();
        GuiQuestLogTest::TearDown();
    }
    // "r_treasurebox" rows (name, item, next, count) and "r_quest" rows (name, first, repeat).
    static void chests(const std::vector<std::array<std::string, 4>>& rows) {
        // The version is read from the resident schema, so the fixture sheet keeps matching when
        // the schema changes. The two ids are quoted because an empty one, meaning no item or no
        // next row, must still fill its column.
        std::string text = std::string("sheet r_treasurebox\nversion ") +
                           std::to_string(ds::findResidentSchema("r_treasurebox")->version) +
                           "\nfield sItemId\nfield sNextId\nfield iCount\n";
        for (const auto& r : rows) text += "row " + r[0] + " \"" + r[1] + "\" \"" + r[2] + "\" " + r[3] + "\n";
        db::test::addSheetText(text, "r_treasurebox", "r_treasurebox");
    }
    static void rewards(const std::vector<std::array<std::string, 3>>& rows) {
        // A row has 18 values: iId, iGp, the first chain's name and its seven numbers, then the
        // repeat chain's name and its seven. The numbers are all 0 here, and the count of zeros in
        // the row text has to match the two loops that write the fields.
        std::string text = std::string("sheet r_quest\nversion ") +
                           std::to_string(ds::findResidentSchema("r_quest")->version) + "\nfield iId\nfield iGp\nfield sFirst\n";
        for (int w = 3; w <= 9; ++w) text += "field iFirst" + std::to_string(w) + "\n";
        text += "field sRepeat\n";
        for (int w = 11; w <= 17; ++w) text += "field iRepeat" + std::to_string(w) + "\n";
        for (const auto& r : rows)
            text += "row " + r[0] + " 1 0 \"" + r[1] + "\" 0 0 0 0 0 0 0 \"" + r[2] + "\" 0 0 0 0 0 0 0\n";
        db::test::addSheetText(text, "r_quest", "r_quest");
    }
    // Builds the window without starting its opening. The lines and pages can be read straight
    // away, because the constructor fills them from the sheets and quest bits as they stand, so a
    // test sets its bits first.
    GuiMainQuestWindow* open(const char* name, std::int32_t kind, std::int32_t stage = 0) {
        auto* w = new GuiMainQuestWindow(FixedName::fromText(name), kind, stage);
        made.push_back(w);
        return w;
    }
    static std::string glyph(std::int32_t icon) {
        char out[16] = {};
        util::makeIconGlyph(out, icon);
        return out;
    }
    std::vector<std::uint8_t> texts, stepTable;
    std::vector<std::pair<std::string, std::string>> stepTexts;
    std::vector<db::test::Row> items;
    std::vector<GuiMainQuestWindow*> made;
};

// While the quest is not done its own reward text is shown, or the general drop text if it has
// none. Once done, the line is put together by walking the chest rows from one sNextId to the
// next.
TEST_F(QuestWindowTest, TheRewardLineFollowsTheQuestsStateAndItsChain) {
    chests({{"tb_a", "it_herb", "tb_b", "2"}, {"tb_b", "", "", "300"}, {"tb_again", "it_herb", "", "1"},
            {"tb_loop1", "it_herb", "tb_loop2", "1"}, {"tb_loop2", "", "tb_loop1", "5"}});
    rewards({{"qst_cvn_a", "tb_a", "tb_again"}, {"qst_cvn_loop", "tb_loop1", "tb_loop1"}, {"qst_cvn_own", "tb_a", ""}});
    db::test::Row own = quest("qst_cvn_own", 3, 1);
    own.values["sRewardStrId"] = "$own_reward";
    db::test::addSheet("r_quest_ctrl", {quest("qst_cvn_a", 1, 1), quest("qst_cvn_loop", 2, 1), own});
    // tb_a gives two herbs and leads to tb_b, which names no item, so its count of 300 is written
    // as GP with icon 51. The herb's icon 7 comes from its u8MenuIcon.
    const std::string chain = glyph(7) + "Herb x2, " + glyph(51) + "300 GP";
    struct Case {
        const char* name;
        std::int32_t number;
        bool completed, repeat;
        std::string line;
    };
    const Case cases[] = {
        {"qst_cvn_a", 1, false, false, "Reward when done"},
        {"qst_cvn_a", 1, true, false, chain},
        {"qst_cvn_a", 1, true, true, glyph(7) + "Herb x1"},  // flag 14: the repeat chain
        {"qst_cvn_own", 3, false, false, "A song"},         // its own text wins
        // A chain that loops ends (the walk is bounded by the sheet's rows).
        {"qst_cvn_loop", 2, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.completed ? " completed" : "") + (c.repeat ? " repeat" : ""));
        // The bits are written on each pass, clear as well as set, since three cases share quest 1
        // and would otherwise inherit the state of the one before.
        db::setQuestFlag(c.number, 0, true);
        db::setQuestFlag(c.number, 6, c.completed);
        // This record counts quests from 0, so quest 1 is index 0, while setQuestFlag takes the
        // quest's number itself.
        db::setKindBit150(14, c.number - 1, c.repeat ? 1 : 0);
        GuiMainQuestWindow* w = open(c.name, 1);
        // The looping chain repeats until its bound, so the test fixes just the start of the line:
        // the herb of tb_loop1, then the 5 GP of tb_loop2. Reaching this check at all shows that
        // the walk ended.
        if (std::string(c.name) == "qst_cvn_loop") {
            const std::string line = w->lineText(GuiMainQuestWindow::kRewardLine);
            EXPECT_EQ(line.rfind(glyph(7) + "Herb x1, " + glyph(51) + "5 GP", 0), 0u) << line;
            continue;
        }
        EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRewardLine), c.line);
        EXPECT_FALSE(w->line(GuiMainQuestWindow::kRewardCaption)->flags & kObjectHidden);
    }
}

// A chain longer than the line holds fills the line's buffer with whole items and stops.
TEST_F(QuestWindowTest, ALongRewardChainFillsTheLineWithoutWritingPastIt) {
    std::vector<std::array<std::string, 4>> rows;
    // Links 5000 chests into one chain, each naming the next and the last naming none. Every chest
    // holds the same item, so all the pieces of the line have equal length and the sums below work
    // out.
    for (int i = 0; i < 5000; ++i)
        rows.push_back({"tb_" + std::to_string(i), "it_herb", i + 1 < 5000 ? "tb_" + std::to_string(i + 1) : "", "1"});
    chests(rows);
    rewards({{"qst_cvn_a", "tb_0", ""}});
    db::test::addSheet("r_quest_ctrl", {quest("qst_cvn_a", 1, 1)});
    db::setQuestFlag(1, 0, true);
    db::setQuestFlag(1, 6, true);
    GuiMainQuestWindow* w = open("qst_cvn_a", 1);
    const std::string line = w->lineText(GuiMainQuestWindow::kRewardLine);
    const std::string item = glyph(7) + "Herb x1";
    // Strictly less, so the terminator still has its place in the buffer.
    EXPECT_LT(line.size(), std::size_t(GuiMainQuestWindow::kLineBufferSize));
    // One more item with its ", " would not have fitted, which shows that the line was filled and
    // not cut off early.
    EXPECT_GT(line.size() + item.size() + 2, std::size_t(GuiMainQuestWindow::kLineBufferSize) - 1);
    // With pieces of length i and separators of 2, n pieces take n times (i + 2) minus 2. The
    // remainder by i + 2 is therefore i. For three pieces that is 3i + 4, or twice (i + 2) plus i.
    // A piece cut in the middle would leave another remainder.
    EXPECT_EQ(line.size() % (item.size() + 2), item.size()) << "the line ends after a whole item";
}

TEST_F(QuestWindowTest, TheRequirementLineNamesItsItemsOrTheScriptsCount) {
    // The same item is asked for twice. The entry of 3 is followed by the "held" text and the
    // entry of 1 by the "owned" text, and both show 0 as the party has no herbs.
    db::test::Row herbs = quest("qst_cvn_herbs", 1, 1);
    herbs.values["s9ClearItem0"] = "it_herb";
    herbs.values["u7ClearItemNum0"] = "3";
    herbs.values["s9ClearItem1"] = "it_herb";
    herbs.values["u7ClearItemNum1"] = "1";
    db::test::Row wide = quest("qst_cvn_wide", 2, 1);
    wide.values["s9ClearItem0"] = "it_long";
    wide.values["u7ClearItemNum0"] = "1";
    db::test::Row scripted = quest("bbd_cv_wisp", 1001, 1);
    // This name stands in the item column but sends the window to the script callbacks for its
    // text and counts. It also gets a row in "r_item" below.
    scripted.values["s9ClearItem0"] = "scm_qst_item";
    items.push_back({"scm_qst_item", {{"u8ItemCategory", "0"}}});
    db::test::addSheet("r_item", items);
    db::test::addSheet("r_quest_ctrl", {herbs, wide, scripted, quest("qst_cvn_none", 3, 1)});
    for (int n : {1, 2, 3, 1001}) db::setQuestFlag(n, 0, true);

    GuiMainQuestWindow* w = open("qst_cvn_herbs", 1);
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementCaption), std::string("Bring"));
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementLine),
              glyph(7) + "Herb x3 (held 0), " + glyph(7) + "Herb x1 (owned 0)");
    EXPECT_FLOAT_EQ(w->line(GuiMainQuestWindow::kRequirementLine)->scaleX, 1.0f) << "narrower than 925 keeps scale 1";

    // Wider than 925 pixels: squeezed to fit, the height kept.
    w = open("qst_cvn_wide", 1);
    GuiLabel* line = w->line(GuiMainQuestWindow::kRequirementLine);
    // The width is measured on the unscaled text with the manager's font 2. The herb name alone is
    // 1080 pixels, so the scale has to be below 925 / 1080, about 0.86.
    const float width = float(GuiFont::textWidth(manager->getFont(2), 0, w->lineText(GuiMainQuestWindow::kRequirementLine), true, 2000));
    ASSERT_GT(width, 925.0f);
    EXPECT_NEAR(line->scaleX * width, 925.0f, 0.5f);
    EXPECT_FLOAT_EQ(line->scaleY, 1.0f);

    // No item: no line, its caption hidden.
    w = open("qst_cvn_none", 1);
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementLine), std::string());
    EXPECT_TRUE(w->line(GuiMainQuestWindow::kRequirementCaption)->flags & kObjectHidden);

    // Without the services record: the script's text is empty and no days are left.
    w = open("bbd_cv_wisp", 2);
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementCaption), std::string("Task"));
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementLine), std::string());
    // The remaining line is not created at all when there is no day count, so its pointer is null.
    // The caption of an empty requirement line, by contrast, exists and is hidden.
    EXPECT_EQ(w->line(GuiMainQuestWindow::kRemainingLine), nullptr);

    // With them: the script's text with its count and maximum; the days left.
    static std::int32_t days;
    days = 1;  // at each run: the test ends with 3
    // Two numbers come through the same callback: "scm_qst_count" answers 2 as the count so far,
    // and the other method answers 3 as the maximum.
    services.callScriptInt = [](const char* cls, const char* method, std::int32_t n) {
        EXPECT_STREQ(cls, "#QuestWindow");
        EXPECT_EQ(n, 1001);
        return std::string(method) == "scm_qst_count" ? 2 : 3;
    };
    services.callScriptName = [](const char* cls, const char* method, const FixedName& item) {
        EXPECT_STREQ(cls, "#QuestWindow");
        EXPECT_STREQ(method, "scm_qst_item");
        EXPECT_EQ(item, FixedName::fromText("wisp"));
        return FixedName::fromText("$wisps");
    };
    // The text is found in two steps: the quest number gives the item "wisp", and the script turns
    // that into the text id "$wisps". With the counts filled in it reads "Wisps 2 of 3".
    services.scriptItemName = [](std::int32_t) { return FixedName::fromText("wisp"); };
    services.remainingCount = [](std::int32_t) { return days; };
    setQuestServices(&services);
    w = open("bbd_cv_wisp", 2);
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRequirementLine), std::string("Wisps 2 of 3"));
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRemainingLine), std::string("Last day"));
    // One day left has its own text, and a larger number goes into "days left". A new window is
    // built for the second value because the line is written at construction.
    days = 3;
    w = open("bbd_cv_wisp", 2);
    EXPECT_EQ(w->lineText(GuiMainQuestWindow::kRemainingLine), std::string("3 days left"));
}

// A record's step texts in sheet order: sText0 and sText1..sText7 as their steps.
// Texts are ids ("$...") of the window tests' table.
db::test::Row steps(const char* name, int number, const std::vector<std::pair<int, std::string>>& texts) {
    // The index is the step's number, so a step must lie between 0 and 7. Steps that are not
    // passed get no value in the row, which is how a test makes an open step without a text.
    static const char* const kFields[8] = {"sText0", "sText1", "sText2", "sText3", "sText4", "sText5", "sText6", "sText7"};
    db::test::Row r = quest(name, number, 1);
    for (const auto& [step, text] : texts) r.values[kFields[step]] = text;
    return r;
}

TEST_F(QuestWindowTest, OpenStepsAreListedInTheQuestsOrderAndOpenAtTheStage) {
    std::vector<std::pair<int, std::string>> all;
    for (int step = 0; step < 8; ++step) all.push_back({step, "$step" + std::to_string(step)});
    db::test::addSheet("r_quest_ctrl", {steps("qst_cvn_45", 45, all), steps("qst_cvn_26", 26, all),
                                        steps("qst_cvn_07", 7, {{0, "$step0"}, {3, "$lines12"}}),
                                        steps("qst_cvn_08", 8, {{0, "$step0"}})});
    for (int bit = 0; bit < 8; ++bit) {
        db::setQuestFlag(45, bit, true);
        db::setQuestFlag(26, bit, true);
    }
    // Each "$step" text is one line and so one page, which lets the page texts show the order of
    // the steps directly.
    const auto order = [](const GuiMainQuestWindow* w) {
        std::vector<std::string> out;
        for (const QuestWindowPage* p = w->firstPage(); p; p = p->next) out.push_back(p->text);
        return out;
    };
    GuiMainQuestWindow* w = open("qst_cvn_45", 1);
    EXPECT_EQ(order(w), (std::vector<std::string>{"step 0", "step 2", "step 3", "step 4", "step 5", "step 6", "step 7",
                                                  "step 1"}));
    EXPECT_EQ(w->currentPage()->text, "step 1") << "the stage is the last open step in the quest's order";
    EXPECT_EQ(w->currentPage()->stepKind, 8);
    // Quest 26 has an order of its own, with steps 2 and 3 moved behind 7, while quest 45 puts
    // step 1 last. The order belongs to the quest number and not to the sheet, as both rows carry
    // the same texts.
    w = open("qst_cvn_26", 1);
    EXPECT_EQ(order(w), (std::vector<std::string>{"step 0", "step 1", "step 4", "step 5", "step 6", "step 7", "step 2",
                                                  "step 3"}));
    // Opening at stage 3 shows that step's first page with its counters.
    for (int bit : {0, 3}) db::setQuestFlag(7, bit, true);
    w = open("qst_cvn_07", 1, 3);
    ASSERT_NE(w->currentPage(), nullptr);
    EXPECT_EQ(w->currentPage()->pageNumber, 0);
    EXPECT_EQ(w->currentPage()->stepOrdinal, 1);
    // pageIndex counts through the pages of all steps, while pageNumber starts again in each step.
    // Step 0 fills page 0, and the twelve lines of step 3 fill pages 1 and 2. The step counter
    // reads 2/2 because it counts open steps, not step numbers.
    EXPECT_EQ(w->pageIndex(), 1);
    EXPECT_STREQ(w->stepCounterText(), "STEP 2/2");
    EXPECT_EQ(w->stepPages(1), 2);
    EXPECT_STREQ(w->pageCounterText(), "PAGE 1/2");
    // A step of twelve pages counts its pages with two digits.
    db::test::addSheet("r_quest_ctrl", {steps("qst_cvn_07", 7, {{0, "$step0"}, {3, "$lines120"}}),
                                        steps("qst_cvn_08", 8, {{0, "$step0"}})});
    w = open("qst_cvn_07", 1, 3);
    EXPECT_EQ(w->stepPages(1), 12);
    EXPECT_STREQ(w->pageCounterText(), "PAGE 01/12");
    // An open step without its text says so once and shows "No Description".
    db::setQuestFlag(8, 0, true);
    db::setQuestFlag(8, 2, true);
    w = open("qst_cvn_08", 1);
    // Bit 2 opens a step that has no text in the row. It still counts as a step and takes a page
    // of its own.
    ASSERT_EQ(w->openStepCount(), 2);
    EXPECT_EQ(w->firstPage()->next->text, "No Description");
}

// Each step has 15 lines and so two pages, ten lines and five: pages 0 and 1 are step 0, pages 2
// and 3 are step 1. Turns inside a step are immediate, and those that cross to another step are
// animated.
TEST_F(QuestWindowTest, LeftAndRightTurnPagesAndStepsAnimateTheTurn) {
    db::test::addSheet("r_quest_ctrl", {steps("qst_cvn_a", 1, {{0, "$lines15"}, {1, "$lines15"}}),
                                        steps("qst_cvn_one", 2, {{0, "$step0"}})});
    for (int bit : {0, 1}) db::setQuestFlag(1, bit, true);
    db::setQuestFlag(2, 0, true);
    GuiMainQuestWindow* w = open("qst_cvn_a", 1, 1);
    // The window closes itself at the end of the walk, while TearDown still calls close on the
    // stored pointer. Without the automatic removal the object stays alive for that call.
    w->setFlags(GuiProduct::kFlagAutoDestroy, false);
    w->open(false, true);
    for (int i = 0; i < 60; ++i) frame();
    ASSERT_EQ(w->pageIndex(), 2) << "step 1's first page";
    sounds.played.clear();
    // Left on a step's first page: the previous step's last page after the turn.
    w->handleButtons(0x4);
    EXPECT_TRUE(w->turning());
    // The index moves to the new page at once, while the turn is still being drawn. The index
    // alone does not show that the window is ready for input.
    EXPECT_EQ(w->pageIndex(), 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_page"}));
    w->handleButtons(0x8);
    EXPECT_EQ(w->pageIndex(), 1) << "no input while the page turns";
    // The frame limit keeps a turn that never ends from hanging the test. The check after the loop
    // then reports it.
    for (int i = 0; i < 120 && w->turning(); ++i) frame();
    EXPECT_FALSE(w->turning());
    EXPECT_STREQ(w->pageCounterText(), "PAGE 2/2");
    // Left inside a step switches at once.
    w->handleButtons(0x4);
    EXPECT_FALSE(w->turning());
    EXPECT_EQ(w->pageIndex(), 0);
    // Right twice: the next page, then the next step's first page (animated).
    w->handleButtons(0x8);
    EXPECT_EQ(w->pageIndex(), 1);
    // 0x2 moves on to the next step, here from the last page of step 0 to page 2.
    w->handleButtons(0x2);
    EXPECT_TRUE(w->turning());
    EXPECT_EQ(w->pageIndex(), 2);
    for (int i = 0; i < 120 && w->turning(); ++i) frame();
    // Up shows the previous step's first page.
    w->handleButtons(0x1);
    // From page 2 this goes to page 0, the start of the previous step. 0x4 from the same page went
    // to page 1, that step's end.
    EXPECT_EQ(w->pageIndex(), 0);
    for (int i = 0; i < 120 && w->turning(); ++i) frame();
    // The header: steps, pages, then next page or close.
    const std::string header = w->headerText();
    EXPECT_LT(header.find("STEPS"), header.find("PAGES")) << header;
    EXPECT_LT(header.find("PAGES"), header.find("NEXT")) << header;
    EXPECT_EQ(header.find("CLOSE"), std::string::npos) << header;
    // Decide walks the pages and closes on the last with its sound.
    sounds.played.clear();
    // Three confirms lead from page 0 to page 3. The second one crosses into step 1, so each press
    // waits for its turn to end, or the next would be ignored.
    for (int i = 0; i < 3; ++i) {
        w->handleButtons(io::confirmButtonMask);
        for (int f = 0; f < 120 && w->turning(); ++f) frame();
    }
    EXPECT_EQ(w->pageIndex(), 3);
    EXPECT_NE(std::string(w->headerText()).find("CLOSE"), std::string::npos) << w->headerText();
    w->handleButtons(io::confirmButtonMask);
    // Just the last sound is compared, as the page turns before it have left theirs in the log.
    EXPECT_EQ(sounds.played.back(), "menu_mi_rit_cls");
    // A one-page quest closes at once.
    GuiMainQuestWindow* one = open("qst_cvn_one", 1);
    one->open(false, true);
    for (int i = 0; i < 60; ++i) frame();
    sounds.played.clear();
    one->handleButtons(io::confirmButtonMask);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_mi_rit_cls"}));
}

// The common resource's quest parts: the row 2145 (its icon label last), the region tabs 1910
// and the window's page 1875 with its labels and plates.
std::vector<std::uint8_t> questParts() {
    // Labels need a text style as the tail of their component, which the plain nodes do without.
    // Position defaults to the parent's origin and is given where a part has its own place.
    const auto label = [](std::int32_t id, std::int32_t parent, float x = 0.0f, float y = 0.0f) {
        grw::Component c = guiNode(5, id, parent, x, y);
        c.tail = grw::textStyle(grw::TextStyle{});
        return c;
    };
    grw::Resource r;
    r.components.push_back(guiNode(1, 2145, -1));
    r.components.push_back(guiNode(1, 21450, 2145));
    r.components.push_back(label(21451, 2145, 450, 4));
    r.components.push_back(guiNode(1, 1910, -1));
    // Six labels 96 units apart, at 0 to 480. The list uses the four from 1912 to 1915 as its
    // region tabs and leaves the two at the ends.
    for (std::int32_t id = 1911; id <= 1916; ++id) r.components.push_back(label(id, 1910, 96.0f * float(id - 1911)));
    r.components.push_back(guiNode(1, 1875, -1));
    for (std::int32_t id : {1883, 2066, 2075, 2076, 2077, 2079, 2454, 2456}) r.components.push_back(label(id, 1875));
    r.components.push_back(label(2067, 1875, 110, 372));
    r.components.push_back(label(2068, 1875, 300, 372));
    r.components.push_back(label(2071, 1875, 110, 400));
    r.components.push_back(label(2072, 1875, 250, 400));
    r.components.push_back(label(2069, 1875, 110, 426));
    r.components.push_back(label(2070, 1875, 300, 426));
    for (std::int32_t id : {2429, 2430, 2453, 2455, 2084}) r.components.push_back(guiNode(1, id, 1875));
    r.components.push_back(guiNode(1, 2081, 1875, 96, 95));
    r.components.push_back(guiNode(1, 2517, -1));
    return grw::writeResource(r).bytes;
}

// The HUD resource's done marks: the stamp 2980 and the tag 3004 with two glyph lines.
std::vector<std::uint8_t> doneMarks() {
    // The tag gets two child lines of another node type, also with a text style, while the stamp
    // is a bare node.
    grw::Resource r;
    r.components.push_back(guiNode(1, 2980, -1));
    r.components.push_back(guiNode(1, 3004, -1));
    for (std::int32_t id : {30040, 30041}) {
        grw::Component line = guiNode(6, id, 3004);
        line.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(line);
    }
    return grw::writeResource(r).bytes;
}

// Runs the window tests' setup over a GUI whose resources hold the real parts' ids, so that lines,
// tabs and rows are found in the resource trees.
class QuestPartsTest : public QuestWindowTest {
protected:
    void SetUp() override {
        // The package must be set before the base SetUp loads it. It replaces the whole "system"
        // entry, which is why the system window's own bytes are listed again beside the two new
        // resources.
        packages()["system"] =
            package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", questParts()}, {"gr_btlparts01", doneMarks()}});
        QuestWindowTest::SetUp();
        ASSERT_NE(packages().find("font"), packages().end());
    }
};

TEST_F(QuestPartsTest, TheWindowsLinesStandOnThePagesLabelsAndKindZeroHidesThePlates) {
    db::test::Row herbs = quest("qst_cvn_herbs", 1, 1);
    herbs.values["sInfoStrId"] = "$it_herb";
    herbs.values["sPictureId"] = "aclip0000005";
    db::test::Row story = steps("mn_cvn_01", 2001, {{0, "$step0"}});
    db::test::addSheet("r_quest_ctrl", {herbs, story});
    for (int n : {1, 2001}) db::setQuestFlag(n, 0, true);
    GuiMainQuestWindow* w = open("qst_cvn_herbs", 1);
    ASSERT_TRUE(w->builtFromParts());
    GuiActionObject* page = w->partsTree();
    // The same pointer is expected, not just the same text: the window writes into the labels of
    // its page tree and does not lay its own over them.
    EXPECT_EQ(w->line(GuiMainQuestWindow::kTitleLine), GuiActionObject::findById(page, 2066));
    EXPECT_EQ(w->line(GuiMainQuestWindow::kInfoLine), GuiActionObject::findById(page, 2068));
    EXPECT_STREQ(w->line(GuiMainQuestWindow::kInfoLine)->textId, "Herb");
    // No requirement: its caption and plate go; the reward's stay (the drop text).
    EXPECT_TRUE(GuiActionObject::findById(page, 2069)->flags & kObjectHidden);
    EXPECT_TRUE(GuiActionObject::findById(page, 2429)->flags & kObjectHidden);
    EXPECT_FALSE(GuiActionObject::findById(page, 2430)->flags & kObjectHidden);
    // With a picture the caption is 2454 and the other plate goes; the anchor is never shown.
    EXPECT_EQ(w->stepCaptionLabel(), GuiActionObject::findById(page, 2454));
    EXPECT_TRUE(GuiActionObject::findById(page, 2455)->flags & kObjectHidden);
    EXPECT_FALSE(GuiActionObject::findById(page, 2453)->flags & kObjectHidden);
    EXPECT_TRUE(GuiActionObject::findById(page, 2081)->flags & kObjectHidden);
    EXPECT_EQ(w->doneMark(0), nullptr) << "not done: no marks";
    // Done (state bit 6): the stamp beside the picture, the plate and the tag.
    db::setQuestFlag(1, 6, true);
    // The marks are made when the window is built, so the done bit needs a new window to show. The
    // earlier one stays without marks.
    w = open("qst_cvn_herbs", 1);
    ASSERT_NE(w->doneMark(0), nullptr);
    EXPECT_FLOAT_EQ(w->doneMark(0)->position.x, 900.0f);
    EXPECT_FLOAT_EQ(w->doneMark(0)->position.y, 390.0f);
    ASSERT_NE(w->doneMark(1), nullptr);
    EXPECT_FLOAT_EQ(w->doneMark(1)->position.x, 560.0f);
    ASSERT_NE(w->doneMark(2), nullptr);
    EXPECT_FLOAT_EQ(w->doneMark(2)->position.x, 1175.0f);
    // A main quest: no info, reward or requirement line and no step caption; the body higher.
    w = open("mn_cvn_01", 0);
    page = w->partsTree();
    // With no info, reward or requirement to frame, kind 0 hides all four plates. The reward line
    // itself does not exist, so its pointer is null.
    for (std::int32_t id : {2430, 2429, 2455, 2453})
        EXPECT_TRUE(GuiActionObject::findById(page, id)->flags & kObjectHidden) << id;
    EXPECT_EQ(w->stepCaptionLabel(), nullptr);
    EXPECT_FLOAT_EQ(w->bodyText()->position.y, 71.0f);
    EXPECT_EQ(w->line(GuiMainQuestWindow::kRewardLine), nullptr);
}

TEST_F(QuestPartsTest, TheListsRowsAndTabsAreTheCommonParts) {
    db::test::addSheet("r_quest_ctrl", {quest("bbd_cv_a", 1001, 1, 2)});
    start({1001});
    auto* list = openList(2);
    GuiMainQuestListCell* cell = list->cell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->iconLabel, GuiActionObject::findById(cell->background, 21451)) << "the row's last label";
    EXPECT_STREQ(cell->iconText(), "Gather");
    CategoryTab* tab = list->categoryTab();
    ASSERT_NE(tab->tabParts, nullptr);
    // Tab i is label 1912 + i, so the first tab is the second label of the row.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(tab->tabs[i], GuiActionObject::findById(tab->tabParts, 1912 + i));
    // A press with nothing repeating or held is enough to change the tab. The chosen tab's first
    // colour byte goes to 0xff and the one it left drops to 0x33.
    list->handleButtons(0x800, 0, 0);
    EXPECT_EQ(tab->selectedArea, 1);
    EXPECT_EQ(tab->tabs[1]->colors[0][0], 0xff);
    EXPECT_EQ(tab->tabs[0]->colors[0][0], 0x33);
    list->close(true);
}

// The main menu's hand-offs to the rest of the game, all quiet.
GuiMainMenu::Switches quietSwitches() {
    // Gives the menu hand-offs that do nothing, with fixed answers where one is needed: one party
    // member, no battle requested, no valid task, zone state 10 and input not busy. The menu can
    // then open and close without the field or battle code.
    GuiMainMenu::Switches s;
    s.effectMask = [](bool) {};
    s.effectManagerSuspend = [](std::int32_t) {};
    s.effectManagerResume = [](std::int32_t) {};
    s.setEffectGroupState = [](std::int32_t) {};
    s.pauseEffectObjects = [](std::uint32_t, std::int32_t) {};
    s.setFieldItemMenuVisible = [](bool) {};
    s.setLayoutObjectsActive = [](bool) {};
    s.refreshPartyCharacters = [](std::int32_t) {};
    s.clearHeldInput = [] {};
    s.setScreenEnvSuspend = [](std::int32_t, std::int32_t, std::uint32_t) {};
    s.setMenuOpen = [](bool) {};
    s.pushScreenEnvMode = [](std::int32_t) {};
    s.popScreenEnvMode = [] {};
    s.notifyMenuClosed = [] {};
    s.partyMemberCount = [] { return 1; };
    s.requestFieldBattle = [](std::int32_t) {};
    s.isFieldBattleRequested = [] { return false; };
    s.pushBattleCommand = [] { return 0u; };
    s.isTaskValid = [](std::uint32_t) { return false; };
    s.zoneState = [] { return 10; };
    s.isInputBusy = [] { return false; };
    return s;
}

// The window writes its header while it is up; once it closes the list's header is back (the
// window loses the focus after the list has taken it).
TEST_F(QuestWindowTest, TheListsHeaderIsBackOnceTheWindowCloses) {
    // The menu gets the address of this local, so it has to outlive the menu. The switches are
    // cleared in the last line, after the menu is destroyed and a frame has run.
    const GuiMainMenu::Switches quiet = quietSwitches();
    GuiMainMenu::setSwitches(&quiet);
    // Made before the list, because the list and the quest window both write their button help
    // into the main menu's header.
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(7, true, "", 0, 0));
    ASSERT_NE(menu, nullptr);
    db::test::addSheet("r_quest_ctrl", {steps("qst_cvn_a", 1, {{0, "$lines15"}})});
    start({1});
    auto* list = openList(1);
    // Copied into a string, as the menu's header text changes while the window is open and a kept
    // pointer could not be compared with the old words.
    const std::string listHeader = menu->headerText();
    ASSERT_NE(listHeader.find("REGION"), std::string::npos) << listHeader;
    list->handleButtons(io::confirmButtonMask, 0, 0);
    for (int i = 0; i < 60; ++i) frame();
    auto* window = dynamic_cast<GuiMainQuestWindow*>(manager->findProductByName("#QuestWindow", false));
    ASSERT_NE(window, nullptr);
    // While the window is up the menu shows the window's header. The last comparison is against
    // the copy, so a header left behind by the closing window would fail it.
    EXPECT_STREQ(menu->headerText(), window->headerText());
    window->handleButtons(io::cancelButtonMask);
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_EQ(manager->findProductByName("#QuestWindow", false), nullptr);
    EXPECT_EQ(std::string(menu->headerText()), listHeader);
    list->close(true);
    manager->destroyProduct(menu->getId(), true);
    frame();
    GuiMainMenu::setSwitches(nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
