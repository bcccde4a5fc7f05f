// The cost bar and the cost list over a profiler filled by the test: rows per task thread,
// the window clipping and the pixel test, the one-update-late totals, the overflow square,
// the name table with its CPU sums and last GPU times, and the columns.
#include "ProfilerFixture.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/CostViewers.h>

#include <string>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;

constexpr std::uint64_t kStart = 2000000;   // start of the frame 2 back: the window's start
// 1000000 / 29.97 is about 33366.7; the fraction is dropped.
constexpr std::uint64_t kNominal = 33366;   // one frame at 29.97 in whole microseconds
constexpr std::uint32_t kGrey = 0xFFE0E0E0u;

// The page's origin from the layout, its client origin and its first band.
constexpr int kX = 32, kY = 16, kBandX = kX + 2 + 72, kBarX = kBandX + 2;

// Shares helpers for both cost pages. Tests record task times through the profiler fixture, run
// frames and read back the journal's text and rectangles.
class CostViewerTest : public ProfilerTest {
protected:
    // Looked up anew on each call, because tests switch pages on and off as they run.
    lv::CostBar* Bar() { return static_cast<lv::CostBar*>(manager_->getViewer(ViewerKind::CostBar)); }
    lv::CostList* List() { return static_cast<lv::CostList*>(manager_->getViewer(ViewerKind::CostList)); }
    // Update comes before draw: the update reads the logs into the page, and drawing empties the
    // bar's bands again.
    void Frame() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const Line& l : Lines()) out.push_back(l.text);
        return out;
    }
    // The rectangles of the bar at row i (segments and the square), panel left out.
    static std::vector<Rect> RowRects(const std::vector<Rect>& all, int row) {
        std::vector<Rect> out;
        // Rows are 12 apart and a bar is 8 high, 2 below its row's top: row 0 is matched at y 20,
        // row 1 at y 32. The x limit of 108 leaves out whatever starts further left.
        for (const Rect& r : all)
            if (r.y == kY + 2 + 12 * row + 2 && r.h == 8 && r.x >= kBarX) out.push_back(r);
        return out;
    }
};

TEST_F(CostViewerTest, WithProfilingOffTheBarHasNoRowsAndDrawsNothing) {
    manager_->setViewerEnabled(ViewerKind::CostBar, true);
    ASSERT_NE(Bar(), nullptr);
    Frame();
    EXPECT_EQ(Bar()->rowCount(), 0u);
    EXPECT_TRUE(BatchDraws().empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Bar()->getWidth(), 634u);
    EXPECT_EQ(Bar()->getHeight(), 0u);
    EXPECT_EQ(Bar()->isPending(), 1u);

    // Switched on the rows come; off again they go at the next update.
    Record(4);
    Frame();
    // Four task threads plus the GPU row and the rate row.
    EXPECT_EQ(Bar()->rowCount(), 6u);
    EXPECT_EQ(Bar()->frameCounter(), 1u);
    profiler_->SetEnabled(false);
    Frame();
    EXPECT_EQ(Bar()->rowCount(), 0u);
    // Switching the profiler off resets the count, so it does not carry over into a later
    // recording.
    EXPECT_EQ(Bar()->frameCounter(), 0u);
    EXPECT_TRUE(BatchDraws().empty());
    // Six rows of 12 plus 4. Unlike the rows, the size is not reset when profiling stops.
    EXPECT_EQ(Bar()->getHeight(), 76u);  // keeps its last size
}

TEST_F(CostViewerTest, OneBarPerTaskThreadThenTheGpuAndTheRate) {
    struct Case {
        std::int32_t threads;
        std::uint32_t rows;
    };
    // Eight and more threads still get their bars: the table holds every slot.
    for (const Case c : {Case{1, 3}, Case{4, 6}, Case{8, 10}, Case{30, 32}, Case{32, 34}}) {
        SCOPED_TRACE(c.threads);
        Record(c.threads);
        manager_->setViewerEnabled(ViewerKind::CostBar, true);
        // The frame starts are one nominal frame apart and no task is logged, so all totals are 0
        // and the rate is 1000000 / 33366, printed as 30.0.
        Play(Starts(kStart, kNominal), {});
        Frame();
        ASSERT_EQ(Bar()->rowCount(), c.rows);
        EXPECT_EQ(Bar()->getWidth(), 634u);
        EXPECT_EQ(Bar()->getHeight(), c.rows * 12 + 4);
        std::vector<std::string> expected;
        for (std::int32_t i = 0; i < c.threads; ++i) {
            char label[32];
            // The label is 12 characters wide: the name, a two-place index and a seven-place
            // total. The GPU text pads to the same width.
            std::snprintf(label, sizeof label, "CPU%-2d%7u", i, 0u);
            expected.push_back(label);
        }
        expected.push_back("GPU        0");
        expected.push_back("FPS 30.0");
        EXPECT_EQ(Texts(), expected);
        const std::vector<Line> lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].x, kX + 2);
            EXPECT_EQ(lines[i].y, kY + 2 + 12 * int(i));
            EXPECT_EQ(lines[i].color, kGrey);
        }
        // Task threads have kind -2, the GPU 0 and the rate 1; the last two are found from the
        // end, as the thread count varies.
        EXPECT_EQ(Bar()->row(0)->kind(), -2);
        EXPECT_EQ(Bar()->row(c.rows - 2)->kind(), 0);
        EXPECT_EQ(Bar()->row(c.rows - 1)->kind(), 1);
        manager_->setViewerEnabled(ViewerKind::CostBar, false);
        // The global pointer is cleared before the profiler is freed, and the thread count is
        // reset so that the next case can record with its own number.
        Common::SetTaskProfiler(nullptr);
        profiler_.reset();
        Common::ResetTaskThreadCountForTesting();
    }
}

TEST_F(CostViewerTest, SegmentsAreClippedToTheWindowAndTotalsShowOneUpdateLate) {
    Record(2);
    manager_->setViewerEnabled(ViewerKind::CostBar, true);
    // 33366 / 558 is 59 in whole microseconds. The 558 pixels are the bar's 546 plus a gap of 4
    // and the square of 8.
    EXPECT_EQ(Bar()->microsecondsPerPixel(), kNominal / 558);
    const std::uint64_t perPixel = Bar()->microsecondsPerPixel();
    // In one pixel column of the absolute clock: counted, never drawn.
    const std::uint64_t column = (kStart / perPixel + 100) * perPixel;
    // A log's place in the list is the number of frames back. The short task runs from 2005882 to
    // 2005940, and both ends divided by 59 give column 33998, so it has no rectangle. An end of 0
    // means no time was recorded, and a task that ends before the window is dropped.
    Play(Starts(kStart, kNominal),
         {{{},
           {{"late", kStart + 30000, kStart + 40000}, {"gpu", kStart + 1000, kStart + 2000, 0, true}},
           {{"short", column, column + perPixel - 1}, {"unrecorded", kStart + 5000, 0}, {"other", kStart + 20000, kStart + 21000, 1}},
           {{"early", kStart - 10000, kStart + 10000}, {"before", kStart - 9000, kStart - 1}}}});
    Frame();
    EXPECT_EQ(Bar()->windowStart(), kStart);
    EXPECT_EQ(Bar()->windowEnd(), kStart + kNominal);
    // The first update shows the total of none before it.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"CPU0       0", "CPU1       0", "GPU        0", "FPS 30.0"}));
    const std::vector<Rect> rects = Rects();
    const std::vector<Rect> cpu0 = RowRects(rects, 0);
    // Early from the band's left end; late cut at the bar's end; the square green since no
    // segment passed one nominal frame.
    const std::uint32_t square = kBandX + 546 + 4;
    // Three rectangles from five logged tasks: early, late and the square. The short, unrecorded
    // and before tasks add none.
    ASSERT_EQ(cpu0.size(), 3u);
    // 30000 * 546 / 33366 is 490 in whole pixels. The task would run on to 40000, but the window
    // ends at 33366, so 56 pixels are left.
    const int lateLeft = int(30000 * 546 / kNominal);
    EXPECT_EQ(cpu0[0].x, kBarX);
    // The 10000 microseconds before the window are cut away; the 10000 inside it give 163 pixels.
    EXPECT_EQ(cpu0[0].w, int(10000 * 546 / kNominal));
    EXPECT_EQ(cpu0[0].color, lv::rowColor("early"));
    EXPECT_EQ(cpu0[1].x, kBarX + lateLeft);
    EXPECT_EQ(cpu0[1].w, 546 - lateLeft);
    EXPECT_EQ(cpu0[1].color, lv::rowColor("late"));
    EXPECT_EQ(cpu0[2].x, int(square));
    EXPECT_EQ(cpu0[2].w, 8);
    EXPECT_EQ(cpu0[2].color, Rgba(32, 255, 32, 255));
    const std::vector<Rect> cpu1 = RowRects(rects, 1);
    ASSERT_EQ(cpu1.size(), 2u);
    EXPECT_EQ(cpu1[0].x, kBarX + int(20000 * 546 / kNominal));
    const std::vector<Rect> gpu = RowRects(rects, 2);
    ASSERT_EQ(gpu.size(), 2u);
    EXPECT_EQ(gpu[0].color, lv::rowColor("gpu"));
    EXPECT_TRUE(RowRects(rects, 3).empty());  // the rate line has no band

    // No new log is played, so this frame differs from the first just in showing the totals that
    // the first update gathered.
    Frame();
    // The clipped parts count, not the whole tasks: 10000 of early, 3366 of late and 58 of short
    // make 13424. The short task is included although it was not drawn.
    const std::uint32_t cpu0Total = 10000 + std::uint32_t(kNominal - 30000) + std::uint32_t(perPixel - 1);
    char label[32];
    std::snprintf(label, sizeof label, "CPU0 %7u", cpu0Total);
    EXPECT_EQ(Texts(), (std::vector<std::string>{label, "CPU1    1000", "GPU     1000", "FPS 30.0"}));
    // Drawing emptied the bands; the same logs fill them again.
    EXPECT_EQ(RowRects(Rects(), 0).size(), 3u);
}

TEST_F(CostViewerTest, TheSquareTurnsRedOnlyWhenTheWindowIsLongerThanOneFrame) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::CostBar, true);
    // Longer than the nominal 33366, so a task can lie inside the window and still fall beyond the
    // bar, whose scale stays at one nominal frame.
    const std::uint64_t window = 40000;
    Play(Starts(kStart, window),
         {{{}, {{"long", kStart + 35000, kStart + 45000}}, {}, {}}});
    Frame();
    // 1000000 / 40000 is 25. With one thread the rate is the third text, after CPU0 and the GPU.
    EXPECT_EQ(Texts()[2], "FPS 25.0");
    const std::vector<Rect> cpu0 = RowRects(Rects(), 0);
    ASSERT_EQ(cpu0.size(), 2u);
    // 35000 * 546 / 33366 is 572, beyond the bar's 546 pixels; the check confirms that the case
    // tests what it is meant to.
    const int left = int(35000 * 546 / kNominal);
    EXPECT_EQ(cpu0[0].x, kBarX + 546);  // starts past the bar: squeezed to its end
    EXPECT_EQ(cpu0[0].w, 0);
    EXPECT_GT(left, 546);
    EXPECT_EQ(cpu0[1].color, Rgba(255, 32, 32, 255));
}

TEST_F(CostViewerTest, ABandKeepsAtMost256Segments) {
    lv::CostBar::Band band;
    // Segments after the 256th are dropped and do not overwrite earlier ones: the last kept one
    // begins at 255, not at 299.
    for (std::uint32_t i = 0; i < 300; ++i) band.addSegment(i, i + 1, 0);
    EXPECT_EQ(band.count(), 256u);
    EXPECT_EQ(band.segment(255).begin, 255u);
    band.draw();
    // Drawing resets the count, so the next update starts with an empty band.
    EXPECT_EQ(band.count(), 0u);
}

TEST_F(CostViewerTest, TheListSumsCpuTimesKeepsTheLastGpuTimeAndMarksMissingOnes) {
    Record(2);
    manager_->setViewerEnabled(ViewerKind::CostList, true);
    // The list reads the log two frames back and task slot 0 of it, so current, previous and slot
    // one must not appear. UPDATE_SCENE sums 50 + 25 = 75, while the GPU column of DRAW_MENU keeps
    // the last 7 and not 4 + 7. Rows stand in order of first appearance.
    Play(Starts(kStart, kNominal),
         {{{{"current", 10, 20}},
           {{"previous", 10, 20}},
           {{"UPDATE_SCENE", 100, 150},
            {"DRAW_MENU", 200, 230},
            {"UPDATE_SCENE", 300, 325},
            {"skipped", 400, 0},
            {"slot one", 10, 20, 1},
            {"DRAW_MENU", 10, 14, 0, true},
            {"DRAW_MENU", 20, 27, 0, true},
            {"GPU_ONLY", 10, 19, 0, true}},
           {}}});
    Frame();
    ASSERT_NE(List(), nullptr);
    const std::vector<std::string> expected = {
        "  Task                                  CPU      GPU",
        "  UPDATE_SCENE                           75     ----",
        "  DRAW_MENU                              30        7",
        "  skipped                                 0     ----",
        "  GPU_ONLY                                0        9",
    };
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(List()->getWidth(), 316u);
    EXPECT_EQ(List()->getHeight(), 4u * 12 + 16);
    const std::vector<Line> lines = Lines();
    EXPECT_EQ(lines[0].x, kX + 2);
    EXPECT_EQ(lines[0].y, kY + 2);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x, kX + 2);
        EXPECT_EQ(lines[i].y, kY + 14 + 12 * int(i - 1));
        EXPECT_EQ(lines[i].color, kGrey);
    }
    // Each row's swatch under its two leading blanks, in the name's colour.
    std::vector<Rect> swatches;
    for (const Rect& r : Rects())
        if (r.w == 5 && r.h == 11) swatches.push_back(r);
    // Four swatches for four names; the header has none.
    ASSERT_EQ(swatches.size(), 4u);
    EXPECT_EQ(swatches[1].x, kX + 2);
    EXPECT_EQ(swatches[1].y, kY + 14 + 12);
    EXPECT_EQ(swatches[1].color, lv::rowColor("DRAW_MENU"));
}

TEST_F(CostViewerTest, NamesMatchByTheirTextNotTheirAddress) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::CostList, true);
    // Three separate strings with equal text; the check below makes sure that at least two
    // addresses really differ, or the test would prove nothing.
    const std::string a = "SAME_TEXT", b = "SAME_TEXT", c = "SAME_TEXT";
    ASSERT_NE(a.c_str(), b.c_str());
    Play(Starts(kStart, kNominal),
         {{{}, {}, {{a.c_str(), 1, 11}, {nullptr, 1, 4}, {b.c_str(), 1, 21}, {nullptr, 1, 2}, {c.c_str(), 1, 6, 0, true}}, {}}});
    Frame();
    ASSERT_EQ(List()->nameCount(), 2u);
    // The two CPU entries of 10 and 20 are summed under one name, and the GPU entry at the third
    // address lands in the same row. The nameless entries, 3 and 1, share a row as well.
    EXPECT_EQ(List()->cpu(0), 30u);
    EXPECT_EQ(List()->gpu(0), 5);
    EXPECT_EQ(List()->name(1), nullptr);  // a task without a name is a row of its own
    EXPECT_EQ(List()->cpu(1), 4u);
    EXPECT_EQ(List()->row(1)->color, 0u);
}

TEST_F(CostViewerTest, NamesFillColumnsOf44AndLongNamesAreCut) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::CostList, true);
    std::vector<std::string> names;
    names.push_back("A_TASK_NAME_OF_FORTY_CHARACTERS_12345678");
    for (int i = 1; i < 45; ++i) names.push_back("TASK_" + std::to_string(i));
    // Entries keep pointers into the strings, so names must be complete first: growing that vector
    // could move short strings and leave the pointers dangling.
    std::vector<Entry> entries;
    for (const std::string& n : names) entries.push_back({n.c_str(), 1, 2});
    Play(Starts(kStart, kNominal), {{{}, {}, entries, {}}});
    Frame();
    EXPECT_EQ(List()->rowCount(), 45u);
    // The 45th name opens a second column: 318 for the first with its gap plus 316 for the second.
    EXPECT_EQ(List()->getWidth(), 634u);
    EXPECT_EQ(List()->getHeight(), 544u);
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 46u);
    // After the two leading blanks come 31 characters of the name and two blanks, so a longer name
    // cannot run into the CPU column.
    EXPECT_EQ(lines[1].text.substr(2, 33), names[0].substr(0, 31) + "  ");
    EXPECT_EQ(lines[45].x, kX + 2 + 318);
    EXPECT_EQ(lines[45].y, kY + 14);
    // Row 43 is the last of the first column, so the next line returns to the top, 318 further
    // right.
    EXPECT_EQ(lines[44].y, kY + 14 + 43 * 12);
}

TEST_F(CostViewerTest, TheNameTableStopsWhenFullAndShows132Rows) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::CostList, true);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) names.push_back("N" + std::to_string(i));
    std::vector<Entry> entries;
    for (const std::string& n : names) entries.push_back({n.c_str(), 1, 3});
    Play(Starts(kStart, kNominal), {{{}, {}, entries, {}}});
    Frame();
    EXPECT_EQ(List()->nameCount(), 1024u);
    EXPECT_EQ(List()->rowCount(), 132u);
    // The first 1024 names stay and later ones are dropped; their times are still kept beyond the
    // 132 rows shown.
    EXPECT_STREQ(List()->name(1023), "N1023");
    EXPECT_EQ(List()->cpu(1023), 2u);
    // The 132 rows fill three columns of 44 exactly, yet the width is that of four: 3 * 318 + 316
    // = 1270.
    EXPECT_EQ(List()->getWidth(), 3u * 318 + 316);
    EXPECT_EQ(List()->getHeight(), 44u * 12 + 16);
    EXPECT_EQ(Lines().size(), 133u);
    // The rows it shows stay from frame to frame.
    const lv::CostList::Row* first = List()->row(0);
    // Taken after the first frame, when the rows exist. An equal value after the second shows that
    // redrawing the same names uses up no more of the debug space.
    const std::uint32_t before = Mem::GetDebugSpace()->GetFreeBytes();
    Frame();
    EXPECT_EQ(List()->row(0), first);
    EXPECT_EQ(Mem::GetDebugSpace()->GetFreeBytes(), before);
}

TEST_F(CostViewerTest, WithoutRecordingTheListShowsItsHeaderOnly) {
    manager_->setViewerEnabled(ViewerKind::CostList, true);
    Frame();
    // Unlike the cost bar, which draws nothing without a recording, the list keeps its header and
    // a height of 16 for it.
    EXPECT_EQ(Texts(), std::vector<std::string>{"  Task                                  CPU      GPU"});
    EXPECT_EQ(List()->getWidth(), 316u);
    EXPECT_EQ(List()->getHeight(), 16u);
}

}  // namespace
}  // namespace viewer_test
