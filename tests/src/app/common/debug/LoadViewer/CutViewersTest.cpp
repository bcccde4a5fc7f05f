// The cutscene pages over a source of the test's: the row formats with both frame forms, the
// state and sync texts, the cut names, the board's cut count; and over the real player.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/CutViewers.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>

#include <cstdio>
#include <string>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;

// The dashes give the column widths, which the format in RowsShowTimesAsFramesOfBothRates repeats.
// The three time columns and Local-t hold two numbers apiece, so a change of width has to be made
// in both places.
const std::string kHeader =
    "  Name---------------- Status Time-------- Base-t------ Sync-t------ Sync Block--------------- Local-t----- Speed---";

// Stands in for the player as the source of the pages. A page gets a copy of the entry, so a test
// can rewrite or clear views between two updates and the next update reads the new state.
class Cuts : public lv::CutSource {
public:
    std::uint32_t count() override { return std::uint32_t(views.size()); }
    bool view(std::uint32_t i, lv::CutView& out) override {
        // An index at or past the end is refused and leaves out untouched.
        if (i >= views.size()) return false;
        out = views[i];
        return true;
    }
    std::vector<lv::CutView> views;
};

// Builds one running schedule. The times are raw ticks: the expected rows fit 10000 ticks to a
// frame for the decimal number and 10010 ticks, cut to a whole number, for the integer beside it.
// Names too long for their fields are cut by snprintf.
lv::CutView View(const char* name, std::int32_t state, std::int64_t base, std::int64_t sync, std::uint32_t blockStart,
                 const char* block, bool synced = true, float speed = 1.0f) {
    lv::CutView v{};
    std::snprintf(v.scheduleName, sizeof v.scheduleName, "%s", name);
    v.state = state;
    v.baseTime = base;
    v.syncTime = sync;
    v.blockStart = blockStart;
    std::snprintf(v.blockName, sizeof v.blockName, "%s", block);
    v.synced = synced;
    v.speed = speed;
    return v;
}

// The source is installed after the base set-up and taken out before the base tear-down, so the
// pages don't hold on to cuts_ once the fixture object goes away.
class CutViewerTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        lv::testing::setCutSource(&cuts_);
    }
    void TearDown() override {
        lv::testing::setCutSource(nullptr);
        ViewerManagerTest::TearDown();
    }
    // Opens a page and runs one refresh and one draw. The journal is cleared after opening, so the
    // returned lines belong to this pass alone. The page stays open afterwards.
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
    // The cast is valid while the board is open, so tests call this after Show(CutBoardList).
    lv::CutBoardList* Board() { return static_cast<lv::CutBoardList*>(manager_->getViewer(ViewerKind::CutBoardList)); }
    Cuts cuts_;
};

TEST_F(CutViewerTest, NothingRunningShowsTheHeaderAndAnEmptyBoard) {
    const std::vector<Line> lines = Show(ViewerKind::CutScheduleList);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kHeader);
    EXPECT_EQ(manager_->getViewer(ViewerKind::CutScheduleList)->getWidth(), 700u);
    // The height is 16 plus 12 for each schedule, so with none running the header's 16 remain.
    EXPECT_EQ(manager_->getViewer(ViewerKind::CutScheduleList)->getHeight(), 16u);
    // Closed first, so that the board is the one page open: it then sits at (32, 16) and the lines
    // read back are its own.
    manager_->setViewerEnabled(ViewerKind::CutScheduleList, false);
    const std::vector<Line> board = Show(ViewerKind::CutBoardList);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].text, " Cut_000 00000");
    EXPECT_EQ(board[0].x, 32 + 12);
    EXPECT_EQ(board[0].y, 16 + 12);
    EXPECT_EQ(board[1].text, "Block001 00000");
    EXPECT_EQ(board[1].y, 16 + 72);
    EXPECT_EQ(Board()->getWidth(), 454u);
    EXPECT_EQ(Board()->getHeight(), 134u);
}

TEST_F(CutViewerTest, RowsShowTimesAsFramesOfBothRates) {
    // The shown time is base less sync, and the local time is that less the block's start. For the
    // second entry 450000 - 60000 = 390000 gives 39.00, and 390000 - 300000 = 90000 gives 9.00. In
    // whole frames 390000 / 10010 is 38 and 90000 / 10010 is 8.
    cuts_.views = {View("ev_opening", 2, 300000, 0, 100000, "Block001"),
                   View("a_name_over_twenty_chars", 7, 450000, 60000, 300000, "a_block_name_of_25_chars_", false, 0.5f),
                   View("quit", 4, 0, 0, 0, "")};
    const std::vector<Line> lines = Show(ViewerKind::CutScheduleList);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, kHeader);
    auto expected = [](const char* name, const char* state, const char* times, const char* sync, const char* block,
                       const char* rest) {
        char text[256];
        std::snprintf(text, sizeof text, "  %-20s %-6s %s %-4s %-20s %s", name, state, times, sync, block, rest);
        return Canon(text);
    };
    EXPECT_EQ(lines[1].text, expected("ev_opening", "Run", "  30.00   29   30.00   29    0.00    0", lv::kMarkYes,
                                      "Block001", "  20.00   19    1.00"));
    // State 7 has no name and reads "None". The schedule name is cut to 15 characters and the
    // block name to 19, which leaves a blank at the end of both columns of 20.
    EXPECT_EQ(lines[2].text, expected("a_name_over_twe", "None", "  39.00   38   45.00   44    6.00    5",
                                      lv::kMarkNo, "a_block_name_of_25_", "   9.00    8    0.50"));
    EXPECT_EQ(lines[3].text, expected("quit", "Quit", "   0.00    0    0.00    0    0.00    0", lv::kMarkYes, "",
                                      "   0.00    0    1.00"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x, 32 + 2);
        EXPECT_EQ(lines[i].y, 16 + 14 + 12 * int(i - 1));
    }
    EXPECT_EQ(manager_->getViewer(ViewerKind::CutScheduleList)->getHeight(), 3u * 12 + 16);
    std::vector<Rect> swatches;
    // The colour swatches are picked out of the drawn rectangles by their size, 5 by 11; a change
    // of that size in the page would leave this list empty.
    for (const Rect& r : Rects())
        if (r.w == 5 && r.h == 11) swatches.push_back(r);
    ASSERT_EQ(swatches.size(), 3u);
    EXPECT_EQ(swatches[0].color, lv::rowColor("ev_opening"));
    EXPECT_EQ(swatches[1].y, 16 + 14 + 12);
}

TEST_F(CutViewerTest, TheBoardCountsBlockChangesAndStartsOverWithANewSchedule) {
    // The first block seen is where counting starts, not a change, so the board still reads
    // Cut_000. The local frame is (300000 - 100000) / 10010 = 19.
    cuts_.views = {View("ev_town", 2, 300000, 0, 100000, "Block001")};
    std::vector<Line> board = Show(ViewerKind::CutBoardList);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].text, " Cut_000 00029");
    EXPECT_EQ(board[1].text, "Block001 00019");
    // Four updates but three changes, because Block003 comes twice in a row.
    for (const char* block : {"Block002", "Block003", "Block003", "Block004"}) {
        cuts_.views[0] = View("ev_town", 2, 400000, 0, 350000, block);
        manager_->update();
    }
    EXPECT_EQ(Board()->cutNumber(), 3u);
    EXPECT_STREQ(Board()->line1(), " Cut_003 00039");
    // 400000 - 350000 = 50000 ticks, just short of five frames of 10010, so the number is cut to
    // 4.
    EXPECT_STREQ(Board()->line2(), "Block004 00004");
    // Another schedule name starts the count at zero again, even though the block name changes in
    // the same update. 10010 ticks are exactly one frame, the smallest time that shows 00001.
    cuts_.views[0] = View("ev_other", 2, 10010, 0, 0, "B1");
    manager_->update();
    EXPECT_STREQ(Board()->line1(), " Cut_000 00001");
    EXPECT_STREQ(Board()->line2(), "      B1 00001");
    // A block name past the board's field is cut to 31 characters.
    cuts_.views[0] = View("ev_other", 2, 10010, 0, 0, "0123456789012345678901234567890123");
    manager_->update();
    EXPECT_STREQ(Board()->line2(), "0123456789012345678901234567890 00001");
    // With no schedule left the count and the first line return to their starting values instead
    // of keeping the last ones.
    cuts_.views.clear();
    manager_->update();
    EXPECT_EQ(Board()->cutNumber(), 0u);
    EXPECT_STREQ(Board()->line1(), " Cut_000 00000");
}

TEST_F(CutViewerTest, TheStateTexts) {
    const char* expected[] = {"Empty", "Ready", "Run", "Stop", "Quit"};
    for (std::int32_t s = 0; s < 5; ++s) EXPECT_STREQ(lv::cutStateName(s), expected[s]);
    // The values just outside 0 to 4 on both sides guard the bounds of the name lookup.
    EXPECT_STREQ(lv::cutStateName(-1), "None");
    EXPECT_STREQ(lv::cutStateName(5), "None");
}

TEST_F(CutViewerTest, ThePagesReadThePlayerWithoutMakingOne) {
    // Without a test source the pages go to the player. Its instance is destroyed first, so that
    // one found afterwards could have been made by the page alone.
    lv::testing::setCutSource(nullptr);
    ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    const std::vector<Line> lines = Show(ViewerKind::CutScheduleList);
    ASSERT_EQ(lines.size(), 1u);
    // PeekInstance is used here because the check must not create the very instance it looks for.
    EXPECT_EQ(::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer::PeekInstance(), nullptr);
}

}  // namespace
}  // namespace viewer_test
