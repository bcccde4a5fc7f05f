// The level page's three status blocks over a database made from sheets written with
// vireo-pack's writer, read back from the debug text printer's draws; the Japanese texts are
// checked against the C library's own CP932 converter.
#include "../../db/DbSheetFixture.h"
#include "../LoadViewer/ViewerFixture.h"
#include "../../scene/DemoSheets.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/debug/menu/DebugMenuPageLevel.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <iconv.h>

#include <memory>

namespace vireo::DebugMenu {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new viewer_test::ProgramSpaces);

// CP932 bytes of a UTF-8 text through iconv, in the form the printer's glyphs read back as.
std::string cp932(const std::string& utf8) {
    // The target encoding comes first in iconv_open, the source second.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    // in is a copy because iconv wants a writable pointer. Twice the UTF-8 length plus 4 leaves
    // ample room for CP932.
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    EXPECT_NE(iconv(cd, &src, &left, &dst, &room), std::size_t(-1));
    iconv_close(cd);
    // iconv has reduced room by the bytes it wrote, so the size minus room is the length of the
    // result; the unused zeros are cut off.
    out.resize(out.size() - room);
    return viewer_test::Canon(out);
}

const std::string kX = cp932("×");
// Cells as the blocks print them: a set one "×", a clear one two spaces, joined by spaces.
std::string cells(std::initializer_list<bool> flags) {
    std::string s;
    bool first = true;
    for (bool f : flags) {
        if (!first) s += ' ';
        s += f ? kX : "  ";
        first = false;
    }
    return s;
}
// The same text as cells with n clear flags: two spaces per cell and one between, 3n - 1
// characters in all. blanks(2) is five spaces.
std::string blanks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "   " : "  ");
    return s;
}

// Builds the quest and flag sheets, a party database and the page's quest list for each test. The
// page is a singleton whose fields outlive a test, so both SetUp and TearDown reset them.
class LevelPage : public viewer_test::ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        sheets_.SetUp();
        // The rows are written as a, side, far but stand in name order once loaded, so list
        // position 1 is qst_far and position 2 is qst_side. The ids 12, 1003 and 300 stand for the
        // three cases: main table, side table, and neither.
        db::test::addSheetText(db::test::sheetText("r_quest_ctrl",
                                                   {{"qst_a", {{"iQuestIndex", "12"}, {"sTitleStrId", "\"Herb gathering\""},
                                                               {"sInfoStrId", "\"Bring herbs\""},
                                                               {"sTargetObject", "\"npc_cvn_01\""}}},
                                                    {"qst_side", {{"iQuestIndex", "1003"}, {"sTitleStrId", "\"Board\""}}},
                                                    {"qst_far", {{"iQuestIndex", "300"}}}}),
                               "r_quest_ctrl", "r_quest_ctrl");
        // The sheet text below states a version, and it is taken from the resident schema so that
        // the two agree.
        const ds::ResidentSchema* flags = ds::findResidentSchema("r_eventflag");
        ASSERT_NE(flags, nullptr);
        db::test::addSheetText("sheet r_eventflag\nversion " + std::to_string(flags->version) +
                                   "\nfield iFlagIndex\nrow flg_cvnmain_001 100\nrow flg_cvnmain_051 101\n"
                                   "row flg_cvnmain_002 102\n",
                               "r_eventflag", "r_eventflag");
        db::DatabasePartyManager::createInstance();
        // The tests count on untouched counters and flags reading as zero.
        db::DatabasePartyManager::instance()->reset();
        page_ = DebugMenuPageLevel::getInstance();
        const std::int32_t rows[] = {0, 1, 2};
        ASSERT_TRUE(page_->setQuestControlList(rows, 3));
        page_->questControlPosition = 0;
        page_->region = 0;
        page_->missionIndex = 0;
    }
    // Undoes SetUp in reverse: the page lets go of its list before the database and then the
    // sheets disappear.
    void TearDown() override {
        page_->setQuestControlList(nullptr, 0);
        page_->region = page_->missionIndex = page_->questControlPosition = 0;
        db::DatabasePartyManager::destroyInstance();
        sheets_.TearDown();
        ViewerManagerTest::TearDown();
    }
    // Draws one block at (100, 200) and returns its texts in drawing order. The journal is cleared
    // before the draw and left alone afterwards, so a test can call Lines() again for the colours
    // of the last block drawn.
    std::vector<std::string> drawn(void (DebugMenuPageLevel::*block)(std::int32_t, std::int32_t) const) {
        viewer_test::probe::clearJournal();
        (page_->*block)(100, 200);
        std::vector<std::string> texts;
        const std::vector<viewer_test::Line> lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].x, 102);
            // Lines are 12 apart with none skipped: the fourth one, i = 3, stands at y 236.
            EXPECT_EQ(lines[i].y, 200 + 12 * int(i));
            texts.push_back(lines[i].text);
        }
        return texts;
    }
    // A second fixture used as a plain member. TestBody is defined so that the type can be
    // instantiated, and SetUp and TearDown are redeclared to make them callable from LevelPage.
    struct Sheets : db::test::DbSheetTest {
        void SetUp() override { db::test::DbSheetTest::SetUp(); }
        void TearDown() override { db::test::DbSheetTest::TearDown(); }
        void TestBody() override {}
    } sheets_;
    DebugMenuPageLevel* page_ = nullptr;
};

TEST_F(LevelPage, QuestControlBlockNamesStatesAndShowsCountersAndFlags) {
    struct Case {
        std::int32_t state;
        // States are padded to 12 columns, the length of "BeforeAccept". A value without a name,
        // such as 5, prints as a number in the same width, which keeps the columns after it in
        // place.
        const char* shown;
    } cases[] = {{1000, "Acceptable  "}, {9000, "Cleared     "}, {0, "BeforeAccept"}, {5, "5           "}};
    // Quest 12 uses table row 11, its id minus one. Column 0 is the state and columns 1 to 3 are
    // the counters shown as 0 to 2.
    db::setTable150Value(11, 1, 7);
    db::setTable150Value(11, 2, 1234);
    db::setTable150Value(11, 3, 3);
    // The first argument is the bit, the second the row: bits 0 and 14 are the first and last of
    // the fifteen cells.
    db::setKindBit150(0, 11, 1);
    db::setKindBit150(14, 11, 1);
    for (const Case& c : cases) {
        db::setTable150Value(11, 0, c.state);
        const std::vector<std::string> lines = drawn(&DebugMenuPageLevel::drawQuestControlStatus);
        ASSERT_EQ(lines.size(), 6u) << c.state;
        EXPECT_EQ(lines[0], cp932("  ID    タイトル                    States        NPC-ID            説明"));
        EXPECT_EQ(lines[1], std::string("  0012  Herb gathering              ") + c.shown + "  npc_cvn_01        Bring herbs");
    }
    const std::vector<std::string> lines = drawn(&DebugMenuPageLevel::drawQuestControlStatus);
    EXPECT_EQ(lines[2], "  counter(0-2)   Bit(0-14)");
    // Counter and cell lines are offset by one: the column numbers share a line with counter 0,
    // the marks with counter 1.
    EXPECT_EQ(lines[3], "  0: 0007        __|00_01_02_03_04_05_06_07_08_09_10_11_12_13_14");
    EXPECT_EQ(lines[4], "  1: 1234          |" + cells({true, false, false, false, false, false, false, false, false,
                                                          false, false, false, false, false, true}) + " ");
    EXPECT_EQ(lines[5], "  2: 0003");
    // The colours: headings green-yellow, data grey.
    const std::vector<viewer_test::Line> drawnLines = Lines();
    EXPECT_EQ(drawnLines[0].color, viewer_test::Rgba(173, 255, 47, 255));
    EXPECT_EQ(drawnLines[1].color, viewer_test::Rgba(224, 224, 224, 255));
}

TEST_F(LevelPage, SideAndOutOfTableEntriesReadTheirOwnTablesOrZero) {
    // Side quests have a table of their own that starts at id 1001, so 1003 is row 2. Column 0 is
    // again the state, 1000 for "Acceptable", and column 1 is counter 0.
    db::setTable512Value(2, 0, 1000);
    db::setTable512Value(2, 1, 1);
    db::setKindBit512(3, 2, 1);
    page_->questControlPosition = 2;  // rows stand in name order: qst_a, qst_far, qst_side
    std::vector<std::string> lines = drawn(&DebugMenuPageLevel::drawQuestControlStatus);
    ASSERT_EQ(lines.size(), 6u);
    // The first 48 characters cover the id, the title and the padded state; this row has no NPC or
    // description text to check.
    EXPECT_EQ(lines[1].substr(0, 48), "  1003  Board                       Acceptable  ");
    EXPECT_EQ(lines[3].substr(0, 9), "  0: 0001");
    EXPECT_EQ(lines[4], "  1: 0000          |" + cells({false, false, false, true, false, false, false, false, false,
                                                          false, false, false, false, false, false}) + " ");
    EXPECT_EQ(lines[5], "  2: 0000");
    // Id 300 lies past the main table: zeros and blank cells.
    page_->questControlPosition = 1;
    lines = drawn(&DebugMenuPageLevel::drawQuestControlStatus);
    ASSERT_EQ(lines.size(), 6u);
    // The id still prints. The sheet row has no title, and the state reads as 0, hence
    // "BeforeAccept".
    EXPECT_EQ(lines[1].substr(0, 50), "  0300                              BeforeAccept  ");
    EXPECT_EQ(lines[3].substr(0, 9), "  0: 0000");
    EXPECT_EQ(lines[4], "  1: 0000          |" + blanks(15) + " ");
    // Without a list entry at the position, or without the sheet: nothing.
    page_->questControlPosition = 3;
    EXPECT_TRUE(drawn(&DebugMenuPageLevel::drawQuestControlStatus).empty());
    page_->questControlPosition = 0;
    // Removing the sheet affects everything drawn afterwards, so this case has to come last.
    ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
    EXPECT_TRUE(drawn(&DebugMenuPageLevel::drawQuestControlStatus).empty());
}

TEST_F(LevelPage, MainQuestBlockMarksFlagsInBothHalvesAndSkipsUnknownRegions) {
    // Region 0 shows the party values 10 to 19. Each gets a distinct number, so a counter in the
    // wrong place would show.
    for (std::int32_t i = 0; i < 10; ++i) db::DatabasePartyManager::instance()->setPartyTableValue(10 + i, 100 + i);
    // The neighbour of region 0's last counter; 999 would appear in the block if it read one value
    // too far.
    db::DatabasePartyManager::instance()->setPartyTableValue(20, 999);  // region 1's first counter
    // Flag names count from 001 and cells from 00, so 001 is cell 00 and 051 is cell 50, the first
    // cell of row 05 in the right half. The names are variables because setEventFlag takes a
    // pointer.
    const FixedName first = FixedName::fromText("flg_cvnmain_001"), half = FixedName::fromText("flg_cvnmain_051");
    db::setEventFlag(&first, 1);
    db::setEventFlag(&half, 1);
    const std::vector<std::string> lines = drawn(&DebugMenuPageLevel::drawMainQuestStatus);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], cp932("  大陸名    コルヴェイン  "));
    EXPECT_EQ(lines[1], "  counter(0-9)              Bit(0-99)");
    EXPECT_EQ(lines[2],
              "  0: 0100    5: 0105    __|00_01_02_03_04_05_06_07_08_09  __|00_01_02_03_04_05_06_07_08_09");
    const std::string marked = cells({true, false, false, false, false, false, false, false, false, false});
    EXPECT_EQ(lines[3], "  1: 0101    6: 0106    00|" + marked + "  05|" + marked);
    // Flag 002 is in the sheet but not set, and most of the hundred flags have no row in the
    // sheet; both kinds print as blank cells.
    EXPECT_EQ(lines[4], "  2: 0102    7: 0107    01|" + blanks(10) + "  06|" + blanks(10));
    EXPECT_EQ(lines[6], "  4: 0104    9: 0109    03|" + blanks(10) + "  08|" + blanks(10));
    // The ten counters end one line earlier, beside rows 03 and 08, so this last line pads their
    // place with spaces to keep the cells aligned.
    EXPECT_EQ(lines[7], "                        04|" + blanks(10) + "  09|" + blanks(10));
    // Regions 0 and 4 draw, while a value on either side of that range draws nothing, not even the
    // headings.
    for (std::int32_t region : {-1, 5, 7}) {
        page_->region = region;
        EXPECT_TRUE(drawn(&DebugMenuPageLevel::drawMainQuestStatus).empty()) << region;
    }
    page_->region = 4;
    EXPECT_EQ(drawn(&DebugMenuPageLevel::drawMainQuestStatus)[0], cp932("  大陸名     ポータル   "));
}

TEST_F(LevelPage, MissionBlockReadsTheSceneSheetsRecordOrShowsZeros) {
    scene::test::addDemoTables();  // the scene data sheet resolves its tables when made
    auto sheet = std::make_unique<scene::SceneDataSheet>();
    // The current sheet is set as a raw pointer while the unique_ptr keeps ownership, so it must
    // be set back to null before sheet goes out of scope.
    scene::setCurrentDataSheet(sheet.get());
    // The mission index addresses the npcs array directly, without the minus one used for quest
    // ids.
    scene::DatasheetElementNpcDef& record = sheet->npcs().npcs[7];
    for (std::int32_t i = 0; i < 4; ++i) record.runValues[i] = std::uint16_t(i + 1);
    // Bits 0 and 31 are set, the two ends of the word; bit 31 also makes the signed value
    // negative.
    record.runWord = std::int32_t(0x80000001u);
    page_->missionIndex = 7;
    std::vector<std::string> lines = drawn(&DebugMenuPageLevel::drawMissionStatus);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "  counter(0-3)              Bit(0-31)");
    EXPECT_EQ(lines[1], "             __|00_01_02_03_04_05_06_07_08_09");
    EXPECT_EQ(lines[2], "  0: 0001    00|" + cells({true, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(lines[4], "  2: 0003    02|" + blanks(10));
    // The last row has just bits 30 and 31: a blank cell, the separating space, then the mark.
    EXPECT_EQ(lines[5], "  3: 0004    03|   " + kX);
    // Unlike the quest blocks, an index outside the table keeps all six lines and shows zeros and
    // blank cells.
    for (std::int32_t index : {1350, 5000, -1}) {
        page_->missionIndex = index;
        lines = drawn(&DebugMenuPageLevel::drawMissionStatus);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[2], "  0: 0000    00|" + blanks(10)) << index;
        EXPECT_EQ(lines[5], "  3: 0000    03|" + blanks(2)) << index;
    }
    // Without a current sheet even the valid index 7 must read as zeros, although the record still
    // holds its values.
    scene::setCurrentDataSheet(nullptr);
    page_->missionIndex = 7;
    EXPECT_EQ(drawn(&DebugMenuPageLevel::drawMissionStatus)[2], "  0: 0000    00|" + blanks(10));
}

}  // namespace
}  // namespace vireo::DebugMenu
