// The mission NPC page: the schedule's day grid and its time test, the legend the field AI
// extends, the marker request the page's draw leaves for the task table's drawer (also with
// the drawer on another thread), and the task node's life in the table.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/field/ai/SchDebugString.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>

#include "DemoSheets.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace ai = ::vireo::field::ai;
namespace Common = ::Varn::Kiva::Engine::Common;
// Two bytes apiece, which is what lets Marks cut a grid line into fixed pairs and compare them
// with these strings.
const std::string kYes = "\x81\x9b", kNo = "\x81\x7e", kTriangle = "\x81\xa2", kSquare = "\x81\xa0",
                  kNone = "\x81\x9d";

TEST(ScheduleTime, BothEndsCountAPeriodWrapsPastMidnightAndAnEmptyOneHoldsNothing) {
    // The columns are the time, the start, the end and the expected answer. 9:00 is inside
    // 8:00-9:00 and 9:01 is not, so the end minute counts. For 22:00-2:00, where the end is
    // smaller than the start, 23:30, 0:00 and 2:00 are in while 21:59 and 2:30 are out. 5:00-5:00
    // holds not even 5:00, although both ends count elsewhere.
    struct Case {
        int h, m, sh, sm, eh, em;
        bool in;
    } cases[] = {
        {8, 0, 8, 0, 9, 0, true},    {9, 0, 8, 0, 9, 0, true},   {9, 1, 8, 0, 9, 0, false},
        {23, 30, 22, 0, 2, 0, true}, {0, 0, 22, 0, 2, 0, true},  {2, 0, 22, 0, 2, 0, true},
        {2, 30, 22, 0, 2, 0, false}, {21, 59, 22, 0, 2, 0, false}, {5, 0, 5, 0, 5, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ai::isTimeInRange(c.h, c.m, c.sh, c.sm, c.eh, c.em), c.in)
            << c.h << ":" << c.m << " in " << c.sh << ":" << c.sm << "-" << c.eh << ":" << c.em;
}

TEST(ScheduleText, TheLegendAndWhatTheSchedulesPartsAppend) {
    ai::SchDebugString text;
    EXPECT_EQ(std::string(text.lines[0]), "  " + kNone);
    EXPECT_EQ(std::string(text.lines[4]), "  " + kSquare);
    // Cleared so that the 4 expected below can only have been set by the fill, which has to set it
    // without a schedule too.
    text.count = 0;
    ai::fillScheduleDebugString(text, nullptr);
    EXPECT_EQ(text.count, 4);
    EXPECT_EQ(std::string(text.lines[1]), "  " + kYes) << "without a schedule the legend stays bare";
    // The view is filled into the same text. That works because the call with null left the legend
    // bare, so the names are appended to untouched marks.
    ai::NpcScheduleView view;
    view.schedule.ai = FixedName::fromText("ai_walker");
    view.schedule.argument = FixedName::fromText("route_a");
    // Entry 2 ends up in lines[3], because lines[0] belongs to the schedule itself and the entries
    // follow from lines[1].
    view.entries[2].ai = FixedName::fromText("ai_sleep");
    view.entries[2].suspended = true;
    view.periods[2] = {22, 0, 6, 30};
    ai::fillScheduleDebugString(text, &view);
    char expect[128];
    // The legend mark stays in front, then come three columns of 15: the ai, its argument and the
    // suspend mark. The schedule's own line shows kYes because it is not suspended; the suspended
    // entry shows kNo, with a blank argument column.
    std::snprintf(expect, sizeof expect, "  %s%-15s %-15s %-15s", kNone.c_str(), "ai_walker", "route_a", kYes.c_str());
    EXPECT_STREQ(text.lines[0], expect);
    std::snprintf(expect, sizeof expect, "  %s%-15s %-15s %-15s", kTriangle.c_str(), "ai_sleep", "", kNo.c_str());
    EXPECT_STREQ(text.lines[3], expect);
    // The periods go to the first set under their own index, so period 2 of the view is
    // sets[0][2].
    EXPECT_EQ(text.sets[0][2].endMinute, 30);
}

// The grid's mark line (the two leading blanks cut) as 48 two-byte marks.
std::vector<std::string> Marks(const std::string& line) {
    // Starts at 2 to skip the leading blanks. A line of 98 bytes gives 48 marks, the last one
    // starting at byte 96; an odd byte at the end is dropped, and a line shorter than four bytes
    // gives an empty list.
    std::vector<std::string> out;
    for (std::size_t p = 2; p + 2 <= line.size(); p += 2) out.push_back(line.substr(p, 2));
    return out;
}

TEST_F(ViewerTest, TheDayGridMarksEachHalfHourByItsFirstEntryAndTheCurrentTimeOverIt) {
    ai::SchDebugString text;
    // The two periods overlap from 1:00 to 2:00, and the first one also runs past midnight, so one
    // grid covers both the wrap and the choice between entries.
    text.sets[0][0] = {22, 0, 2, 0};
    text.sets[0][1] = {1, 0, 4, 0};
    probe::clearJournal();
    {
        // The batch lives in its own block, so it is finished and gone before the journal is read.
        lv::DrawManager batch(1024);
        lv::MissionLoadViewer::drawSchedule(text, 10, 20, 10, 15);
        batch.flush();
    }
    std::vector<Line> lines = Lines();
    // One heading, five legend lines, the hour ruler, then the grid twice: a grey line and a line
    // for the current time.
    ASSERT_EQ(lines.size(), 1u + 5u + 1u + 2u);
    EXPECT_EQ(lines[0].text, "  Ai              Arg            Suspend");
    EXPECT_EQ(lines[0].color, Rgba(255, 69, 0, 255));
    EXPECT_EQ(lines[6].y, 20 + 12 * 6);
    EXPECT_EQ(lines[6].text.substr(0, 8), "  0   1 ");
    const std::vector<std::string> grey = Marks(lines[7].text), now = Marks(lines[8].text);
    ASSERT_EQ(grey.size(), 48u);
    // Step u stands for the minute its half hour begins: 44 is 22:00, 4 is 2:00 and 8 is 4:00. As
    // the end counts, 2:00 still belongs to entry 0 and 4:00 to entry 1. The time passed in,
    // 10:15, lies in the half hour from 10:00, hence step 20. The two lines complete each other:
    // where one has a mark, the other has two blanks.
    for (int u = 0; u < 48; ++u) {
        SCOPED_TRACE(u);
        // 22:00-2:00 is entry 0's (first wins over entry 1 at 1:00-2:00), 2:00-4:00 entry 1's.
        const std::string want = u >= 44 || u <= 4 ? kYes : u <= 8 ? kNo : kNone;
        if (u == 20) {
            EXPECT_EQ(grey[u], "  ") << "the current half hour is left blank in the grey line";
            EXPECT_EQ(now[u], want);
        } else {
            EXPECT_EQ(grey[u], want);
            EXPECT_EQ(now[u], "  ");
        }
    }
    EXPECT_EQ(lines[8].color, Rgba(255, 69, 0, 255));
}

TEST_F(ViewerTest, InTheAvailabilityViewTheLastEntryDecidesAndTwoSetsDrawTwoGrids) {
    ai::SchDebugString text;
    text.mode = 1;
    text.available = 1;
    // Entry 3 lies wholly inside entry 0, so 6:30 tells the last containing entry from the first.
    // A flag of 1, on the record or on an entry, comes out as the kNo mark.
    text.sets[0][0] = {0, 0, 12, 0};
    text.sets[0][3] = {6, 0, 8, 0};
    text.entryAvailable[3] = 1;
    probe::clearJournal();
    {
        lv::DrawManager batch(1024);
        // 23:59 puts the current time in step 47, away from steps 0, 13 and 30, which are checked
        // in the grey line.
        lv::MissionLoadViewer::drawSchedule(text, 0, 0, 23, 59);
    }
    std::vector<Line> lines = Lines();
    const std::vector<std::string> grey = Marks(lines[7].text);
    EXPECT_EQ(grey[0], kYes);    // entry 0, open
    EXPECT_EQ(grey[13], kNo);    // 6:30: entry 3 is the last containing one, and closed
    EXPECT_EQ(grey[30], "\x81\x7e") << "no entry: the record's flag";
    text.mode = 2;
    probe::clearJournal();
    {
        lv::DrawManager batch(1024);
        lv::MissionLoadViewer::drawSchedule(text, 0, 0, 23, 59);
    }
    lines = Lines();
    int rulers = 0;
    // rfind with position 0 matches only at the start of the line, so this counts lines that begin
    // like the ruler, one per grid.
    for (const Line& l : lines) rulers += l.text.rfind("  0   1 ", 0) == 0;
    EXPECT_EQ(rulers, 2);
}

class MissionPageTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        // The scheduler must be up and published before a test enables the page, because the
        // page's task node goes into this scheduler's table.
        ASSERT_TRUE(scheduler_.Initialize(128, nullptr, nullptr));
        Common::SetTaskScheduler(&scheduler_);
    }
    void TearDown() override {
        // The manager goes first, while the scheduler still stands, since an enabled page has a
        // node linked in its table. Only then is the global pointer cleared and the scheduler shut
        // down.
        delete manager_;
        manager_ = nullptr;
        ::vireo::scene::setCurrentDataSheet(nullptr);
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
        ViewerManagerTest::TearDown();
    }
    bool NodeInRow77(const Common::TaskNode* node) {
        // The list is a ring closed by its head, so the walk ends on returning to the head; an
        // empty row is a head that points to itself.
        const Common::TaskLink* head = scheduler_.GetTable()->GetListHead(77, 0);
        for (const Common::TaskLink* l = head->next; l != head; l = l->next)
            if (l == node) return true;
        return false;
    }
    Common::TaskScheduler scheduler_;
};

TEST_F(MissionPageTest, TheMarkerNodeLivesInRow77AndAnIndexPastTheTableAsksForNothing) {
    manager_->setViewerEnabled(ViewerKind::MissionLoadViewer, true);
    auto* page = static_cast<lv::MissionLoadViewer*>(manager_->getViewer(ViewerKind::MissionLoadViewer));
    ASSERT_NE(page, nullptr);
    const Common::TaskNode* node = &page->taskNode();
    EXPECT_STREQ(node->name, "DRAW_DEBUG_LOADVIEWER_VIREO");
    EXPECT_EQ(node->row, 77);
    EXPECT_EQ(node->threadSlot, 0);
    EXPECT_TRUE(NodeInRow77(node));
    page->npcIndex = 1350;
    probe::clearJournal();
    manager_->update();
    manager_->draw();
    // The page keeps its full size even when the index has no record and no text is drawn.
    EXPECT_EQ(page->getWidth(), 704u);
    EXPECT_EQ(page->getHeight(), 184u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(page->markerRequested());
    manager_->setViewerEnabled(ViewerKind::MissionLoadViewer, false);
    // The head linked to itself means the row is empty again: disabling the page took its node
    // out.
    EXPECT_EQ(scheduler_.GetTable()->GetListHead(77, 0)->next, scheduler_.GetTable()->GetListHead(77, 0));
}

TEST_F(MissionPageTest, EachDrawAsksForOneMarkerAtTheRecordsPlaceAndTheDrawerTakesIt) {
    ::vireo::ds::DatasheetManager::createInstance();
    // Destroys the datasheet manager on leaving the test, also when a failed ASSERT returns early.
    // Being declared before the sheet, it runs after the sheet is gone.
    struct Sheets {
        ~Sheets() { ::vireo::ds::DatasheetManager::destroyInstance(); }
    } sheets;
    ::vireo::scene::test::addDemoTables();
    auto sheet = std::make_unique<::vireo::scene::SceneDataSheet>();
    ::vireo::scene::setCurrentDataSheet(sheet.get());
    ::vireo::scene::DatasheetElementNpcDef& record = sheet->npcs().npcs[12];
    record.position[0] = 4.0f;
    record.position[1] = -1.0f;
    record.position[2] = 9.5f;
    record.aiName = FixedName::fromText("ai_guard");
    record.state |= 0x40000u;
    manager_->setViewerEnabled(ViewerKind::MissionLoadViewer, true);
    auto* page = static_cast<lv::MissionLoadViewer*>(manager_->getViewer(ViewerKind::MissionLoadViewer));
    page->npcIndex = 12;
    probe::clearJournal();
    manager_->update();
    manager_->draw();
    const std::vector<Line> lines = Lines();
    ASSERT_GE(lines.size(), 6u);
    char expect[128];
    std::snprintf(expect, sizeof expect, "  %-15s %-15s %-15s %-15d", "en_npc_1013", "", "", 12);
    EXPECT_EQ(lines[1].text, expect);
    // The heading takes 14 from the top at 16, and the rows below it step by 12: 30, then 42.
    EXPECT_EQ(lines[1].y, 16 + 14);
    EXPECT_EQ(lines[2].y, 16 + 26);
    EXPECT_EQ(lines[3].text.substr(0, 20), "  " + std::string(15, ' ') + "   ");
    EXPECT_NE(lines[3].text.find(kNo), std::string::npos) << "suspended";
    EXPECT_EQ(lines[5].text.substr(0, 10), "  ai_guard");
    EXPECT_TRUE(page->markerRequested());
    manager_->draw();  // a second draw before the drawer ran: still one request
    // The first call takes the request and draws; the second finds none, so two draws and two
    // calls still give one marker.
    page->drawMarker();
    page->drawMarker();
    EXPECT_EQ(page->markersDrawn.load(), 1);
    EXPECT_EQ(page->lastMarker.x, 4.0f);
    EXPECT_EQ(page->lastMarker.z, 9.5f);
    EXPECT_FALSE(page->markerRequested());

    // The drawer on another thread while the page draws: every marker it takes is whole and
    // none is drawn twice for one request. The device and its state cache serve one thread at
    // a time (in the game the task table runs the drawer on the drawing thread), so the two
    // take turns at it; the request itself is the only thing they share.
    std::mutex deviceTurn;
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        // A time limit besides the stop flag, so the thread ends by itself if the flag is never
        // set.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop.load() && std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> turn(deviceTurn);
                page->drawMarker();
            }
            // One marker was already drawn before the thread began, so a count above 1 means this
            // thread drew one. It can read lastMarker without the lock because it is the only one
            // calling drawMarker until the join.
            if (page->markersDrawn.load() > 1) {
                EXPECT_EQ(page->lastMarker.z, 9.5f);
            }
            std::this_thread::yield();
        }
    });
    int draws = 0;
    for (; draws < 200; ++draws) {
        std::lock_guard<std::mutex> turn(deviceTurn);
        // The journal is cleared under the lock as well, since the drawer's calls to the device
        // may write to it.
        probe::clearJournal();
        manager_->draw();
    }
    stop = true;
    drawer.join();
    // Takes a request that the last draw may have left after the drawer stopped. With 200 draws
    // the count is at most 201, fewer where several draws shared one request. It is at least 2
    // even if the drawer never got a turn, because this call then takes the waiting request.
    page->drawMarker();
    EXPECT_LE(page->markersDrawn.load(), 1 + draws);
    EXPECT_GE(page->markersDrawn.load(), 2);
}

}  // namespace
}  // namespace viewer_test
