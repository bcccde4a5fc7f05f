// The save worker's GUI services: the save/load screen forwards, the auto-save icon, and
// every worker call run on the main thread by the GUI update.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiSaveLoadScreen.h>
#include <app/common/gui/manager/GuiSaveScreenBridge.h>
#include <app/common/gui/product/hud/GuiAutoSaveIcon.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/component/GuiAction.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

class TestSaveScreen : public GuiSaveLoadScreen {
public:
    TestSaveScreen(bool save, std::int32_t count, bool flag, std::int32_t index)
        : GuiSaveLoadScreen("made"), save(save), count(count), flag(flag), index(index) {
        madeOn = std::this_thread::get_id();
        last = this;
        setRoot(new GuiFrame());
    }
    ~TestSaveScreen() override {
        if (last == this) last = nullptr;
    }
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessSaveLoadWin32 ? this : nullptr;
    }
    bool getResult(std::int32_t* slot) const override {
        if (finished) *slot = chosen;
        return finished;
    }
    void restart() override { finished = false, ++restarts; }
    bool isIdle() const override { return idle; }
    bool isAbandoned() const override { return abandoned; }
    void onSlotChanged(std::int32_t entry) override { changed.push_back(entry); }
    void showDescription(std::int32_t kind) override { descriptions.push_back(kind); }
    void reportResult(bool success) override { reports.push_back(success); }
    void createThumbnail(std::int32_t entry) override { thumbnails.push_back(entry); }
    void onThumbnailPicture(std::int32_t entry, bool present) override { pictures.push_back({entry, present}); }
    // As the game's save screen, which has no closing of its own: closed at once.
    void close(bool immediate) override {
        GuiSaveLoadScreen::close(immediate);
        if (closesAtOnce) setState(kClosed);
    }

    bool save;
    std::int32_t count;
    bool flag;
    std::int32_t index;
    bool finished = false;
    std::int32_t chosen = -1;
    std::int32_t restarts = 0;
    bool idle = false;
    bool abandoned = false;
    static inline bool closesAtOnce = false;
    std::int32_t restartsAtFirstUpdate = -1;
    void update(float ms) override {
        if (restartsAtFirstUpdate < 0) restartsAtFirstUpdate = restarts;
        GuiSaveLoadScreen::update(ms);
    }
    std::vector<std::int32_t> changed;
    std::vector<std::int32_t> descriptions;
    std::vector<bool> reports;
    std::vector<std::int32_t> thumbnails;
    std::vector<std::pair<std::int32_t, bool>> pictures;
    std::thread::id madeOn;
    static inline TestSaveScreen* last = nullptr;
};

GuiSaveLoadScreen* makeTestScreen(bool save, std::int32_t count, bool flag, std::int32_t index) {
    return new TestSaveScreen(save, count, flag, index);
}

class GuiSaveScreenBridgeTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        GuiSaveLoadScreen::setFactory(&makeTestScreen);
    }
    void TearDown() override {
        TestSaveScreen::closesAtOnce = false;
        GuiSaveLoadScreen::setFactory(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    // Runs GUI frames until done is set, at most five seconds; false when it never was.
    template <class Each>
    bool pumpUntil(const std::atomic<bool>& done, Each each) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done.load()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            each();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(GuiSaveScreenBridgeTest, ForwardsReachTheScreenAndAnswerNeutrallyWithout) {
    std::int32_t slot = 77;
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 0);
    EXPECT_TRUE(manager->isSaveLoadIdle());
    manager->resetSaveLoadResult();
    manager->setSaveLoadMode(1);
    manager->setSaveLoadSlot(0, 3, 0);
    manager->setSaveLoadSelection(0, 3);
    manager->onSaveIconPicture(3, true);
    EXPECT_EQ(slot, 77);

    manager->createSaveLoadScreen(true, 12, false, 4);
    ASSERT_TRUE(manager->isSaveLoadScreenPresent()) << "found while still pending";
    TestSaveScreen* s = TestSaveScreen::last;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->getName().c_str()), "#SaveLoadWin32");
    EXPECT_TRUE(s->save);
    EXPECT_EQ(s->count, 12);
    EXPECT_EQ(s->index, 4);
    EXPECT_NE(s->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    frame();

    EXPECT_FALSE(manager->isSaveLoadIdle());
    s->idle = true;
    EXPECT_TRUE(manager->isSaveLoadIdle());
    s->finished = true;
    s->chosen = 5;
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 1);
    EXPECT_EQ(slot, 5);
    manager->resetSaveLoadResult();
    EXPECT_EQ(s->restarts, 1);
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 0);
    manager->setSaveLoadSelection(9, 2);
    EXPECT_EQ(s->changed, std::vector<std::int32_t>{2}) << "the first argument is unused";
    manager->setSaveLoadMode(1);
    manager->setSaveLoadMode(0);
    EXPECT_EQ(s->descriptions, (std::vector<std::int32_t>{1, 0}));
    manager->setSaveLoadSlot(7, 4, 8);
    EXPECT_EQ(s->thumbnails, std::vector<std::int32_t>{4}) << "only the slot is passed on";
    // A save icon's picture coming and going reaches the entry's thumbnail.
    manager->onSaveIconPicture(2, true);
    api::dropSaveIcon("00004d2_0000002", 2);
    EXPECT_EQ(s->pictures, (std::vector<std::pair<std::int32_t, bool>>{{2, true}, {2, false}}));

    manager->closeSaveLoadScreen();
    for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    EXPECT_EQ(TestSaveScreen::last, nullptr) << "closed for destruction";
}

TEST_F(GuiSaveScreenBridgeTest, NoFactoryMakesNoScreen) {
    GuiSaveLoadScreen::setFactory(nullptr);
    manager->createSaveLoadScreen(false, 3, false, -1);
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    EXPECT_FALSE(getSaveScreenControl()->openSaveScreen(false, 3, false, -1));
}

// The GUI's layers draw from the highest down, so a screen on a lower layer draws over one on a
// higher. While the field pause shows its blurred background (the pause screen that draws at
// the menu background layer the game starts with), the screens the pause opens draw over it:
// its menu, the save screen and the save flow's questions and notices.
TEST_F(GuiSaveScreenBridgeTest, TheScreensThePauseOpensDrawOverItsBackground) {
    frame();
    ASSERT_EQ(manager->getMenuBackgroundLayer(), 12);
    std::uint32_t background = ~0u;
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (std::string(p->getName().c_str()) == "#GuiPause") background = std::min(background, p->getDrawLayer());
    ASSERT_EQ(background, 3u) << "no pause background screen";

    manager->createSaveLoadScreen(true, 2, false, -1);
    const std::int32_t question = manager->openMessage("#question", "Overwrite?|Yes|No", true, GuiManager::kMessageY);
    const std::int32_t notice = manager->openMessage("#progress", "Saving...", false, GuiManager::kMessageY);
    GuiProduct* menu = manager->createPauseMenu();
    ASSERT_NE(menu, nullptr);
    frame();
    struct Row {
        const char* what;
        GuiProduct* screen;
    } rows[] = {{"the save screen", TestSaveScreen::last},
                {"its question", manager->findProduct(question, true)},
                {"its notice", manager->findProduct(notice, true)},
                {"the pause menu", menu}};
    for (const Row& row : rows) {
        ASSERT_NE(row.screen, nullptr) << row.what;
        EXPECT_LT(row.screen->getDrawLayer(), background) << row.what;
    }
    // Not under the screen that asked it.
    EXPECT_LE(rows[1].screen->getDrawLayer(), rows[0].screen->getDrawLayer());
    manager->closeSaveLoadScreen();
    manager->closeWindow(question);
    manager->closeWindow(notice);
    menu->close(true);
    for (int i = 0; i < 60 && manager->isSaveLoadScreenPresent(); ++i) frame();
}

TEST_F(GuiSaveScreenBridgeTest, TheWorkersCallsRunOnTheMainThread) {
    ASSERT_EQ(getSaveScreenControl(), &manager->getSaveScreenBridge());
    std::atomic<bool> done{false};
    std::vector<int> seen;  // written by the worker, read after it ends
    std::thread worker([&] {
        SaveScreenControl* gui = getSaveScreenControl();
        gui->openSystemMessage("#SaveEnum", "$trc_mes_07");
        seen.push_back(gui->isSystemMessageOpen("#SaveEnum"));
        gui->closeSystemMessage("#SaveEnum");
        while (gui->isSystemMessageOpen("#SaveEnum"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.push_back(gui->openSaveScreen(false, 6, true, 2));
        seen.push_back(gui->openSaveScreen(false, 6, true, 2));  // one screen at a time
        seen.push_back(gui->isSaveScreenOpen());
        gui->refreshSaveScreen(1);
        gui->reportSaveResult(true);
        while (!gui->isSaveResultDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gui->closeSaveScreen();
        while (gui->isSaveScreenOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gui->showAutoSaveIcon();
        done.store(true);
    });
    // The screen finishes once the worker has reported; the worker waits on while the screen
    // still shows the outcome (not idle).
    int framesFinished = 0;
    bool doneBeforeIdle = false;
    const bool ended = pumpUntil(done, [&] {
        TestSaveScreen* screen = TestSaveScreen::last;
        if (!screen || manager->getSaveScreenBridge().lastReportedResult() != 1) return;
        screen->finished = true;
        if (++framesFinished == 5) {
            doneBeforeIdle = done.load();
            EXPECT_EQ(screen->reports, std::vector<bool>{true}) << "the report reaches the screen";
            screen->idle = true;
        }
    });
    if (!ended) manager->getSaveScreenBridge().detach();  // releases a stuck worker
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(doneBeforeIdle) << "the worker went on while the outcome showed";
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 1}));
    EXPECT_EQ(manager->getSaveScreenBridge().lastReportedResult(), 1);
    // A closing screen is open no longer for the worker; it goes within a few frames.
    for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    EXPECT_GE(manager->getAutoSaveIconId(), 0);
}

// Two saves in one run: the first save's screen goes once the worker closes it, also a screen
// that closes at once (as the game's does, never passing the closing step that destroys a
// screen), so the second save's screen opens.
TEST_F(GuiSaveScreenBridgeTest, EachSaveOpensItsOwnScreenOnceThePreviousOneIsClosed) {
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "closed at once" : "closed by its closing step");
        TestSaveScreen::closesAtOnce = atOnce;
        std::atomic<bool> done{false}, closed{false}, gone{false};
        std::vector<int> opened;  // written by the worker, read after it ends
        std::thread worker([&] {
            SaveScreenControl* gui = getSaveScreenControl();
            for (int save = 0; save < 2; ++save) {
                opened.push_back(gui->openSaveScreen(true, 1 + save, false, -1));
                gui->reportSaveResult(true);
                while (!gui->isSaveResultDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                gui->closeSaveScreen();
                gui->closeSaveScreen();  // a second close asks for no second destruction
                // The game goes on for frames before the player saves again (a bounded wait:
                // a screen left standing never goes).
                closed.store(true);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (!gone.load() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                closed.store(false);
                gone.store(false);
            }
            done.store(true);
        });
        // A second destruction of one screen is reported in the debug log.
        plat::os::testing::DebugOutputCapture capture;
        const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        const bool ended = pumpUntil(done, [&] {
            // Each screen shows its outcome and is done with it (the worker waits for that).
            if (TestSaveScreen::last && manager->getSaveScreenBridge().lastReportedResult() == 1)
                TestSaveScreen::last->finished = TestSaveScreen::last->idle = true;
            if (closed.load() && !manager->isSaveLoadScreenPresent()) gone.store(true);
        });
        if (!ended) manager->getSaveScreenBridge().detach();
        worker.join();
        for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
        ASSERT_TRUE(ended);
        EXPECT_EQ(opened, (std::vector<int>{1, 1}));
        EXPECT_FALSE(manager->isSaveLoadScreenPresent());
        EXPECT_EQ(capture.Text().find("多重破棄"), std::string::npos) << "destroyed twice: " << capture.Text();
    }
}

// The worker's notice of a failed save is made on the main thread and waited on there: the
// worker sees it open until it has gone.
TEST_F(GuiSaveScreenBridgeTest, TheWorkersNoticeIsMadeOnTheMainThreadAndWaitedOnUntilItGoes) {
    std::atomic<bool> done{false}, sawOpen{false};
    bool opened = false;
    std::thread worker([&] {
        SaveScreenControl* gui = getSaveScreenControl();
        opened = gui->openSystemNotice("savenotice", "$save_fail_00", "1", "$save_why_space");
        sawOpen.store(gui->isSystemMessageOpen("savenotice"));
        while (gui->isSystemMessageOpen("savenotice")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done.store(true);
    });
    const bool ended = pumpUntil(done, [&] {
        if (!sawOpen.load()) return;
        if (const std::int32_t id = manager->findWindow("savenotice"); id >= 0) manager->closeWindow(id);
    });
    if (!ended) manager->getSaveScreenBridge().detach();
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(sawOpen.load());
}

// The screen chooses its focus in its first update and waits for its owner's restart: the
// bridge gives it at the serve after. A screen the player closed (cancel) or that finished
// without a result ends the worker's wait, and goes.
TEST_F(GuiSaveScreenBridgeTest, AnOpenedScreenIsStartedAfterItsFirstUpdateAndOneGivenUpEndsTheWait) {
    for (const bool byCancel : {true, false}) {
        std::atomic<bool> done{false};
        std::atomic<bool> opened{false};
        std::thread worker([&] {
            SaveScreenControl* gui = getSaveScreenControl();
            opened.store(gui->openSaveScreen(false, 3, false, -1));
            while (gui->isSaveScreenOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            done.store(true);
        });
        std::int32_t frames = 0;
        const bool ended = pumpUntil(done, [&] {
            TestSaveScreen* s = TestSaveScreen::last;
            if (!s || ++frames < 5) return;
            if (byCancel)
                s->close(true);
            else
                s->abandoned = true;
        });
        if (!ended) manager->getSaveScreenBridge().detach();
        worker.join();
        ASSERT_TRUE(ended) << (byCancel ? "closed" : "abandoned");
        EXPECT_TRUE(opened.load());
        for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
        EXPECT_FALSE(manager->isSaveLoadScreenPresent()) << (byCancel ? "closed" : "abandoned");
    }
}

TEST_F(GuiSaveScreenBridgeTest, TheRestartComesAfterTheFirstUpdate) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        getSaveScreenControl()->openSaveScreen(false, 2, false, -1);
        done.store(true);
    });
    const bool ended = pumpUntil(done, [] {});
    if (!ended) manager->getSaveScreenBridge().detach();
    worker.join();
    ASSERT_TRUE(ended);
    frame();
    frame();
    TestSaveScreen* s = TestSaveScreen::last;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->restartsAtFirstUpdate, 0);
    EXPECT_EQ(s->restarts, 1);
}

TEST_F(GuiSaveScreenBridgeTest, ScreensAreMadeOnTheMainThread) {
    std::atomic<bool> done{false};
    bool opened = false;
    std::thread worker([&] {
        opened = getSaveScreenControl()->openSaveScreen(true, 1, true, 0);
        done.store(true);
    });
    const bool ended = pumpUntil(done, [] {});
    if (!ended) manager->getSaveScreenBridge().detach();
    worker.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(opened);
    ASSERT_NE(TestSaveScreen::last, nullptr);
    EXPECT_EQ(TestSaveScreen::last->madeOn, std::this_thread::get_id());
}

// The game starts the GUI on its initializer thread, which later runs the save jobs: once the
// main thread updates the GUI, that thread's calls wait for the update like any worker's
// instead of touching the screens beside it.
TEST_F(GuiSaveScreenBridgeTest, TheThreadTheGuiStartedOnWaitsForTheUpdateOnceTheMainThreadServes) {
    std::atomic<bool> attached{false}, served{false}, done{false};
    bool opened = false;
    std::thread initializer([&] {
        manager->getSaveScreenBridge().attach();  // as the GUI's start does there
        attached.store(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!served.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        opened = getSaveScreenControl()->openSaveScreen(true, 1, true, 0);
        done.store(true);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!attached.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frame();
    served.store(true);
    const bool ended = pumpUntil(done, [] {});
    if (!ended) manager->getSaveScreenBridge().detach();
    initializer.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(opened);
    ASSERT_NE(TestSaveScreen::last, nullptr);
    EXPECT_EQ(TestSaveScreen::last->madeOn, std::this_thread::get_id()) << "made on the initializer thread";
}

TEST_F(GuiSaveScreenBridgeTest, AShutDownGuiReleasesTheWorkerWithAbsentAnswers) {
    std::atomic<int> answers{-1};
    std::thread worker([&] {
        SaveScreenControl* gui = getSaveScreenControl();
        const bool opened = gui->openSaveScreen(true, 2, false, -1);
        const bool done = gui->isSaveResultDone();
        answers.store((opened ? 1 : 0) | (done ? 2 : 0));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most often queued by now
    manager->getSaveScreenBridge().detach();
    worker.join();
    EXPECT_EQ(answers.load(), 2) << "no screen, result done";
    EXPECT_NE(getSaveScreenControl(), &manager->getSaveScreenBridge());
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
}

TEST_F(GuiSaveScreenBridgeTest, TheAutoSaveIconIsOneKeptScreen) {
    const std::int32_t id = manager->showAutoSaveIcon(1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(manager->showAutoSaveIcon(2), id);
    frame();
    auto* icon = dynamic_cast<GuiAutoSaveIcon*>(manager->findProduct(id, true));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->centred());
    EXPECT_NE(icon->flags() & GuiProduct::kFlagPersistent, 0u);
    std::int32_t icons = 0;
    for (GuiProduct* p : live()) icons += p->getAccessor(kAccessAutoSaveIcon) != nullptr;
    EXPECT_EQ(icons, 1);

    // The worker's call from the main thread runs at once.
    getSaveScreenControl()->hideAutoSaveIcon();
    EXPECT_EQ(manager->getAutoSaveIconId(), -1);
    for (int i = 0; i < 30 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    manager->hideAutoSaveIcon();  // none: only printed
}

// The icon over the effect system's stand-in handles.
class GuiAutoSaveIconTest : public GuiSaveScreenBridgeTest {
protected:
    void SetUp() override {
        GuiSaveScreenBridgeTest::SetUp();
        effect::testing::setStandInHandles(true);
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
    }
    void TearDown() override {
        GuiSaveScreenBridgeTest::TearDown();
        effect::testing::takeStandInCalls();
        effect::testing::setStandInHandles(false);
        effect::testing::takePlayedEffects();
        util::setScreenSize(util::kGuiScreenWidth, util::kGuiScreenHeight);
    }
    GuiAutoSaveIcon* icon() {
        GuiProduct* p = manager->findProduct(manager->getAutoSaveIconId(), true);
        return p ? static_cast<GuiAutoSaveIcon*>(p->getAccessor(kAccessAutoSaveIcon)) : nullptr;
    }
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& c : effect::testing::takeStandInCalls()) out.push_back(c.call);
        return out;
    }
    plat::os::testing::DebugOutputCapture capture;
};

TEST_F(GuiAutoSaveIconTest, HidingWithoutAnIconOnlySaysSo) {
    capture.Clear();
    manager->hideAutoSaveIcon();
    EXPECT_NE(capture.Text().find("[GUI] hideAutoSaveIcon(-1)"), std::string::npos);
    EXPECT_EQ(manager->getAutoSaveIconId(), -1);
    EXPECT_TRUE(live().empty());
}

TEST_F(GuiAutoSaveIconTest, ASecondShowMovesTheOneIconAndItsEffectStartsOnce) {
    struct Case {
        std::int32_t corner;
        float x, y;
    };
    // The centre of a 1280 x 720 screen less 18, lowered by 54.
    const Case cases[] = {{1, 116.0f, 72.0f}, {0, 622.0f, 396.0f}, {5, 116.0f, 72.0f}};
    capture.Clear();
    const std::int32_t id = manager->showAutoSaveIcon(1);
    ASSERT_GE(id, 0);
    // The made icon's line names its id (its address only at the log's verbose level).
    const std::string made = capture.Text();
    EXPECT_NE(made.find("> [GUI] GuiAutoSaveIcon() id: " + std::to_string(id) + "\n"), std::string::npos)
        << made;
    for (const Case& c : cases) {
        EXPECT_EQ(manager->showAutoSaveIcon(c.corner), id);
        frame();
        ASSERT_NE(icon(), nullptr);
        EXPECT_FLOAT_EQ(icon()->getRoot()->position.x, c.x) << c.corner;
        EXPECT_FLOAT_EQ(icon()->getRoot()->position.y, c.y) << c.corner;
        EXPECT_EQ(icon()->centred(), c.corner == 0);
    }
    std::int32_t icons = 0;
    for (GuiProduct* p : live()) icons += p->getAccessor(kAccessAutoSaveIcon) != nullptr;
    EXPECT_EQ(icons, 1);
    const auto played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u) << "one effect while it runs";
    EXPECT_STREQ(played[0].resourceName.c_str(), "m_reautosave");
    EXPECT_EQ(played[0].category, 8);
    EXPECT_EQ(played[0].listener, static_cast<effect::ISimpleEffectListener*>(icon()));
    EXPECT_EQ(icon()->getDrawLayer(), 2u);
    EXPECT_EQ(icon()->flags() & (GuiProduct::kFlagPersistent | GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagFocusable),
              GuiProduct::kFlagPersistent | GuiProduct::kFlagKeepsRunning);
    // A screen of another size moves the centre with it.
    util::setScreenSize(1920, 1080);
    manager->showAutoSaveIcon(0);
    EXPECT_FLOAT_EQ(icon()->getRoot()->position.x, 942.0f);
    EXPECT_FLOAT_EQ(icon()->getRoot()->position.y, 576.0f);
}

TEST_F(GuiAutoSaveIconTest, ItsEffectStandsOnTheIconsCellAndMovesWithIt) {
    auto placements = [this] {
        std::vector<std::array<std::int32_t, 3>> out;
        for (const auto& c : effect::testing::takeStandInCalls())
            if (std::string(c.call) == "setEffect2DPosition") out.push_back({c.handle, c.values[0], c.values[1]});
        return out;
    };
    effect::testing::takeStandInCalls();
    manager->showAutoSaveIcon(1);
    ASSERT_NE(icon(), nullptr);
    const std::int32_t handle = icon()->effectHandle();
    ASSERT_GE(handle, 0);
    // The corner (116, 72) and its 36-pixel cell's centre.
    EXPECT_EQ(placements(), (std::vector<std::array<std::int32_t, 3>>{{handle, 134, 90}}));
    manager->showAutoSaveIcon(0);
    EXPECT_EQ(placements(), (std::vector<std::array<std::int32_t, 3>>{{handle, 640, 414}})) << "the centre";
    EXPECT_EQ(effect::testing::takePlayedEffects().size(), 1u) << "moved, not started again";
}

TEST_F(GuiAutoSaveIconTest, ACentredIconGoesAtOnceACornerIconClosesFirst) {
    for (const std::int32_t corner : {0, 1}) {
        const std::int32_t id = manager->showAutoSaveIcon(corner);
        frame();
        frame();
        ASSERT_NE(icon(), nullptr);
        EXPECT_TRUE(icon()->isActive());
        const std::int32_t handle = icon()->effectHandle();
        ASSERT_GE(handle, 0);
        // A closing action of 15 frames on the root, which only the corner icon plays.
        icon()->getRoot()->addAction(GuiAction::createDefaultOut(3));
        calls();
        manager->hideAutoSaveIcon();
        EXPECT_EQ(manager->getAutoSaveIconId(), -1);
        EXPECT_EQ(calls(), (std::vector<std::string>{"clearEffectListener", "finishEffect"}));
        frame();
        frame();
        EXPECT_EQ(manager->findProduct(id, true) != nullptr, corner != 0) << corner;
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_EQ(manager->findProduct(id, true), nullptr) << "destroyed once closed";
    }
}

TEST_F(GuiAutoSaveIconTest, AnEffectThatEndedStartsAgainOnTheNextOpen) {
    manager->showAutoSaveIcon(1);
    frame();
    ASSERT_NE(icon(), nullptr);
    auto played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    calls();
    played[0].listener->onEffectEnded(nullptr, icon()->effectHandle());
    EXPECT_EQ(icon()->effectHandle(), -1);
    EXPECT_EQ(calls(), std::vector<std::string>{"clearEffectListener"});
    EXPECT_TRUE(icon()->isActive()) << "it stays open without its effect";
    manager->showAutoSaveIcon(1);
    EXPECT_EQ(effect::testing::takePlayedEffects().size(), 1u);
    EXPECT_GE(icon()->effectHandle(), 0);
}

TEST_F(GuiAutoSaveIconTest, ItOutlivesDestroyAllAndRunsWhileScreensAreHeld) {
    const std::int32_t id = manager->showAutoSaveIcon(1);
    frame();
    manager->destroyAllScreens();
    frame();
    ASSERT_NE(manager->findProduct(id, true), nullptr);
    // Held still: the icon alone opens on.
    manager->hideAutoSaveIcon();
    for (int i = 0; i < 5; ++i) frame();
    const std::int32_t again = manager->showAutoSaveIcon(1);
    manager->setPauseMode(true, 0x40u /* the pause without its screens */);
    frame();
    frame();
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(icon()->getId(), again);
    EXPECT_TRUE(icon()->isActive());
    manager->setPauseMode(false, 0x40u /* the pause without its screens */);
    // Destroying the icon removes its running effect.
    const std::int32_t handle = icon()->effectHandle();
    ASSERT_GE(handle, 0);
    calls();
    manager->destroyEveryScreen();
    EXPECT_EQ(calls(), (std::vector<std::string>{"clearEffectListener", "destroyEffect"}));
}

}  // namespace
}  // namespace vireo::gui::test
