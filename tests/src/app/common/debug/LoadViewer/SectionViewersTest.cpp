// The section page over a profiler filled by the test and a real scene's suspend masks: the
// group switches while open and after closing, the two settling updates, samples, averages,
// peaks and the budget bars; the thread page over a thread source of the test's.
#include "ProfilerFixture.h"

#include <app/common/debug/LoadViewer/SectionViewers.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <kiva/util/chervil/DebugThreadTable.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <string>

#include "SceneFixture.h"

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace scene = ::vireo::scene;
namespace Threading = ::Varn::Kiva::Engine::Debug::Threading;

// Costs passes this start time and the frame length below to Starts, so each log a test plays is
// laid over the same frame times.
constexpr std::uint64_t kStart = 5000000;
constexpr std::uint64_t kFrame = 33366;
constexpr std::uint32_t kBit10 = 1u << 10;
// Client origin of the page when it stands first: the 32, 16 margin plus the 2 pixels its frame
// takes, so 34, 18.
constexpr int kClientX = 32 + 2, kClientY = 16 + 2;
// The values double as indices for layerWord and as bit numbers in Suspended's mask, so their
// order has to stay that of the scene's groups. MODEL is 0 and INSERTION 8.
enum Group { MODEL, FILTER, EFF, MENU, FIXEDMENU, COMPOSITE, BG, MENU3D, INSERTION };

struct Output : ::vireo::debug::terminal::IOutputStream {
    void write(const ::vireo::debug::terminal::ShellString& t) override { lines.emplace_back(t.c_str()); }
    std::vector<std::string> lines;
};

// Adds a scene to the profiler fixture. The section page must be opened and closed while the scene
// lives, since both write the scene's layer words.
class SectionViewerTest : public ProfilerTest {
protected:
    void SetUp() override {
        ProfilerTest::SetUp();
        ::vireo::ThreadUtil::initialize();
        // Registered before the scene is constructed and cleared after it is deleted, so the
        // factory is in place for the scene's whole life.
        scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new scene::test::TestTaskIds; });
        scene_ = new scene::Scene;
    }
    void TearDown() override {
        delete manager_;  // the section page puts the groups back before the scene goes
        // Nulled so that a later delete of the same member, as in ViewerManagerTest::TearDown,
        // does nothing instead of freeing the manager twice.
        manager_ = nullptr;
        delete scene_;
        scene::setSceneTaskIdServerFactory(nullptr);
        Threading::testing::setThreadSource(nullptr);
        ProfilerTest::TearDown();
    }
    // Packs the page's bit of the nine layer words into one mask, bit g for group g; MODEL and BG
    // suspended give 1 | 64 = 0x41. Other bits of the words are left out.
    std::uint32_t Suspended() const {
        std::uint32_t groups = 0;
        for (std::int32_t g = 0; g < 9; ++g)
            if (scene_->layerWord(g) & kBit10) groups |= 1u << g;
        return groups;
    }
    lv::SectionList* Page() { return static_cast<lv::SectionList*>(manager_->getViewer(ViewerKind::SectionList)); }
    void Shell(std::vector<::vireo::debug::terminal::ShellString> args) {
        out_.lines.clear();
        lv::viewerCommand().execute("viewer", args, out_);
    }
    // One frame of the main thread's tasks (and the GPU's) in the log 2 frames back.
    void Costs(const std::vector<Entry>& entries) { Play(Starts(kStart, kFrame), {{{}, {}, entries, {}}}); }
    // The journal is emptied first so that Bars and Lines see this frame alone; the update comes
    // before the draw, so the drawn figures include the sample it took.
    void Frame() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
    }
    // The two budget bars (CPU then GPU) as drawn.
    std::vector<Rect> Bars() {
        std::vector<Rect> bars;
        // Geometry tells the bars from the panel's rectangles: x 102, height 8, and y 56 for CPU
        // or 68 for GPU. A bar of width 0 is still returned, so a missing bar and an empty one
        // differ.
        for (const Rect& r : Rects())
            if (r.x == kClientX + 68 && r.h == 8 && (r.y == kClientY + 38 || r.y == kClientY + 50)) bars.push_back(r);
        return bars;
    }
    scene::Scene* scene_ = nullptr;
    Output out_;
};

TEST_F(SectionViewerTest, TheCharactersSectionSuspendsEveryGroupButModelUntilThePageCloses) {
    // Left over from elsewhere: the page's bit on two groups, another bit on a third.
    scene_->setSwitchWord(2 + BG, kBit10);
    scene_->setSwitchWord(2 + MENU, kBit10 | 1u);
    manager_->setViewerEnabled(ViewerKind::SectionList, true);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Suspended(), 0u);  // the whole frame from the start
    EXPECT_EQ(scene_->layerWord(MENU), 1u);

    Shell({"section", "1"});
    EXPECT_TRUE(out_.lines.empty());
    EXPECT_EQ(Page()->section(), 1u);
    EXPECT_EQ(Suspended(), 0u);  // applied by the next update
    Frame();
    EXPECT_EQ(Suspended(), 0x1FFu & ~(1u << MODEL));
    EXPECT_EQ(scene_->layerWord(MENU), kBit10 | 1u);
    Shell({"section", "5", "1"});
    Frame();
    EXPECT_EQ(Page()->mode(), 1u);
    // The new mask replaces the old one instead of adding to it: 1 | 64 | 4 | 2 = 0x47, and MENU,
    // suspended by section 1, is released again.
    EXPECT_EQ(Suspended(), (1u << MODEL) | (1u << BG) | (1u << EFF) | (1u << FILTER));

    // In turn: no section, a section past 8, a mode past 1, a word that is no number, and one
    // argument too many. Each is answered by the usage line and leaves section 5 selected.
    for (auto bad : std::vector<std::vector<::vireo::debug::terminal::ShellString>>{
             {"section"}, {"section", "9"}, {"section", "1", "2"}, {"section", "x"}, {"section", "1", "0", "0"}}) {
        Shell(bad);
        ASSERT_EQ(out_.lines.size(), 1u);
        EXPECT_EQ(out_.lines[0], "usage: viewer section <0-8> [0|1]");
    }
    EXPECT_EQ(Page()->section(), 5u);

    manager_->setViewerEnabled(ViewerKind::SectionList, false);
    EXPECT_EQ(Suspended(), 0u);
    EXPECT_EQ(scene_->layerWord(MENU), 1u);
    Shell({"section", "1"});
    EXPECT_EQ(out_.lines, std::vector<std::string>{"viewer: SectionList is not open"});
}

TEST_F(SectionViewerTest, TwoSettlingUpdatesThenSamplesAgainstTheBudget) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::SectionList, true);
    Page()->select(1, 0);  // characters, field: CPU budget 7000, GPU 9800
    // CPU time is 4000 + 3000 = 7000 and GPU time 9800, both exactly the budget. The 890 of
    // UPDATE_GUI_VIREO are not part of the section's sum. The true flag marks the last entry as
    // GPU time.
    Costs({{"DRAW_SHADOW", 100, 4100}, {"DRAW_MULTI_SAMPLE", 200, 3200}, {"UPDATE_GUI_VIREO", 10, 900},
           {"DRAW_SHADOW", 1, 9801, 0, true}});
    Frame();
    Frame();
    // A fresh selection is followed by two updates that neither sample nor gather, so the informer
    // is still empty and a bar, if drawn, has no width.
    EXPECT_EQ(Page()->measurement().sampleCpu(), 0.0f);
    EXPECT_EQ(Page()->informer().count(), 0u);
    for (const Rect& bar : Bars()) EXPECT_EQ(bar.w, 0);
    Frame();
    // Four entries make three names: DRAW_SHADOW holds its CPU and its GPU time in one record.
    EXPECT_EQ(Page()->informer().count(), 3u);
    EXPECT_EQ(Page()->measurement().sampleCpu(), 7000.0f);
    EXPECT_EQ(Page()->measurement().sampleGpu(), 9800.0f);
    EXPECT_EQ(Page()->measurement().sampleCount(), 1u);
    std::vector<Rect> bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    // Exactly at budget: the full 280 pixels, green.
    EXPECT_EQ(bars[0].w, 280);
    EXPECT_EQ(bars[0].color, Rgba(16, 255, 16, 255));
    EXPECT_EQ(bars[1].w, 280);
    EXPECT_EQ(bars[1].color, Rgba(16, 255, 16, 255));
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    const std::string header = std::string(lv::SectionList::sectionName(1)) + " / " + lv::SectionList::modeName(0);
    EXPECT_EQ(lines[0].text, Canon(header));
    // The average is still 0 because it is published after 30 samples, while the peak follows the
    // first one. The percentage two lines down is worked out from the average, so it is 0 although
    // the bar is full.
    EXPECT_EQ(lines[1].text, "CPU : ( Average      0 : Peak   7000 : Budget  7000 )");
    EXPECT_EQ(lines[2].text, "GPU : ( Average      0 : Peak   9800 : Budget  9800 )");
    EXPECT_EQ(lines[3].text, "CPU :   0%");
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(lines[k].x, kClientX);
        EXPECT_EQ(lines[k].y, kClientY + 12 * k);
    }
    EXPECT_EQ(Page()->getWidth(), 634u);
    EXPECT_EQ(Page()->getHeight(), 64u);

    // One microsecond over: red.
    Costs({{"DRAW_SHADOW", 100, 4101}, {"DRAW_MULTI_SAMPLE", 200, 3200}});
    Frame();
    bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    // 7001 of 7000 comes to 280.04 pixels, which is cut to 280, so the colour alone shows the
    // overrun.
    EXPECT_EQ(bars[0].w, 280);
    EXPECT_EQ(bars[0].color, Rgba(255, 16, 16, 255));
    EXPECT_EQ(bars[1].w, 0);  // no GPU entry this frame
    // A hundred budgets: red, and the bar ends at the client's edge instead of wrapping.
    Costs({{"DRAW_SHADOW", 1, 700001}});
    Frame();
    bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].color, Rgba(255, 16, 16, 255));
    // A hundred budgets would be 28000 pixels. The bar starts 68 into the client, whose width is
    // 634 - 4 = 630, so it is held to 562.
    EXPECT_EQ(bars[0].w, int(Page()->getClientWidth()) - 68);
    EXPECT_EQ(Page()->measurement().peakCpu(), 700000.0f);
}

TEST_F(SectionViewerTest, TheThirtiethSampleSetsTheAveragesAndTheNextStartsANewSum) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::SectionList, true);
    Page()->select(7, 0);  // sound: CPU budget 1000, no GPU budget
    Costs({{"UPDATE_SOUND_MANAGER", 10, 510}, {"UPDATE_SOUND_MANAGER", 600, 850}, {"UPDATE_SOUND_MANAGER", 1, 5, 0, true}});
    Frame();
    Frame();
    for (int i = 1; i < 30; ++i) Frame();
    EXPECT_EQ(Page()->measurement().sampleCount(), 29u);
    EXPECT_EQ(Page()->measurement().averageCpu(), 0.0f);
    Frame();
    // The 30th sample publishes the mean of the sum and resets the count. Each sample was 500 +
    // 250 = 750, so the average is 750 too.
    EXPECT_EQ(Page()->measurement().sampleCount(), 0u);
    EXPECT_EQ(Page()->measurement().averageCpu(), 750.0f);
    EXPECT_EQ(Page()->measurement().averageGpu(), 4.0f);
    std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].text, "CPU : ( Average    750 : Peak    750 : Budget  1000 )");
    EXPECT_EQ(lines[2].text, "GPU : ( Average      4 : Peak      4 : Budget     0 )");
    EXPECT_EQ(lines[3].text, "CPU :  75%");
    EXPECT_EQ(lines[4].text, "GPU :   0%");  // no budget: no share
    EXPECT_EQ(Page()->measurement().ratioGpu(), 0.0f);
    Costs({{"UPDATE_SOUND_MANAGER", 10, 2010}});
    Frame();
    // The 2000 of this sample goes into the new sum and raises the peak at once; the shown average
    // stays at 750 until that sum has its 30 samples.
    EXPECT_EQ(Page()->measurement().sampleCount(), 1u);
    EXPECT_EQ(Page()->measurement().averageCpu(), 750.0f);
    EXPECT_EQ(Page()->measurement().peakCpu(), 2000.0f);
    // A new section starts over: everything 0 again, peaks included.
    Page()->select(7, 1);
    Frame();
    // The section is still 7: a change of mode alone is enough to clear the figures, and this
    // frame is a settling one, so nothing has been measured since.
    EXPECT_EQ(Page()->measurement().peakCpu(), 0.0f);
    EXPECT_EQ(Page()->measurement().averageCpu(), 0.0f);
}

TEST_F(SectionViewerTest, ATaskNameCountsOnceInEverySectionThatListsIt) {
    Record(1);
    manager_->setViewerEnabled(ViewerKind::SectionList, true);
    // The first two names differ by the trailing underscore and count as separate tasks, which add
    // up to 100 + 10 = 110. The 9998 of the unlisted name are left out.
    Costs({{"UPDATE_SCENE_VIREO_PATH_", 1000, 1100}, {"UPDATE_SCENE_VIREO_PATH", 2000, 2010}, {"NOT_A_SECTION_TASK", 1, 9999}});
    for (std::uint32_t section : {0u, 6u}) {
        SCOPED_TRACE(section);
        Page()->select(section, 0);
        Frame();
        Frame();
        Frame();
        EXPECT_EQ(Page()->measurement().sampleCpu(), 110.0f);
    }
    // No list names a task twice.
    for (std::uint32_t s = 0; s < lv::SectionList::kSectionCount; ++s) {
        std::uint32_t n = 0;
        const char* const* names = lv::SectionList::sectionTasks(s, n);
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = i + 1; j < n; ++j) EXPECT_STRNE(names[i], names[j]) << s;
    }
    std::uint32_t all = 0, application = 0;
    lv::SectionList::sectionTasks(0, all);
    lv::SectionList::sectionTasks(6, application);
    EXPECT_EQ(all, 126u);
    EXPECT_EQ(application, 70u);
}

TEST_F(SectionViewerTest, TheInformerStopsAt132Names) {
    Record(1);
    std::vector<std::string> names;
    // The names are all in place before the entries take their c_str pointers; a vector that grew
    // afterwards could move the strings and leave the pointers dangling.
    for (int i = 0; i < 200; ++i) names.push_back("T" + std::to_string(i));
    std::vector<Entry> entries;
    for (const std::string& n : names) entries.push_back({n.c_str(), 1, 2});
    Costs(entries);
    lv::CostInformer informer;
    informer.gather();
    EXPECT_EQ(informer.count(), 132u);
    EXPECT_STREQ(informer.entry(131).name, "T131");
    EXPECT_EQ(informer.find("T150"), nullptr);
    profiler_->SetEnabled(false);
    informer.gather();
    EXPECT_EQ(informer.count(), 0u);
}

// ---- the thread page ----

std::vector<Threading::Thread::Context> gThreads;
std::uint32_t TestThreads(Threading::Thread::Context* out, std::uint32_t capacity) {
    const auto n = std::uint32_t(std::min<std::size_t>(gThreads.size(), capacity));
    for (std::uint32_t i = 0; i < n; ++i) out[i] = gThreads[i];
    return n;
}

Threading::Thread::Context Context(std::uint32_t id, const char* name, std::uint32_t status, std::int32_t priority) {
    Threading::Thread::Context c;
    c.identifier = id;
    c.status = status;
    c.priority = priority;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    return c;
}

class ThreadViewerTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        Threading::testing::setThreadSource(&TestThreads);
    }
    void TearDown() override {
        Threading::testing::setThreadSource(nullptr);
        gThreads.clear();
        ViewerManagerTest::TearDown();
    }
    std::vector<Line> Show() {
        manager_->setViewerEnabled(ViewerKind::ThreadList, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
    lv::Component* Page() { return manager_->getViewer(ViewerKind::ThreadList); }
};

TEST_F(ThreadViewerTest, WithoutThreadsOnlyTheNoticeShows) {
    const std::vector<Line> lines = Show();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, Canon("\x83\x58\x83\x8c\x83\x62\x83\x68\x8f\xee\x95\xf1\x82\xaa\x8e\xe6\x93\xbe\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1"));
    EXPECT_EQ(lines[0].x, 32 + 2);
    EXPECT_EQ(lines[0].y, 16 + 2);
    EXPECT_EQ(Page()->getWidth(), 334u);
    EXPECT_EQ(Page()->getHeight(), 16u);
}

TEST_F(ThreadViewerTest, ThreadsAreSortedByIdentifierWithTheirStatusTexts) {
    const std::string longName(27, 'w');
    gThreads = {Context(0x3000, "GameUpdate", 3, 0), Context(0x10, longName.c_str(), 2, -2),
                Context(0x200, "Loader", 9, 15), Threading::Thread::Context{}};
    const std::vector<Line> lines = Show();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "Identifer Name                        Status   Priority");
    EXPECT_EQ(lines[1].text, " 00000000                             UNKNOWN         0");  // never filled
    EXPECT_EQ(lines[2].text, " 00000010 " + longName + " ONPROC         -2");
    EXPECT_EQ(lines[3].text, " 00000200 Loader                      UNKNOWN        15");
    EXPECT_EQ(lines[4].text, " 00003000 GameUpdate                  SLEEP           0");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lines[i].y, 16 + 14 + 12 * (i - 1));
    EXPECT_EQ(Page()->getWidth(), 334u);
    EXPECT_EQ(Page()->getHeight(), 4u * 12 + 16);
    // 45 threads make a second column.
    gThreads.clear();
    // Identifiers run down from 100 to 56, so the sort has to turn the list round and 100, which
    // is 0x64, ends up last.
    for (std::uint32_t i = 0; i < 45; ++i) gThreads.push_back(Context(100 - i, "t", 3, 0));
    manager_->update();
    probe::clearJournal();
    manager_->draw();
    const std::vector<Line> more = Lines();
    ASSERT_EQ(more.size(), 46u);
    // A column takes 44 rows, so the 45th thread opens the next one, 336 pixels to the right at x
    // 370. The height stays that of the fuller column, 44 * 12 + 16 = 544.
    EXPECT_EQ(more[45].x, 32 + 2 + 336);
    EXPECT_EQ(more[45].text.substr(0, 9), " 00000064");
    EXPECT_EQ(Page()->getWidth(), 336u + 334);
    EXPECT_EQ(Page()->getHeight(), 44u * 12 + 16);
    EXPECT_EQ(more[0].text, "Identifer Name                        Status   Priority");
}

TEST(ThreadStatus, TextsAndTheUnknownCodes) {
    const char* expected[] = {"IDLE", "RUNNABLE", "ONPROC", "SLEEP", "STOP", "ZOMBIE", "DELETED", "UNKNOWN", "UNKNOWN"};
    // Codes 0 to 6 have a name; 7, 8 and the largest 32-bit value come out as UNKNOWN, so the
    // lookup has to check its range.
    for (std::uint32_t s = 0; s < 9; ++s) EXPECT_STREQ(lv::ThreadList::statusName(s), expected[s]);
    EXPECT_STREQ(lv::ThreadList::statusName(0xFFFFFFFFu), "UNKNOWN");
}

}  // namespace
}  // namespace viewer_test
