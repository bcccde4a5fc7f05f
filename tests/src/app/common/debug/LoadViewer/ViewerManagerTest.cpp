// The viewer framework: switches, refresh and tiling, the panel frame, the 2-D batch and its
// flushes on the stand-in device, the one-instance rules and the shell's "viewer" command.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/MemoryViewers.h>
#include <app/common/debug_draw/LoadViewerItemDrop.h>
#include <app/common/debug_terminal/Shell.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/io/keyboard/Keyboard.h>

#include <algorithm>
#include <cctype>

namespace viewer_test {
namespace {

using lv::ViewerKind;

// A kind has one page at a time, made by its first switch-on and removed by switching off. The
// dumper and the item-drop log make isAnyViewerOpen true as well, while a kind that could not be
// opened leaves it false.
TEST_F(ViewerManagerTest, SwitchesOpenOnePageAKindAndCountTheDumperButNotAbsentPages) {
    EXPECT_FALSE(manager_->isAnyViewerOpen());
    manager_->update();  // nothing open: nothing to refresh or place
    EXPECT_TRUE(BatchDraws().empty());

    manager_->setViewerEnabled(ViewerKind::MemoryDumper, true);
    EXPECT_TRUE(manager_->isAnyViewerOpen());
    manager_->setViewerEnabled(ViewerKind::MemoryDumper, false);
    EXPECT_FALSE(manager_->isAnyViewerOpen());

    // A second switch-on keeps the page (a second instance would stop the program).
    manager_->setViewerEnabled(ViewerKind::MemoryList, true);
    lv::Component* first = manager_->getViewer(ViewerKind::MemoryList);
    ASSERT_NE(first, nullptr);
    // A new page waits with pending set until the next update refreshes it, which is checked below
    // on the same instance the second switch-on left in place.
    EXPECT_EQ(first->isPending(), 1u);
    manager_->setViewerEnabled(ViewerKind::MemoryList, true);
    EXPECT_EQ(manager_->getViewer(ViewerKind::MemoryList), first);
    manager_->update();
    EXPECT_EQ(first->isPending(), 0u);
    manager_->setViewerEnabled(ViewerKind::MemoryList, false);
    manager_->setViewerEnabled(ViewerKind::MemoryList, false);  // closed: nothing
    EXPECT_EQ(manager_->getViewer(ViewerKind::MemoryList), nullptr);

    // A kind whose page this build lacks stays closed.
    manager_->setViewerEnabled(ViewerKind::FieldDebugAutoTalk, true);
    EXPECT_FALSE(manager_->isViewerOpen(ViewerKind::FieldDebugAutoTalk));
    EXPECT_FALSE(manager_->isAnyViewerOpen());
    EXPECT_FALSE(manager_->isCharaPopInfoOpen());
    EXPECT_EQ(manager_->getCharaPopInfo(), nullptr);

    // The item-drop log opens with its switch and counts as open.
    manager_->setViewerEnabled(ViewerKind::ItemDrop, true);
    EXPECT_NE(lv::ItemDrop::instance(), nullptr);
    EXPECT_TRUE(manager_->isAnyViewerOpen());
    manager_->setViewerEnabled(ViewerKind::ItemDrop, false);
    EXPECT_EQ(lv::ItemDrop::instance(), nullptr);
}

// The sample recorder: made with its trigger cleared, stepped by each update while its trigger
// is set, no viewer, and freed by its switch and by the manager.
TEST_F(ViewerManagerTest, TheSampleRecorderIsSteppedByTheUpdateAndCountsAsNoViewer) {
    EXPECT_EQ(manager_->sampleRecorder(), nullptr);
    ::vireo::debug::ViewerSampleRecorder::setTrigger(true);
    manager_->setSampleRecorderEnabled(true);
    ::vireo::debug::ViewerSampleRecorder* recorder = manager_->sampleRecorder();
    ASSERT_NE(recorder, nullptr);
    // Creating the recorder clears the trigger set just before, so a request left over from
    // earlier cannot make its first update take a sample.
    EXPECT_FALSE(::vireo::debug::ViewerSampleRecorder::trigger());
    EXPECT_FALSE(manager_->isAnyViewerOpen());
    EXPECT_EQ(recorder->count, 0);
    manager_->update();  // no trigger: nothing kept
    EXPECT_EQ(recorder->count, 0);
    ::vireo::debug::ViewerSampleRecorder::setTrigger(true);
    manager_->update();  // no profiler: rate 0, the zero sample kept
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(::vireo::debug::ViewerSampleRecorder::trigger());
    manager_->setSampleRecorderEnabled(true);  // one already: kept
    EXPECT_EQ(manager_->sampleRecorder(), recorder);
    manager_->setSampleRecorderEnabled(false);
    EXPECT_EQ(manager_->sampleRecorder(), nullptr);
    manager_->setSampleRecorderEnabled(true);  // freed with the manager at the end
}

// Each case opens up to three pages, gives them sizes and runs the layout alone. A page goes below
// the last one if it fits, else into a new column, else beside the last, else back to the origin
// even if another page stands there.
TEST_F(ViewerManagerTest, LayoutStacksColumnsAndFallsBackToTheOrigin) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // MemoryList, MemoryBlock, ...
        std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    } cases[] = {
        {"the first page stands at the margin", {{100, 50}}, {{32, 16}}},
        {"pages stack downward while they fit", {{100, 50}, {100, 600}}, {{32, 16}, {32, 66}}},
        {"three 500 x 600 pages: origin, a new column, then the origin again",
         {{500, 600}, {500, 600}, {500, 600}},
         {{32, 16}, {532, 16}, {32, 16}}},
        {"a page wider than the right limit goes to the margin", {{1217, 10}, {100, 10}}, {{32, 16}, {32, 26}}},
        {"one that fits neither below nor in a new column goes beside the last",
         {{1000, 300}, {100, 300}, {300, 300}},
         {{32, 16}, {32, 316}, {132, 316}}},
    };
    // sizes[i] and places[i] belong to kinds[i], so a case can hold at most three pages, in the
    // order the layout takes them.
    const ViewerKind kinds[] = {ViewerKind::MemoryList, ViewerKind::MemoryBlock, ViewerKind::MemoryBlockAlternative};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            manager_->setViewerEnabled(kinds[i], true);
            manager_->getViewer(kinds[i])->setSize(c.sizes[i].first, c.sizes[i].second);
        }
        // The layout is called by itself because a whole update would also refresh the pages,
        // which could replace the sizes just set.
        manager_->layout();
        // The limits are the screen less twice the margin: 1280 - 64 and 720 - 32.
        EXPECT_EQ(manager_->rightLimit(), 1216u);
        EXPECT_EQ(manager_->bottomLimit(), 688u);
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            lv::Component* page = manager_->getViewer(kinds[i]);
            // In the third case 16 + 600 + 600 passes 688, so the second page opens a column at 32
            // + 500 = 532; the third would end at 1032 + 500 = 1532, past 1216, and returns to 32,
            // 16. In the last case a new column would run from 1032 to 1332, so the page goes
            // beside the second, at 32 + 100 = 132.
            EXPECT_EQ(page->getX(), c.places[i].first) << i;
            EXPECT_EQ(page->getY(), c.places[i].second) << i;
        }
        // Closes the pages of this case so that the next starts with none placed; switching off a
        // kind that is not open does nothing.
        for (ViewerKind k : kinds) manager_->setViewerEnabled(k, false);
    }
}

// The body lies one pixel inside the page and four one-pixel edges go round it, the right one at
// 10 + 99 = 109 and the bottom one at 20 + 49 = 69. The expected list is in drawing order.
TEST_F(ViewerManagerTest, PanelFrameIsFiveRectanglesAndNothingBelowTwoPixels) {
    manager_->setViewerEnabled(ViewerKind::MemoryList, true);
    auto* page = static_cast<lv::Pane*>(manager_->getViewer(ViewerKind::MemoryList));
    page->setPosition(10, 20);
    page->setSize(100, 50);
    page->drawFrame();
    manager_->drawManager().flush();
    const std::vector<Rect> rects = Rects();
    const Rect expected[] = {
        {11, 21, 98, 48, Rgba(32, 32, 32, 192)}, {109, 20, 1, 50, Rgba(0, 0, 0, 192)},
        {10, 69, 100, 1, Rgba(0, 0, 0, 192)},    {10, 20, 1, 50, Rgba(64, 64, 64, 192)},
        {10, 20, 100, 1, Rgba(64, 64, 64, 192)},
    };
    ASSERT_EQ(rects.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rects[i].x, expected[i].x) << i;
        EXPECT_EQ(rects[i].y, expected[i].y) << i;
        EXPECT_EQ(rects[i].w, expected[i].w) << i;
        EXPECT_EQ(rects[i].h, expected[i].h) << i;
        EXPECT_EQ(rects[i].color, expected[i].color) << i;
    }
    EXPECT_EQ(BatchDraws().size(), 1u);  // one draw for the whole frame

    // The client is the page less 4 in each direction and stops at 0: width 3 gives 0, where an
    // unsigned 3 - 4 would wrap to a huge number.
    struct Size {
        std::uint32_t w, h, clientW, clientH;
    } sizes[] = {{1, 50, 0, 46}, {50, 1, 46, 0}, {3, 3, 0, 0}, {4, 5, 0, 1}};
    for (const Size& s : sizes) {
        probe::clearJournal();
        page->setSize(s.w, s.h);
        page->drawFrame();
        manager_->drawManager().flush();
        EXPECT_EQ(BatchDraws().empty(), s.w < 2 || s.h < 2) << s.w << "x" << s.h;
        EXPECT_EQ(page->getClientWidth(), s.clientW);
        EXPECT_EQ(page->getClientHeight(), s.clientH);
    }
    EXPECT_EQ(page->getClientX(), 12u);
    EXPECT_EQ(page->getClientY(), 22u);
}

// The batch holds one kind of primitive at a time and 6144 vertices, enough for 1024 rectangles of
// two triangles each. A call that finds no room or the other kind pending sends what is there
// before adding its own vertices.
TEST_F(ViewerManagerTest, BatchFlushesBeforeOverflowAndBeforeTheOtherKind) {
    lv::DrawManager& batch = manager_->drawManager();
    ASSERT_EQ(batch.capacity(), 6144u);
    for (int i = 0; i < 1024; ++i) batch.fillRect(i, 0, 1, 1, 0xFF0000FFu);
    EXPECT_EQ(batch.pending(), 6144u);
    EXPECT_TRUE(BatchDraws().empty());
    batch.fillRect(5, 6, 7, 8, 0xFF00FF00u);  // no room: the full batch goes first
    ASSERT_EQ(BatchDraws().size(), 1u);
    EXPECT_EQ(BatchDraws()[0].type, kDeviceTriangleList);
    EXPECT_EQ(BatchDraws()[0].value, 2048u);  // primitives
    EXPECT_EQ(batch.pending(), 6u);
    EXPECT_EQ(batch.vertices()[0].x, 5);
    // Vertex 2 is the corner opposite vertex 0, so its y is 6 + 8 = 14. ViewerTest::Rects relies
    // on this order to get width and height.
    EXPECT_EQ(batch.vertices()[2].y, 14);

    // A point after rectangles: the rectangles are drawn as triangles first.
    probe::clearJournal();
    batch.plotPoint(3, 4, 0xFFFFFFFFu);
    batch.plotPoint(5, 4, 0xFFFFFFFFu);
    ASSERT_EQ(BatchDraws().size(), 1u);
    EXPECT_EQ(BatchDraws()[0].type, kDeviceTriangleList);
    EXPECT_EQ(BatchDraws()[0].value, 2u);
    batch.fillRect(0, 0, 2, 2, 0xFFFFFFFFu);  // and the points as points before a rectangle
    ASSERT_EQ(BatchDraws().size(), 2u);
    EXPECT_EQ(BatchDraws()[1].type, kDevicePointList);
    EXPECT_EQ(BatchDraws()[1].value, 2u);
    batch.flush();
    EXPECT_EQ(batch.pending(), 0u);
    batch.flushPoints();  // empty: nothing
    EXPECT_EQ(BatchDraws().size(), 3u);

    // 16-bit truncation of the vertex positions.
    batch.plotPoint(65536 + 7, -1, 0);
    // Positions are stored as signed 16-bit values, so 65543 keeps its low half, 7, while -1 fits
    // and is kept.
    EXPECT_EQ(batch.vertices()[0].x, 7);
    EXPECT_EQ(batch.vertices()[0].y, -1);
    batch.flush();
}

TEST_F(ViewerManagerTest, DrawPassShowsAnOpenPagesPanelAndTextOverIt) {
    manager_->setViewerEnabled(ViewerKind::MemoryWatchman, true);
    manager_->update();
    lv::Component* page = manager_->getViewer(ViewerKind::MemoryWatchman);
    EXPECT_EQ(page->getX(), 32u);
    EXPECT_EQ(page->getY(), 16u);
    EXPECT_EQ(page->getWidth(), 412u);
    EXPECT_EQ(page->getHeight(), 172u);
    probe::clearJournal();
    manager_->draw();
    const std::vector<Rect> rects = Rects();
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0].x, 33);
    EXPECT_EQ(rects[0].w, 410);
    const std::vector<Line> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "Type                 Allocatable     Balance Consumption      Budget");
    EXPECT_EQ(lines[0].x, 34);
    EXPECT_EQ(lines[0].y, 18);
    // The panel went to the device before the first text.
    std::size_t panel = 0, text = 0, n = 0;
    // n counts from 1, so 0 in panel or text means none found yet. The panel's rectangles are told
    // by their 8-byte vertices, the text by its 12-byte ones; drawn the other way round, the panel
    // would cover the text.
    for (const probe::Entry& e : probe::journal()) {
        ++n;
        if (e.op != probe::Op::DrawUser) continue;
        if (e.stride == 8 && panel == 0) panel = n;
        if (e.stride == 12 && text == 0) text = n;
    }
    EXPECT_LT(panel, text);
}

TEST_F(ViewerManagerTest, ShellCommandSwitchesAndListsViewers) {
    struct Output : vireo::debug::terminal::IOutputStream {
        void write(const vireo::debug::terminal::ShellString& t) override { lines.emplace_back(t.c_str()); }
        std::vector<std::string> lines;
    } out;
    using Args = std::vector<vireo::debug::terminal::ShellString>;
    auto run = [&](Args args) {
        out.lines.clear();
        lv::viewerCommand().execute("viewer", args, out);
    };
    run({"MemoryList", "on"});
    EXPECT_TRUE(manager_->isViewerOpen(ViewerKind::MemoryList));
    EXPECT_TRUE(out.lines.empty());
    run({"list"});
    ASSERT_EQ(out.lines.size(), std::size_t(lv::kViewerKindCount));
    EXPECT_EQ(out.lines[4], "  on  MemoryList");
    EXPECT_EQ(out.lines[0], "  off CostBar");
    EXPECT_EQ(out.lines[23], "  off field::DebugAutoTalk (no page)");
    run({"MemoryList", "off"});
    EXPECT_FALSE(manager_->isViewerOpen(ViewerKind::MemoryList));
    run({"field::DebugAutoTalk", "on"});
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "viewer: field::DebugAutoTalk could not be opened");
    run({"NoSuchViewer", "on"});
    EXPECT_EQ(out.lines[0], "viewer: no viewer named NoSuchViewer");
    run({"MemoryList"});
    EXPECT_EQ(out.lines[0],
              "usage: viewer <name> on|off, viewer list, viewer actor next|prev, viewer section <0-8> [0|1], viewer dwres "
              "page <0-15>, viewer profile on|off");
    run({"profile", "on"});
    EXPECT_EQ(out.lines[0], "viewer: no framework in this run");

}

namespace kb = ::vireo::io::keyboard;
namespace term = ::vireo::debug::terminal;

// A keyboard that types letters (Shift for capitals) and spaces into the shell.
class TypingKeyboard : public kb::IKeyboard {
public:
    void addListener(kb::IKeyboardListener* l) override { listeners.push_back(l); }
    void removeListener(kb::IKeyboardListener* l) override { std::erase(listeners, l); }
    void getState(kb::KeyState*) const override {}
    // Answers for Shift alone, from the flag line() sets before each press; other modifiers read
    // as up.
    bool isModifierDown(const std::uint32_t* code) const override { return *code == kb::kModShift && shift; }
    bool isConnected() const override { return true; }
    void deviceHook1() override {}
    void setLayout(const std::uint32_t*) override {}
    void deviceHook2(std::uint32_t) override {}
    void deviceHook3(std::uint32_t) override {}
    void setReadMode(const kb::ReadMode*) override {}
    void press(std::uint32_t key) {
        // A listener may add or remove listeners while it handles the key, which would invalidate
        // iterators of the member, so the loops run over a copy.
        auto copy = listeners;
        for (auto* l : copy) l->onKeyDown(&key, this);
        for (auto* l : copy) l->onKeyUp(&key, this);
    }
    // DirectInput codes of the letter rows, space and Enter.
    void line(const std::string& text) {
        // The codes of a row are consecutive, so a letter's code is the row's first plus its
        // place: 'e' is 16 + 2 = 18 and 'm' is 44 + 6 = 50.
        static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const std::uint32_t kFirst[] = {16, 30, 44};
        for (char c : text) {
            shift = std::isupper(static_cast<unsigned char>(c)) != 0;
            const char lower = char(std::tolower(static_cast<unsigned char>(c)));
            // 0 stands for not found yet and is also what a character outside letters and space
            // ends up sending, so text for line() has to keep to those.
            std::uint32_t code = lower == ' ' ? 57 : 0;
            for (int r = 0; r < 3 && code == 0; ++r)
                if (const char* at = std::strchr(kRows[r], lower)) code = kFirst[r] + std::uint32_t(at - kRows[r]);
            press(code);
        }
        shift = false;
        press(28);
    }
    std::vector<kb::IKeyboardListener*> listeners;
    bool shift = false;
};

class TypingDevice : public kb::IKeyboardDevice {
public:
    void addStateListener(kb::IDeviceStateListener* l) override { listeners.push_back(l); }
    void removeStateListener(kb::IDeviceStateListener* l) override { std::erase(listeners, l); }
    kb::IKeyboard* getKeyboard(std::uint32_t) override { return &keyboard; }
    void update() override {}
    std::vector<kb::IDeviceStateListener*> listeners;
    TypingKeyboard keyboard;
};

// The application's manager comes with "viewer" in the debug terminal's shell, typed there.
TEST_F(ViewerTest, TheApplicationsManagerTakesViewerCommandsTypedInTheTerminal) {
    TypingDevice device;
    term::Terminal* terminal = term::createDebugTerminal(&device);
    term::setTerminal(terminal);
    for (auto* l : device.listeners) l->onAttached(&device.keyboard);
    terminal->open();
    auto* shell = static_cast<term::Shell*>(terminal->getShell());
    // The codes line() sends follow the US letter rows, so the shell needs the US layout to turn
    // them back into the same letters.
    shell->execute("loadkeys", {"us"}, shell->output());
    auto lastLines = [&](std::uint32_t n) {
        std::vector<std::string> out;
        const term::LineBuffer& lines = shell->getOutput();
        // Compares before subtracting because the counts are unsigned: 3 lines with n 47 start at
        // 0 instead of wrapping.
        for (std::uint32_t i = lines.count() > n ? lines.count() - n : 0; i < lines.count(); ++i)
            out.emplace_back(lines.line(i).c_str());
        return out;
    };

    // ViewerTest makes no manager of its own, which matters here because a second one would stop
    // the program.
    lv::ViewerManager* manager = lv::createViewerManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(lv::createViewerManager(), manager);  // the one already made
    device.keyboard.line("viewer MemoryList on");
    terminal->update();
    EXPECT_TRUE(manager->isViewerOpen(ViewerKind::MemoryList));
    device.keyboard.line("viewer list");
    terminal->update();
    const std::vector<std::string> listed = lastLines(lv::kViewerKindCount);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "  on  MemoryList"), listed.end());
    // Destroying the manager also takes "viewer" out of the shell, so the same line typed again is
    // an unknown command instead of a call into a freed manager.
    lv::destroyViewerManager();
    EXPECT_EQ(lv::ViewerManager::instance(), nullptr);
    device.keyboard.line("viewer list");
    terminal->update();
    EXPECT_EQ(lastLines(1)[0], "shell: viewer: command not found");
    term::setTerminal(nullptr);
}

TEST(ViewerManagerNames, KindTableRoundTrips) {
    EXPECT_EQ(lv::kViewerKindCount, 47);
    EXPECT_STREQ(lv::viewerKindName(ViewerKind::CurrentIo), "CurrentIo");
    EXPECT_STREQ(lv::viewerKindName(ViewerKind::MemoryDumper), "MemoryDumper");
    EXPECT_EQ(lv::findViewerKind("MemoryWatchman"), std::int32_t(ViewerKind::MemoryWatchman));
    EXPECT_EQ(lv::findViewerKind("field::DebugAutoTalk"), std::int32_t(ViewerKind::FieldDebugAutoTalk));
    // Lookup minds case and gives -1 for an unknown name, while the other direction gives null for
    // a number outside the table.
    EXPECT_EQ(lv::findViewerKind("memorylist"), -1);
    EXPECT_EQ(lv::viewerKindName(ViewerKind(200)), nullptr);
}

using ViewerManagerDeathTest = ViewerTest;

// The plain fixture is used because a manager already made by SetUp would make the local "first"
// the second one. The doomed statements run in a child process, so their instances do not remain
// in this one.
TEST_F(ViewerManagerDeathTest, SecondManagerOrPageStopsTheProgram) {
    // The threadsafe style starts the test program anew for each death check rather than running
    // on in a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            lv::ViewerManager first;
            lv::ViewerManager second;
        },
        "a second viewer manager");
    EXPECT_DEATH(
        {
            lv::MemoryList first;
            lv::MemoryList second;
        },
        "a second MemoryList");
}

}  // namespace
}  // namespace viewer_test
