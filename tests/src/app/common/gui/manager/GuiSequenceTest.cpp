// The pause choice with its save and main-menu detours, and the battle result with its
// item-bag page, stepped one update at a time over the GUI's frame object and doubles of the
// zone's result and cross interfaces and the game's deny counter.
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/main/RegionSettings.h>

#include <plat/os/Process.h>

#include <string>
#include <vector>

#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

// The sequence hooks installed in SetUp are lambdas that capture nothing, so what they record
// lives in these globals. SetUp resets them, so no test sees another's counts. gDeny is the
// running level and gDenyChanges counts calls in both directions: one raise and one lowering give
// level 0 with 2 changes, which a level alone could not tell from no call.
std::int32_t gDeny = 0;
std::int32_t gDenyChanges = 0;
bool gBusy = false;
std::vector<std::int32_t> gTriggers;
// Counted by FieldDouble::beginMenuPause, while the matching ends are counted in the double's own
// member.
std::int32_t gPauseChoiceNotices = 0;

// Starts out not closable, so a result sequence that reaches the zone stops in state 6 until the
// test sets closable.
class ResultDouble : public IGuiResultInterface {
public:
    bool isResultClosable() override { return closable; }
    std::int32_t resultReserved() override { return 0; }
    // An empty title is still terminated, so a reader of the sixteen bytes stops at once.
    void getRankTitle(std::int32_t, char* name16) override { name16[0] = '\0'; }
    bool closable = false;
};

class CrossDouble : public IGuiAnnalisCrossInterface {
public:
    std::int32_t getDestinationKind(const char*) override { return 0; }
    std::int32_t getMessageCount() override { return 0; }
    void openCross() override {}
    void closeCross() override {}
    void setInputSuspended(bool) override {}
    void showDestination(const char*) override {}
    // Stands for a save that takes several steps: with stepsToFinish at 3 the first two calls
    // answer false and the third true. The arguments are checked on each call, so a repeated
    // request that differs from the first fails the test as well.
    bool saveBeforeJump(const char* selected, std::int32_t value, const char* name16, std::int32_t pending,
                        std::int32_t argument) override {
        ++calls;
        EXPECT_EQ(selected[0], '\0');
        EXPECT_EQ(value, -1);
        EXPECT_EQ(name16[0], '\0');
        EXPECT_EQ(pending, 1);
        EXPECT_EQ(argument, 0);
        return calls >= stepsToFinish;
    }
    void crossUnused() override {}
    std::int32_t crossReserved() override { return 0; }
    void formatProgress(char*, std::int32_t) override {}
    std::int32_t calls = 0;
    std::int32_t stepsToFinish = 3;
};

// The field's interface: counts the pause-choice begins and ends and keeps what it is told.
class FieldDouble : public IGuiFieldInterface {
public:
    // Kept as a list, so a test sees the value and the number of notifications together.
    void notify(std::int32_t value) override { notices.push_back(value); }
    bool isRestartAllowed() override { return true; }
    void beginMenuPause() override { ++gPauseChoiceNotices; }
    void endMenuPause() override { ++ends; }
    std::vector<std::int32_t> notices;
    std::int32_t ends = 0;
};

// The interface owns the manager that the tests step, and holds plain pointers to the three
// doubles. The doubles are members of the fixture and are destroyed after TearDown, which deletes
// the interface first, so the pointers stay valid for the interface's whole life.
class GuiSequenceTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        gDeny = gDenyChanges = gPauseChoiceNotices = 0;
        gBusy = false;
        gTriggers.clear();
        // Hooks, package source and party database are in place before the interface is
        // initialized, so nothing the manager does from then on runs without them.
        GuiManager::SequenceHooks hooks;
        // A release lowers the level and anything else raises it. Starting a battle result from 0
        // therefore gives -1, while the save and the pause's main menu take it from 0 to 1 and
        // back.
        hooks.changeDenyCounter = [](bool release) {
            gDeny += release ? -1 : 1;
            ++gDenyChanges;
        };
        // Reads the level at the moment of the call, so a test can assign gDeny to play another
        // holder that still denies.
        hooks.denyCounter = [] { return gDeny; };
        hooks.setSaveBusy = [](bool busy) { gBusy = busy; };
        hooks.sendZoneTrigger = [](std::int32_t trigger) { gTriggers.push_back(trigger); };
        GuiManager::setSequenceHooks(hooks);
        packages()["system"] = package({{"gr103", systemWindowBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        db::DatabasePartyManager::createInstance();
        interface = new GuiInterface();
        interface->onInitialize();
        interface->resultInterface = &result;
        interface->crossInterface = &cross;
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
    }
    // The interface goes first, while the party database, hooks and packages it may use still
    // exist. Hooks and package source are static settings that outlive the fixture, so they are
    // replaced by empty ones here.
    void TearDown() override {
        interface->onTerminate();
        delete interface;
        db::DatabasePartyManager::destroyInstance();
        GuiManager::setSequenceHooks({});
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        GuiHeapTest::TearDown();
    }
    // One step is 0.05 seconds, so the loops below that allow 20 frames give a closing screen one
    // second. They are bounded so that a stuck sequence fails the following expectation instead of
    // hanging the run.
    void frame() { manager->update(0.05f); }
    // Fills the slot whose index equals the bag's size, the first one past its regular slots: for
    // a size of 10 these are 0 to 9, and the entry goes to 10. Switching it off writes an empty
    // name with a count of 0 to the same slot.
    static void overflow(std::int32_t bag, bool on) {
        db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
        bags.setEntry(bag, bags.getSize(bag), on ? FixedName::fromText("it_over") : FixedName{}, on ? 1 : 0);
    }
    // The pad's decision on that choice.
    static void choose(GuiMessageWindow* window, std::int32_t choice) {
        // The decision takes the choice under the cursor, so the cursor has to be placed first.
        // Both calls go straight to the window, without pad input.
        window->setCursorIndex(choice);
        window->decide();
    }
    // Null when no product has the name, which is how the tests recognise that the window is gone.
    GuiMessageWindow* choiceWindow() {
        return dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#PAUSECHOICE", true));
    }
    // The pause menu the choice stands over, as the pause screens leave it: open, shown.
    TestScreen* pauseMenu() {
        // Handed over to the manager, so no test deletes it. The name matters: the sequence is
        // expected to find this very object and to set and clear the hidden flag on its root.
        auto* menu = new TestScreen("#PAUSEMENU", 0, 0.0f, 0.0f);
        manager->addProduct(menu);
        menu->open(false, true);
        return menu;
    }
    // Paused in the pause menu with the choice armed; the next update builds the window.
    void armPauseChoice() {
        // The pause comes first because starting it can itself set the choice state, and because
        // an armed choice does not leave state 1 while the game is not paused.
        manager->setPauseMode(true, 0);
        manager->setPauseChoiceState(1);
    }

    // Created in SetUp and deleted in TearDown. The manager below is borrowed from it and must not
    // be used after that.
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    ResultDouble result;
    CrossDouble cross;
    FieldDouble field;
};

// The meanings are 0 for save, 1 for the main menu and 2 for cancel. With three choices the
// position equals the meaning; with two the save is missing, so the main menu moves to 0 and
// cancel to 1; with one only cancel is left, at 0. A meaning without a place in its row, or a
// count outside 1 to 3, gives -1.
TEST(GuiChoicePosition, MeaningsStandWhereTheTableRowOfTheCountPutsThem) {
    struct Case {
        std::int32_t count, meaning, position;
    } cases[] = {{3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {2, 1, 0}, {2, 2, 1}, {2, 0, -1},
                 {1, 2, 0}, {1, 0, -1}, {1, 1, -1}, {0, 2, -1}, {4, 0, -1}, {3, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GuiManager::choicePosition(c.count, c.meaning), c.position) << c.count << " " << c.meaning;
}

// Follows the state from 1, where the GUI's own screen runs, through 6, where the zone is awaited,
// to 0. The sequence reports itself idle in 6 as well as in 0, so idle does not mean that the zone
// has closed its result.
TEST_F(GuiSequenceTest, TheBattleResultWaitsForItsScreenThenForTheZoneWithEmptyBags) {
    api::startBattleResult(99, 7);
    EXPECT_EQ(manager->getResultState(), 1);
    EXPECT_EQ(gDeny, -1) << "lowered while the result shows";
    auto* screen = dynamic_cast<GuiBattleResult*>(manager->findProduct(manager->getBattleResultId(), true));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getAccessor(kAccessBattleResult), screen);
    EXPECT_FALSE(api::isResultSequenceIdle());
    frame();
    frame();
    EXPECT_EQ(manager->getResultState(), 1) << "the screen still runs";
    manager->startBattleResult(0);  // a second start makes no second screen
    EXPECT_EQ(manager->getBattleResultId(), screen->getId());
    // Pinned to the level of a single lowering, so the 0 expected after closing measures exactly
    // one raise, whatever the second start did to the counter.
    gDeny = -1;
    screen->close(false);
    for (int i = 0; i < 20 && manager->getResultState() == 1; ++i) frame();
    // Closed with every bag empty: no item page, and the sequence went on in the same step.
    EXPECT_EQ(manager->getResultState(), 6);
    EXPECT_EQ(manager->getBattleResultId(), -1);
    EXPECT_EQ(manager->getResultItemPageId(), -1);
    EXPECT_EQ(manager->getMainMenu(), nullptr);
    EXPECT_EQ(gDeny, 0) << "raised again";
    EXPECT_EQ(manager->getHudFlags() & 0x200u, 0u);
    frame();
    EXPECT_EQ(manager->findProductByName("#BattleResult", true), nullptr) << "destroyed";
    // The zone still holds its result: the GUI waits, idle for the zone, and the wait stays.
    EXPECT_EQ(manager->getResultState(), 6);
    EXPECT_TRUE(api::isResultSequenceIdle());
    EXPECT_EQ(manager->getResultState(), 6);
    // With the zone's consent one further step is enough to end the wait.
    result.closable = true;
    frame();
    EXPECT_EQ(manager->getResultState(), 0);
    EXPECT_TRUE(api::isResultSequenceIdle());
    EXPECT_EQ(gDeny, 0);
}

// The record is valid and has a midpoint but is otherwise left at its defaults. The start of the
// result is expected to print the battle's scene with the number padded to five digits, so sceneId
// 31 appears as btsc00031.
TEST_F(GuiSequenceTest, TheResultChecksTheBattlePostPositionOfAnUnplacedRecord) {
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo record;
    record.flags |= db::FieldEncounterInfo::kValid;
    record.midpoint = Varn::Kiva::Engine::Math::Vector{1.0f, 1.2f, 0.0f, 1.0f};
    db::FieldBattleApi::instance()->setEncounter(record);
    battle::BattleMain* battle = battle::createBattleMain();
    battle->sceneId = 31;
    // Must exist before the start below, whose debug output it collects.
    plat::os::testing::DebugOutputCapture capture;
    manager->startBattleResult(0);
    EXPECT_NE(capture.Text().find("<btsc00031>"), std::string::npos) << capture.Text();
    // The battle and the encounter database are not part of the fixture, so the test that made
    // them removes them.
    battle::destroyBattleMain();
    db::FieldBattleApi::destroyInstance();
}

// State 1 covers two screens in turn here: the result itself and then the item page. The step that
// finds the result closed also opens the page, so the state does not pass through 6 in between.
TEST_F(GuiSequenceTest, AnOverflowingBagOpensItsItemPageAfterTheResultAndTheSequenceWaitsForIt) {
    overflow(9, true);
    overflow(5, true);
    manager->startBattleResult(0);
    auto* screen = manager->findProduct(manager->getBattleResultId(), true);
    ASSERT_NE(screen, nullptr);
    screen->close(false);
    // Waits on the screen's id and not on the state, because the state stays at 1 when the item
    // page takes over.
    for (int i = 0; i < 20 && manager->getBattleResultId() >= 0; ++i) frame();
    ASSERT_EQ(manager->getBattleResultId(), -1);
    auto* page = dynamic_cast<GuiMainMenu*>(manager->getMainMenu());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(manager->getResultItemPageId(), page->getId());
    EXPECT_EQ(page->mode(), 21);
    EXPECT_EQ(page->page(), 9) << "bag 9 before bag 5";
    // The flag is what lets the test merely close the page: nobody destroys it explicitly, and it
    // is still expected to disappear.
    EXPECT_TRUE(page->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_EQ(manager->getResultState(), 1) << "the page still runs";
    frame();
    EXPECT_EQ(manager->getResultState(), 1);
    page->close(false);
    for (int i = 0; i < 20 && manager->getResultState() == 1; ++i) frame();
    EXPECT_EQ(manager->getResultState(), 6);
    EXPECT_EQ(manager->getResultItemPageId(), -1);
    // The sequence moves on in the step that sees the page closed; the page object itself is
    // looked for one step later.
    frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr) << "destroyed";
}

// The cancel comes while the state is 1 and the screen is up. It resets the sequence to 0 without
// touching the screen, so the later start has a running screen to wait for and returns to 1.
TEST_F(GuiSequenceTest, ACancelledResultWaitReturnsToIdleUnlessOnlyTheZoneIsAwaited) {
    manager->startBattleResult(0);
    manager->cancelResultWait();
    EXPECT_EQ(manager->getResultState(), 0);
    EXPECT_TRUE(manager->isResultSequenceIdle());
    // The screen itself is left to close on its own; a new start waits on it again.
    manager->startBattleResult(0);
    EXPECT_EQ(manager->getResultState(), 1);
}

TEST_F(GuiSequenceTest, TheFieldHearsThePauseEndAndTheNotificationsUnlessScreensWereSkipped) {
    manager->setPauseMode(true, 0);
    manager->setPauseMode(false, 0);
    EXPECT_EQ(field.ends, 1);
    // The flag 0x40 skips the pause screens and is passed on both calls. Since no menu pause
    // began, ends must stay at 1.
    manager->setPauseMode(true, 0x40);
    manager->setPauseMode(false, 0x40);  // the screens were skipped: nothing to end
    EXPECT_EQ(field.ends, 1);
    // The answer is 0 both with a field interface and, further down, without one, so it does not
    // tell whether anyone was notified.
    EXPECT_EQ(api::notifyFieldGui(7), 0);
    EXPECT_EQ(field.notices, std::vector<std::int32_t>{7});
    interface->fieldInterfaceB = nullptr;  // none registered: nothing is told
    manager->setPauseMode(true, 0);
    manager->setPauseMode(false, 0);
    EXPECT_EQ(api::notifyFieldGui(8), 0);
    EXPECT_EQ(field.ends, 1);
    EXPECT_EQ(field.notices.size(), 1u);
}

// A ready choice runs from 1 to 3 in a single update, is in 4 after the next, and stays in 4 until
// a decision is made. An unpaused game holds it at 1.
TEST_F(GuiSequenceTest, ThePauseChoiceWaitsForThePauseMenuThenOffersCancelFirst) {
    manager->setPauseChoiceState(1);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 1) << "not paused";
    armPauseChoice();
    frame();
    EXPECT_EQ(gPauseChoiceNotices, 1);
    EXPECT_EQ(manager->getPauseChoiceState(), 3) << "built in the same step";
    GuiMessageWindow* window = choiceWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->choiceCount(), 3);
    EXPECT_EQ(window->cursorIndex(), 2) << "on cancel";
    EXPECT_EQ(window->getDrawLayer(), 2u);
    // The window lives inside a pause, so it needs the flag that keeps a product updating while
    // the others stand still.
    EXPECT_TRUE(window->flags() & GuiProduct::kFlagKeepsRunning);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 4);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 4) << "no choice yet";
    choose(window, 2);
    frame();
    // Cancelling does not end the pause by itself. It leaves a request of 1 for whoever calls
    // consumePauseEndRequest, and the state and the window stay as they were.
    EXPECT_EQ(manager->getPauseEndRequest(), 1);
    EXPECT_EQ(manager->getPauseChoiceState(), 4);
    EXPECT_EQ(choiceWindow(), window) << "the window stays";
    EXPECT_EQ(api::consumePauseEndRequest(), 1);
}

TEST_F(GuiSequenceTest, ThePauseOpensItsMenuOnceAndItsEndLetsTheMenuGo) {
    manager->setPauseMode(true, 0x40);  // the screens skipped
    frame();
    EXPECT_EQ(manager->findProductByName("#PAUSEMENU", true), nullptr);
    manager->setPauseMode(false, 0);
    // Set to a later state on purpose, so that the 1 expected after the pause starts can only come
    // from setPauseMode.
    manager->setPauseChoiceState(4);
    manager->setPauseMode(true, 0);
    // The pause opens the key guide, and a guide closed or opening arms the choice.
    EXPECT_EQ(manager->getPauseChoiceState(), 1);
    GuiProduct* menu = manager->findProductByName("#PAUSEMENU", true);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getAccessor(kAccessPauseMenu), menu);
    EXPECT_TRUE(menu->flags() & GuiProduct::kFlagKeepsRunning);
    // The game is already paused; this repeated start must not add a second menu, which the lookup
    // after ten frames confirms.
    manager->setPauseMode(true, 0);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "it runs while paused";
    EXPECT_EQ(manager->findProductByName("#PAUSEMENU", true), menu) << "one menu";
    ASSERT_NE(menu->getRoot(), nullptr);
    manager->setPauseMenuVisible(false);
    EXPECT_TRUE(menu->isHiddenForDraw());
    manager->setPauseMenuVisible(true);
    EXPECT_FALSE(menu->isHiddenForDraw());
    manager->setPauseChoiceState(1);
    frame();
    ASSERT_NE(choiceWindow(), nullptr);
    manager->setPauseMode(false, 0);  // the pause's end takes the choice and the menu with it
    for (int i = 0; i < 20 && manager->findProductByName("#PAUSEMENU", true); ++i) frame();
    EXPECT_EQ(manager->findProductByName("#PAUSEMENU", true), nullptr);
    EXPECT_EQ(choiceWindow(), nullptr);
    // The next pause has an open menu of its own.
    manager->setPauseMode(true, 0);
    frame();
    menu = manager->findProductByName("#PAUSEMENU", true);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->stateByte(), GuiProduct::kClosed);
    // Closing the choice from outside lets its window go.
    manager->setPauseChoiceState(1);
    frame();
    ASSERT_NE(choiceWindow(), nullptr);
    // State 20 is the closing end of the sequence: the call sets it at once, and the window then
    // needs some frames to close and be destroyed.
    EXPECT_EQ(api::closePauseChoice(), 0);
    EXPECT_EQ(manager->getPauseChoiceState(), 20);
    for (int i = 0; i < 20 && choiceWindow(); ++i) frame();
    EXPECT_EQ(choiceWindow(), nullptr);
}

// The save runs through 12, waiting for the deny counter to reach 0, then 13, asking the cross
// interface again until it answers true, then 14, waiting for the save icon, and back to 2, which
// builds the window anew.
TEST_F(GuiSequenceTest, SavingRaisesTheDenyCounterOnceAndRebuildsTheWindowOnSave) {
    TestScreen* menu = pauseMenu();
    armPauseChoice();
    // The first frame builds the window and leaves state 3; the second reaches 4, the state in
    // which a decision is read.
    frame();
    frame();
    GuiMessageWindow* window = choiceWindow();
    ASSERT_NE(window, nullptr);
    choose(window, 0);
    gDeny = 1;  // something else denies: the save waits
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 12);
    EXPECT_EQ(manager->getLastPauseChoice(), 0);
    EXPECT_TRUE(menu->getRoot()->flags & kObjectHidden);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 12);
    EXPECT_FALSE(gBusy);
    gDeny = 0;
    // Cleared after the wait, so the two changes expected at the end are the sequence's own: one
    // raise to 1 before the save and one lowering to 0 after it.
    gDenyChanges = 0;
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 13);
    EXPECT_TRUE(gBusy);
    EXPECT_EQ(gDeny, 1);
    for (int i = 0; i < 10 && manager->getPauseChoiceState() == 13; ++i) frame();
    EXPECT_EQ(cross.calls, 3) << "asked until the save answered";
    EXPECT_EQ(manager->getPauseChoiceState(), 14);
    frame();  // no auto-save icon is up: the save is over
    EXPECT_EQ(manager->getPauseChoiceState(), 2);
    EXPECT_EQ(gDeny, 0);
    EXPECT_EQ(gDenyChanges, 2) << "raised once, lowered once";
    EXPECT_FALSE(gBusy);
    for (int i = 0; i < 10 && manager->getPauseChoiceState() != 4; ++i) frame();
    // Looked up again because the save replaces the window; the earlier pointer must not be used
    // any more.
    window = choiceWindow();
    ASSERT_NE(window, nullptr) << "rebuilt";
    EXPECT_EQ(manager->getPauseChoiceState(), 4);
    EXPECT_EQ(window->cursorIndex(), 0) << "on save";
    EXPECT_FALSE(menu->getRoot()->flags & kObjectHidden) << "the pause menu shown again";
}

// State 10 sends trigger 58 again in each step until a quit confirmation exists, and 11 waits for
// its answer. Declining goes back to 3 with the old window, confirming goes to 0.
TEST_F(GuiSequenceTest, LeavingAsksTheZoneUntilTheQuitConfirmationRunsAndDecliningResumesTheChoice) {
    armPauseChoice();
    frame();
    frame();
    GuiMessageWindow* window = choiceWindow();
    ASSERT_NE(window, nullptr);
    choose(window, 1);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 10);
    frame();
    frame();
    // Three frames have passed since the choice but there are two triggers, because the frame that
    // enters state 10 sends none.
    EXPECT_EQ(gTriggers, (std::vector<std::int32_t>{58, 58}));
    // The zone starts the quit confirmation (the choice steps first: one more trigger);
    // declining hands the same window back.
    EXPECT_EQ(manager->findRestartDialog(), nullptr);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 11);
    frame();
    EXPECT_EQ(gTriggers.size(), 3u) << "none while the confirmation is up";
    auto* confirm = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#PAUSERESTART2", true));
    // It was created by the findRestartDialog call above, which still answered null that time. The
    // zone's polling is played by that call, here and in the second round.
    ASSERT_NE(confirm, nullptr);
    choose(confirm, 1);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 3);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 4) << "the decided flag cleared";
    // The window is reused, so its earlier decision has to be forgotten. Left set, state 4 would
    // read the old choice and go straight back to 10.
    EXPECT_FALSE(window->isFinished(false));
    EXPECT_EQ(choiceWindow(), window);
    for (int i = 0; i < 20 && manager->findProductByName("#PAUSERESTART2", true); ++i) frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 4) << "waits for a new choice";
    // Leaving again and confirming ends the pause sequence.
    choose(window, 1);
    frame();
    for (int i = 0; i < 20 && manager->findProductByName("#PAUSERESTART2", true); ++i) frame();
    EXPECT_EQ(manager->findRestartDialog(), nullptr);
    frame();
    confirm = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#PAUSERESTART2", true));
    ASSERT_NE(confirm, nullptr);
    // Confirming closes what the field showed over the game.
    const std::int32_t emblem = api::showQuestDiscoveredEmblem(1, false);
    api::createFieldMenu();
    // Shown and checked first, so that the cleared flag after confirming proves a change.
    api::showHideFieldMenu(true, false);
    ASSERT_NE(manager->getHudFlags() & GuiManager::kHudFieldMenuShown, 0u);
    frame();
    choose(confirm, 0);
    frame();
    EXPECT_EQ(manager->getHudFlags() & GuiManager::kHudFieldMenuShown, 0u);
    ASSERT_NE(manager->findProduct(emblem, true), nullptr);
    // Only the state is compared: the emblem has left its active state but still exists while it
    // closes.
    EXPECT_NE(manager->findProduct(emblem, true)->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(manager->getPauseChoiceState(), 0);
    // 0 is the answer for a confirmed quit; a declined one polls as 2.
    EXPECT_EQ(manager->pollRestartDialog(), 0);
    for (int i = 0; i < 20 && choiceWindow(); ++i) frame();
    EXPECT_EQ(choiceWindow(), nullptr) << "destroyed by the end of the pause";
}

// The pad reaches only the focused window: the quit confirmation opened over the pause
// choice takes the focus from it (it used to lose it to the older window as it opened, so
// the player could answer neither), and the choice has it back once the answer is no.
TEST_F(GuiSequenceTest, TheQuitConfirmationTakesThePadFromThePauseChoiceAndDecliningGivesItBack) {
    armPauseChoice();
    frame();
    frame();
    GuiMessageWindow* window = choiceWindow();
    ASSERT_NE(window, nullptr);
    // The choice must really hold the focus before the confirmation opens, otherwise the test
    // would not show that the focus moves.
    for (int i = 0; i < 20 && manager->getFocusProduct() != window; ++i) frame();
    ASSERT_EQ(manager->getFocusProduct(), window);
    choose(window, 1);
    frame();
    EXPECT_EQ(manager->findRestartDialog(), nullptr);
    frame();
    auto* confirm = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#PAUSERESTART2", true));
    ASSERT_NE(confirm, nullptr);
    for (int i = 0; i < 30; ++i) frame();  // through its opening, which used to drop the focus
    EXPECT_EQ(manager->getFocusProduct(), confirm);
    // The active flag goes with the focus, so just one of the two windows may carry it.
    EXPECT_TRUE(confirm->flags() & GuiProduct::kFlagActive);
    EXPECT_FALSE(window->flags() & GuiProduct::kFlagActive);
    choose(confirm, 1);
    for (int i = 0; i < 30 && manager->findProductByName("#PAUSERESTART2", true); ++i) frame();
    ASSERT_EQ(manager->findProductByName("#PAUSERESTART2", true), nullptr);
    // The confirmation is already gone here; one more step lets the focus settle on the window
    // that remains.
    frame();
    EXPECT_EQ(manager->getFocusProduct(), window);
    EXPECT_EQ(manager->pollRestartDialog(), 2);
}

TEST_F(GuiSequenceTest, ClosingTheRestartWindowDeclinesOnlyOnceItIsActive) {
    api::closeRestartDialog();  // no window: nothing
    EXPECT_EQ(manager->getRestartState(), 0);
    GuiMessageWindow* window = manager->openRestartDialog("#PAUSERESTART");
    ASSERT_NE(window, nullptr);
    window->open(false, true);
    api::closeRestartDialog();
    // The request made while the window was still opening is dropped and not kept for later, which
    // is why it is repeated once the window is active.
    EXPECT_EQ(manager->getRestartState(), 0) << "not active yet";
    for (int i = 0; i < 10 && window->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(window->stateByte(), GuiProduct::kActive);
    api::closeRestartDialog();
    EXPECT_EQ(manager->getRestartState(), 11);
    EXPECT_EQ(window->stateByte(), GuiProduct::kClosing);
    // Closing from outside counts as an answer: the poll gives the same 2 as choosing no.
    EXPECT_EQ(api::pollRestartDialog(), 2);
}

TEST_F(GuiSequenceTest, TheMainMenuFromThePauseHidesThePauseUntilTheMenuIsGone) {
    // The main menu's pages read the language as they are built.
    struct RegionReady {
        // Tied to the scope of the test body, so the settings are reset even when an ASSERT leaves
        // the test early.
        RegionReady() {
            main::testing::resetRegionSettings();
            main::setLanguage(1);
            main::markRegionSettingsReady();
        }
        ~RegionReady() { main::testing::resetRegionSettings(); }
    } region;
    TestScreen* menu = pauseMenu();
    frame();
    api::requestPauseMainMenu();
    EXPECT_TRUE(api::isPauseMainMenuPhase());
    // Any level other than 0 holds the sequence in 17, before a menu is created.
    gDeny = 2;
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 17);
    EXPECT_EQ(manager->getMainMenu(), nullptr);
    gDeny = 0;
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 18);
    auto* mainMenu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu());
    ASSERT_NE(mainMenu, nullptr);
    EXPECT_EQ(mainMenu->mode(), 5);
    EXPECT_EQ(mainMenu->page(), -1);
    EXPECT_TRUE(mainMenu->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_TRUE(menu->getRoot()->flags & kObjectHidden);
    EXPECT_EQ(manager->getFieldMessagesVisible(), 0);
    EXPECT_TRUE(gBusy);
    // The test had set the level to 0, so this 1 is the sequence's own raise, held for as long as
    // the menu runs.
    EXPECT_EQ(gDeny, 1);
    frame();
    EXPECT_EQ(manager->getPauseChoiceState(), 18) << "the menu still runs";
    mainMenu->close(false);
    for (int i = 0; i < 20 && manager->getPauseChoiceState() == 18; ++i) frame();
    // The step that finds the menu finished undoes what opening it did: pause menu, field
    // messages, busy mark and deny counter are back as before, and the sequence is in its closing
    // state.
    EXPECT_EQ(manager->getPauseChoiceState(), 20);
    EXPECT_FALSE(api::isPauseMainMenuPhase());
    EXPECT_FALSE(menu->getRoot()->flags & kObjectHidden);
    EXPECT_EQ(manager->getFieldMessagesVisible(), 1);
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(gDeny, 0);
}

TEST_F(GuiSequenceTest, WithoutTheGameSideTheSequencesSayWhatIsAbsentOnceAndGoOn) {
    GuiManager::setSequenceHooks({});
    interface->resultInterface = nullptr;
    // Discards what was reported so far, so the text collected below comes from the two runs that
    // follow.
    reports();
    manager->startBattleResult(0);
    manager->findProduct(manager->getBattleResultId(), true)->close(false);
    // Without a result interface there is no zone to wait for, so the state goes on to 0 where it
    // would otherwise stop at 6.
    for (int i = 0; i < 20 && manager->getResultState() != 0; ++i) frame();
    EXPECT_EQ(manager->getResultState(), 0) << "no zone: nothing of its result is pending";
    manager->startBattleResult(0);
    manager->findProduct(manager->getBattleResultId(), true)->close(false);
    for (int i = 0; i < 20 && manager->getResultState() != 0; ++i) frame();
    const std::string said = reports();
    // An upper bound, not an exact count: two runs may add one line at most, and none is accepted
    // too, as when the absence was already reported before this test.
    EXPECT_LE(count(said, "[GUI] no deny counter: absent"), 1);
    EXPECT_LE(count(said, "[GUI] no result interface: absent"), 1);
}

}  // namespace
}  // namespace vireo::gui::test
