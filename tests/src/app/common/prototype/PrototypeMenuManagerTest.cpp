// The manager: its no-manager answers, the window registry and pads, "#pop" lifetimes, the
// blocked pad, the frame entry's milliseconds, colour schemes, a failed name node, the drawing
// pass and its memory.
#include "KitFixture.h"

#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/prototype/Items.h>

#include <Kiva/Engine/Memory/TagStatistics.h>

#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using ManagerTest = KitTest;

// "Vireo.Debug" in the memory report: live bytes and blocks.
std::pair<std::uint32_t, std::uint32_t> debugMemoryInReport() {
    Mem::TagStatistics::TakeSnapshot();
    for (std::uint32_t i = 0; i < Mem::TagStatistics::GetSnapshotCount(); ++i) {
        const Mem::TagStatisticsEntry& e = Mem::TagStatistics::GetSnapshotEntry(i);
        if (std::string(e.label) == kDebugMemoryLabel) return {e.bytes, e.liveBlocks};
    }
    return {0, 0};
}

TEST(ManagerAbsentTest, EveryEntryPointGivesItsNoManagerAnswer) {
    ASSERT_EQ(getPrototypeMenuManager(), nullptr);
    EXPECT_EQ(allocDebugMemory(16), nullptr);
    EXPECT_EQ(storeMenuOrigin(1, 2, 3), 0);
    EXPECT_EQ(storeListRowLimit(4), 0);
    EXPECT_EQ(storeDefaultListRowLimit(), 0);
    EXPECT_EQ(getListRowLimit(), 0);
    EXPECT_EQ(registerWindow(nullptr, true), -1);
    EXPECT_EQ(destroyWindow(nullptr, true), -1);
    EXPECT_EQ(destroyChildWindows(nullptr, true), -1);
    EXPECT_EQ(hideWindowTree(nullptr, true), -1);
    EXPECT_EQ(openWindowLocked("w", 0, true), -1);
    EXPECT_EQ(applyWindowScheme(nullptr, 0), 0);
    EXPECT_EQ(createWindow("w", true), nullptr);
    EXPECT_EQ(findWindow("w", true), nullptr);
    EXPECT_EQ(createItemOfKind(kKindButton), nullptr);
    EXPECT_EQ(getItemById(0), nullptr);
    EXPECT_EQ(updateMenus(33333), 0);
    EXPECT_EQ(runInputPass(), 0);
    EXPECT_EQ(deleteCallBackLocked(nullptr), -1);
    setPadZeroInputBlocked(1);
    drawMenus();
    dispatchCallBackEvents();
    EXPECT_EQ(ItemLabelPool::instance().allocate(), nullptr);
    EXPECT_EQ(MenuValue::fromString("x").payload, 0);
    EXPECT_EQ(itemIdsInUse(), 0);
}

TEST_F(ManagerTest, CreationGivesTheSettingsAndASecondManagerIsRefused) {
    EXPECT_EQ(getPrototypeMenuManager(), manager_);
    EXPECT_EQ(createPrototypeMenuManager(sounds_), nullptr);
    EXPECT_EQ(getListRowLimit(), 7);
    EXPECT_EQ(storeListRowLimit(3), 1);
    EXPECT_EQ(getListRowLimit(), 3);
    EXPECT_EQ(storeDefaultListRowLimit(), 1);
    EXPECT_EQ(getListRowLimit(), 7);
    EXPECT_EQ(storeMenuOrigin(10, 20, 6), 1);
    EXPECT_EQ(manager_->menuOrigin.x, 10.0f);
    EXPECT_EQ(manager_->menuOrigin.y, 20.0f);
    EXPECT_EQ(manager_->menuAnchor, 6);
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), kLabelCount);
    EXPECT_EQ(KeyFuncPool::instance().freeCount(), kKeyFuncCount);
}

TEST_F(ManagerTest, DestroyingTheActiveWindowPassesThePadOn) {
    struct Case {
        const char* what;
        bool laterVisible;
        std::int32_t laterPad;
        bool expectLater;
    } cases[] = {
        {"a visible pad-0 window after it", true, 0, true},
        {"a hidden one", false, 0, false},
        {"one of the other pad", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* earlier = createWindow("earlier", true);
        Window* active = createWindow("active", true);
        Window* later = createWindow("later", true);
        ASSERT_NE(later, nullptr);
        later->pad = c.laterPad;
        if (c.laterVisible) later->show();
        ASSERT_EQ(openWindowLocked("active", 0, true), 0);
        EXPECT_EQ(manager_->activeWindows[0], active);
        EXPECT_EQ(Window::fromNode(manager_->windowList.head), active) << "activation moves it to the front";
        // A visible pad-0 window ahead of the active one in the list.
        openWindowLocked("earlier", 1, true);
        earlier->pad = 0;
        ASSERT_EQ(Window::fromNode(manager_->windowList.head), earlier);
        EXPECT_EQ(destroyWindow(active, true), 0);
        EXPECT_EQ(findWindow("active", true), nullptr);
        EXPECT_EQ(manager_->activeWindows[0], c.expectLater ? later : nullptr) << "earlier windows are not considered";
        destroyWindow(earlier, true);
        destroyWindow(later, true);
        EXPECT_EQ(manager_->windowList.count, 0u);
    }
}

TEST_F(ManagerTest, NamesAndLookups) {
    Window* named = createWindow("menu", true);
    Window* unnamed = createWindow(nullptr, true);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(findWindow("menu", true), named);
    EXPECT_EQ(findWindow("", true), unnamed) << "filed under the empty name";
    EXPECT_EQ(findWindow(nullptr, true), nullptr);
    EXPECT_EQ(findWindow("missing", true), nullptr);
    EXPECT_EQ(openWindowLocked("missing", 0, true), 0);
    EXPECT_FALSE(named->hasFlag(ItemFlags::Visible)) << "windows are born hidden";
    EXPECT_EQ(named->resultValue, -1);
    EXPECT_EQ(named->finished, 0);
    cancelAllWindows();
    EXPECT_EQ(named->resultValue, -2);
    EXPECT_EQ(unnamed->finished, 1);
}

TEST_F(ManagerTest, PopWindowsGoWhenTheirLifetimeRunsOut) {
    for (const char* name : {"#pop5", "#popcorn", "plain"}) {
        SCOPED_TRACE(name);
        Window* w = createWindow(name, true);
        Item* button = make(kKindButton, w, 0, 0, 10, 10);
        w->lifetime = 500;
        w->show();
        updateWindows(300);
        ASSERT_EQ(findWindow(name, true), w);
        updateWindows(300);
        const bool pop = std::string(name).rfind("#pop", 0) == 0;
        EXPECT_EQ(findWindow(name, true) == nullptr, pop) << "destroyed in the update after its lifetime ran out";
        if (!pop) {
            EXPECT_EQ(w->expired, 1);
            EXPECT_EQ(button->getName(), nullptr) << "the dots are a pop-up's";
            destroyWindow(w, true);
        }
    }
    EXPECT_EQ(itemIdsInUse(), 0);
}

TEST_F(ManagerTest, FrameTicksBecomeMilliseconds) {
    Window* w = createWindow("timed", true);
    w->lifetime = 1000;
    w->show();
    EXPECT_EQ(updateMenus(33333), 1);
    EXPECT_EQ(w->lifetime, 1000 - 111);
    w->hide();
    updateMenus(33333);
    EXPECT_EQ(w->lifetime, 1000 - 111) << "a hidden window is not updated";
}

std::vector<Window*> gPolled;
std::int32_t recordStep(Window* w) {
    gPolled.push_back(w);
    return w->pad == 1 ? kFeedbackMoved : kFeedbackNone;
}

TEST_F(ManagerTest, ABlockedPadZeroWindowIsUpdatedAndDrawnButGetsNoInput) {
    testing::setInputStep(&recordStep);
    Window* zero = createWindow("zero", true);
    Window* one = createWindow("one", true);
    zero->lifetime = 1000;
    openWindowLocked("zero", 0, true);
    openWindowLocked("one", 1, true);
    gPolled.clear();
    runInputPass();
    EXPECT_EQ(gPolled, (std::vector<Window*>{zero, one}));
    setPadZeroInputBlocked(1);
    gPolled.clear();
    runInputPass();
    EXPECT_EQ(gPolled, (std::vector<Window*>{one}));
    updateWindows(100);
    EXPECT_EQ(zero->lifetime, 900) << "still updated";
    debug::testing::takeDrawnShapes();
    drawMenus();
    bool drawnAtZero = false;
    Vector p;
    zero->getAbsoluteRect(p);
    for (const auto& s : debug::testing::takeDrawnShapes()) drawnAtZero |= s.x0 == p.x && s.y0 == p.y;
    EXPECT_TRUE(drawnAtZero) << "and drawn";
    setPadZeroInputBlocked(0);
}

TEST_F(ManagerTest, ColourSchemesLeaveKeptColoursAlone) {
    Window* w = createWindow("scheme", true);
    Item* plain = make(kKindButton, w, 0, 0, 10, 10);
    Item* kept = make(kKindButton, w, 0, 0, 10, 10);
    kept->flags |= ItemFlags::KeepColour;
    const std::uint32_t keptColour = kept->colour;
    EXPECT_EQ(w->colour, packColour(0.2f, 0.2f, 0.2f, 1.0f)) << "born in the inactive colour";
    struct Case {
        std::int32_t scheme;
        float window[4], items[4];
    } cases[] = {
        {0, {0.2f, 0.2f, 0.3f, 1.0f}, {0.45f, 0.45f, 0.55f, 1.0f}},
        {1, {0.3f, 0.2f, 0.2f, 1.0f}, {0.55f, 0.45f, 0.45f, 1.0f}},
        {5, {0.2f, 0.2f, 0.2f, 1.0f}, {0.45f, 0.45f, 0.45f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(applyWindowScheme(w, c.scheme), 1);
        EXPECT_EQ(w->colour, packColour(c.window));
        EXPECT_EQ(plain->colour, packColour(c.items));
        EXPECT_EQ(kept->colour, keptColour);
    }
    openWindowLocked("scheme", 0, true);
    EXPECT_EQ(w->colour, packColour(0.2f, 0.2f, 0.3f, 1.0f)) << "activation on pad 0";
}

TEST_F(ManagerTest, AFailedNameNodeLeavesNoWindowBehind) {
    const std::int32_t labels = ItemLabelPool::instance().freeCount();
    testing::failDebugAllocationAfter(1);  // the window itself, then not its node
    EXPECT_EQ(createWindow("lost", true), nullptr);
    EXPECT_EQ(findWindow("lost", true), nullptr);
    EXPECT_EQ(manager_->windowList.count, 0u);
    EXPECT_EQ(itemIdsInUse(), 0) << "its id is released";
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), labels) << "and its name";
    testing::failDebugAllocationAfter(-1);
    EXPECT_NE(createWindow("lost", true), nullptr);
}

TEST_F(ManagerTest, DrawingShowsAWindowsRectanglesAndTexts) {
    Window* w = createWindow("drawn", true);
    w->size = Vector(200.0f, 100.0f, 0.0f, 1.0f);
    w->anchor = 4;
    Item* text = make(kKindText, w, 6, 6, 60, 12);
    text->setText("hello", false);
    Item* hidden = make(kKindText, w, 6, 30, 60, 12);
    hidden->setText("hidden", false);
    hidden->hide();
    openWindowLocked("drawn", 0, true);
    debug::testing::takeDrawnTextBoxes();
    drawMenus();
    const auto shapes = debug::testing::takeDrawnShapes();
    ASSERT_EQ(shapes.size(), 2u) << "shadow and body";
    EXPECT_EQ(shapes[0].x0, 541.0f);
    EXPECT_EQ(shapes[1].x0, 540.0f);
    EXPECT_EQ(shapes[1].y0, 310.0f);
    EXPECT_EQ(shapes[1].x1, 740.0f);
    const auto texts = debug::testing::takeDrawnTextBoxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "hello");
    EXPECT_EQ(texts[0].x0, 546.0f);
    EXPECT_EQ(texts[0].y0, 316.0f);
}

// The debug menu's input client runs the input pass once the pads are read; the frame task's
// update and the back-buffer drawing are the game's (its application tests).
std::int32_t gInputSteps = 0;
std::int32_t countStep(Window*) {
    ++gInputSteps;
    return kFeedbackNone;
}

TEST_F(ManagerTest, TheDebugMenuInputClientRunsTheInputPass) {
    testing::setInputStep(&countStep);
    createWindow("input", true);
    openWindowLocked("input", 0, true);
    io::HidCallback* client = makeDebugMenuHidInterface();
    ASSERT_NE(client, nullptr);
    gInputSteps = 0;
    client->onInput();
    EXPECT_EQ(gInputSteps, 1);
    delete client;
}

TEST(ManagerMemoryTest, DestroyingTheManagerReturnsItsMemory) {
    struct Quiet : CallBack {
        std::int32_t onKey(std::int32_t, std::intptr_t, std::intptr_t) override { return 0; }
    } listener;  // outlives the manager: its destructor then finds nothing to purge
    const FixedName none[4] = {};
    ASSERT_NE(createPrototypeMenuManager(none), nullptr);
    EXPECT_GT(debugMemoryInReport().first, 0u);
    Window* w = createWindow("left open", true);
    w->setCallBack(&listener);
    w->appendChild(createItemOfKind(kKindButton));
    w->getFirstChild()->bindKeyFunc(kKeyDecide, kActionDecide, MenuValue::fromString("v"), MenuValue{}, 0);
    openWindowLocked("left open", 0, true);  // its events wait in the queue
    destroyPrototypeMenuManager();
    EXPECT_EQ(getPrototypeMenuManager(), nullptr);
    EXPECT_EQ(debugMemoryInReport(), std::make_pair(0u, 0u));
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
