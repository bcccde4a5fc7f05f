// The save worker's GUI services: the save/load screen forwards, the auto-save icon, and
// every worker call run on the main thread by the GUI update.
#include <app/common/gui/GuiSaveLoadScreen.h>
#include <app/common/gui/GuiSaveScreenBridge.h>
#include <app/common/gui/product/GuiAutoSaveIcon.h>
#include <app/common/gui/product/GuiMessageWindow.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

// Runs the save worker's calls against a recording screen made by a test factory. In the threaded
// tests that wait for answers, the worker calls through getSaveScreenControl() while the main
// thread pumps frames until an atomic flag is set. TestSaveScreen::last leads the test to the
// screen that was made and returns to null when that screen is destroyed. When a pump times out,
// the bridge is detached before the join, because a worker still waiting for its answer would
// block the join for good.
class TestSaveScreen : public GuiSaveLoadScreen {
public:
    TestSaveScreen(bool save, std::int32_t count, bool flag, std::int32_t index)
        : GuiSaveLoadScreen("made"), save(save), count(count), flag(flag), index(index) {
        // The tests compare this id with their own thread's to prove where the factory ran.
        madeOn = std::this_thread::get_id();
        last = this;
        setRoot(new GuiFrame());
    }
    ~TestSaveScreen() override {
        // Only the newest screen clears the pointer, so an older one destroyed late does not hide
        // its successor.
        if (last == this) last = nullptr;
    }
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessSaveLoadWin32 ? this : nullptr;
    }
    bool getResult(std::int32_t* slot) const override {
        // The caller's variable is written only with a result; before that it keeps what it held.
        if (finished) *slot = chosen;
        return finished;
    }
    // Takes the finished state back, so no result is given again until a test sets finished anew.
    // The chosen slot is kept.
    void restart() override { finished = false, ++restarts; }
    bool isIdle() const override { return idle; }
    bool isAbandoned() const override { return abandoned; }
    void onSlotChanged(std::int32_t entry) override { changed.push_back(entry); }
    void showDescription(std::int32_t kind) override { descriptions.push_back(kind); }
    void createThumbnail(std::int32_t entry) override { thumbnails.push_back(entry); }

    bool save;
    std::int32_t count;
    bool flag;
    std::int32_t index;
    bool finished = false;
    std::int32_t chosen = -1;
    std::int32_t restarts = 0;
    bool idle = false;
    bool abandoned = false;
    // -1 means no update has run yet. The first update stores the number of restarts before it,
    // which is 0 when the restart comes after the update.
    std::int32_t restartsAtFirstUpdate = -1;
    void update(float ms) override {
        if (restartsAtFirstUpdate < 0) restartsAtFirstUpdate = restarts;
        GuiSaveLoadScreen::update(ms);
    }
    std::vector<std::int32_t> changed;
    std::vector<std::int32_t> descriptions;
    std::vector<std::int32_t> thumbnails;
    std::thread::id madeOn;
    static inline TestSaveScreen* last = nullptr;
};

// Ownership goes to the caller: the tests never delete a screen, they close it and run frames
// until it is gone.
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
        // The factory is static state, so it is cleared or it would reach tests that expect none.
        GuiSaveLoadScreen::setFactory(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    // Runs GUI frames until done is set, at most five seconds; false when it never was.
    template <class Each>
    bool pumpUntil(const std::atomic<bool>& done, Each each) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The flag is tested before the clock, so a worker that finishes during the last frame
        // still counts as ended.
        while (!done.load()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            // Runs on the main thread between frames, so the callback may touch the screens
            // directly.
            each();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(GuiSaveScreenBridgeTest, ForwardsReachTheScreenAndAnswerNeutrallyWithout) {
    std::int32_t slot = 77;
    // No screen exists yet: the result is 0 and leaves the 77 in slot alone, the idle answer is
    // true, and the four calls after it must do nothing.
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 0);
    EXPECT_TRUE(manager->isSaveLoadIdle());
    manager->resetSaveLoadResult();
    manager->setSaveLoadMode(1);
    manager->setSaveLoadSlot(0, 3, 0);
    manager->setSaveLoadSelection(0, 3);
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

    // With a screen present the answer is its own: idle starts false, where the absent screen gave
    // true.
    EXPECT_FALSE(manager->isSaveLoadIdle());
    s->idle = true;
    EXPECT_TRUE(manager->isSaveLoadIdle());
    s->finished = true;
    s->chosen = 5;
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 1);
    EXPECT_EQ(slot, 5);
    manager->resetSaveLoadResult();
    EXPECT_EQ(s->restarts, 1);
    // The restart cleared finished, so the same result is not handed out twice.
    EXPECT_EQ(manager->getSaveLoadResult(&slot), 0);
    manager->setSaveLoadSelection(9, 2);
    EXPECT_EQ(s->changed, std::vector<std::int32_t>{2}) << "the first argument is unused";
    manager->setSaveLoadMode(1);
    manager->setSaveLoadMode(0);
    EXPECT_EQ(s->descriptions, (std::vector<std::int32_t>{1, 0}));
    manager->setSaveLoadSlot(7, 4, 8);
    EXPECT_EQ(s->thumbnails, std::vector<std::int32_t>{4}) << "only the slot is passed on";

    manager->closeSaveLoadScreen();
    // Closing takes some frames. The limit of 30 turns a screen that never goes into a failed
    // check instead of a hang.
    for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    EXPECT_EQ(TestSaveScreen::last, nullptr) << "closed for destruction";
}

TEST_F(GuiSaveScreenBridgeTest, NoFactoryMakesNoScreen) {
    GuiSaveLoadScreen::setFactory(nullptr);
    manager->createSaveLoadScreen(false, 3, false, -1);
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    // Called on the main thread, this is answered at once and needs no pumped frames.
    EXPECT_FALSE(getSaveScreenControl()->openSaveScreen(false, 3, false, -1));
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
        // The close may take effect some frames later, so the worker polls until the message is
        // gone before it asks for the screen.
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
    // The screen finishes once the worker has reported.
    const bool ended = pumpUntil(done, [this] {
        // Finishing the screen is what lets the worker's wait on isSaveResultDone end. It happens
        // only after reportSaveResult(true) has been served, since that is what turns the last
        // result to 1.
        if (TestSaveScreen::last && manager->getSaveScreenBridge().lastReportedResult() == 1)
            TestSaveScreen::last->finished = true;
    });
    if (!ended) manager->getSaveScreenBridge().detach();  // releases a stuck worker
    // The join comes before the assertion: a failing ASSERT returns from the test, and destroying
    // a thread that is still joinable terminates the program.
    worker.join();
    ASSERT_TRUE(ended);
    // In order: the message is open, the first screen opens, the second is refused, the first is
    // still open.
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 1}));
    EXPECT_EQ(manager->getSaveScreenBridge().lastReportedResult(), 1);
    // A closing screen is open no longer for the worker; it goes within a few frames.
    for (int i = 0; i < 30 && manager->isSaveLoadScreenPresent(); ++i) frame();
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
    // The icon was the worker's last call, so a valid id shows that it was served too.
    EXPECT_GE(manager->getAutoSaveIconId(), 0);
}

// The screen chooses its focus in its first update and waits for its owner's restart: the
// bridge gives it at the serve after. A screen the player closed (cancel) or that finished
// without a result ends the worker's wait, and goes.
TEST_F(GuiSaveScreenBridgeTest, AnOpenedScreenIsStartedAfterItsFirstUpdateAndOneGivenUpEndsTheWait) {
    // The first round closes the screen as a player's cancel would, the second marks it abandoned;
    // both must end the worker's polling.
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
            // Only calls that find a screen are counted. The first four return, so the screen
            // lives through a few frames before it is given up; from the fifth on the step is
            // repeated until the worker ends or the screen is gone.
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
    // The worker is done as soon as the screen is opened. These two frames leave room for the
    // first update and for the serve after it that gives the restart.
    frame();
    frame();
    TestSaveScreen* s = TestSaveScreen::last;
    ASSERT_NE(s, nullptr);
    // 0 says the first update ran before any restart; -1 would mean that no update ran at all.
    EXPECT_EQ(s->restartsAtFirstUpdate, 0);
    // Exactly 1: later serves must not restart the screen again.
    EXPECT_EQ(s->restarts, 1);
}

TEST_F(GuiSaveScreenBridgeTest, ScreensAreMadeOnTheMainThread) {
    std::atomic<bool> done{false};
    // A plain bool is enough, because it is read only after the join, which orders the worker's
    // write before the read.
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
    // The flags fix the order: the initializer thread attaches, the main thread runs a frame, and
    // only then does the initializer thread ask for a screen.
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
    // Both waits for the other thread give up after five seconds, so a step that never comes fails
    // the test instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!attached.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This frame makes the main thread the one that serves. Without it the attached thread could
    // count as the GUI's own and make the screen itself.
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
    // The worker stores a value from 0 to 3, so a remaining -1 would mean that it never answered.
    std::atomic<int> answers{-1};
    std::thread worker([&] {
        SaveScreenControl* gui = getSaveScreenControl();
        const bool opened = gui->openSaveScreen(true, 2, false, -1);
        const bool done = gui->isSaveResultDone();
        // Bit 0 holds opened and bit 1 holds done: no screen but a finished result gives 0 | 2 =
        // 2.
        answers.store((opened ? 1 : 0) | (done ? 2 : 0));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most often queued by now
    // The test pumps no frame while the worker runs, so its calls can return only because of the
    // detach, whether they were queued before it or come after.
    manager->getSaveScreenBridge().detach();
    worker.join();
    EXPECT_EQ(answers.load(), 2) << "no screen, result done";
    EXPECT_NE(getSaveScreenControl(), &manager->getSaveScreenBridge());
    EXPECT_FALSE(manager->isSaveLoadScreenPresent());
}

TEST_F(GuiSaveScreenBridgeTest, TheAutoSaveIconIsOneKeptScreen) {
    const std::int32_t id = manager->showAutoSaveIcon(1);
    ASSERT_GE(id, 0);
    // The second call reuses the icon and changes only its mode, which is why 2 is read below.
    EXPECT_EQ(manager->showAutoSaveIcon(2), id);
    frame();
    auto* icon = dynamic_cast<GuiAutoSaveIcon*>(manager->findProduct(id, true));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getMode(), 2);
    EXPECT_NE(icon->flags() & GuiProduct::kFlagPersistent, 0u);
    std::int32_t icons = 0;
    // Counting by accessor over the live screens would also find a second icon under another id.
    for (GuiProduct* p : live()) icons += p->getAccessor(kAccessAutoSaveIcon) != nullptr;
    EXPECT_EQ(icons, 1);

    // The worker's call from the main thread runs at once.
    getSaveScreenControl()->hideAutoSaveIcon();
    // The manager drops its id at once while the icon itself may need more frames to go, so the
    // loop below looks for it by the id saved earlier.
    EXPECT_EQ(manager->getAutoSaveIconId(), -1);
    for (int i = 0; i < 30 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    manager->hideAutoSaveIcon();  // none: only printed
}

}  // namespace
}  // namespace vireo::gui::test
