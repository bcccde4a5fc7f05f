/*
 * Exercises the manager directly, without the interface around it, on small test screens that
 * record their updates, notifications and deletion. make queues a screen as pending, and frame
 * runs one update, which works through the queued adds, destroys and focus changes before a test
 * looks at the list. Many checks therefore depend on the number of frames between a request and
 * its result. Where a screen logs to a local vector, that vector has to outlive the screen.
 */
#include "../GuiScreenFixture.h"

#include <thread>

namespace vireo::gui::test {
namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class GuiManagerCoreTest : public GuiScreenTest {};

TEST_F(GuiManagerCoreTest, ResetsGiveTheirValues) {
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    EXPECT_FLOAT_EQ(manager->getTimeScale(), 1.0f);
    EXPECT_EQ(manager->getPauseMode(), -1);
    EXPECT_EQ(manager->getEnabledInputMask(), 0xFFFFFFFFu);
    EXPECT_EQ(manager->getMenuBackgroundLayer(), 12);
    EXPECT_EQ(manager->getShopKind(), 10);
    EXPECT_EQ(manager->getWorldClockState(), 5);
    EXPECT_EQ(manager->getMainMenuExitCode(), -1);
    EXPECT_EQ(manager->getLastPauseChoice(), -1);
    EXPECT_EQ(manager->getFieldMessagesVisible(), 1);
    EXPECT_EQ(manager->getMissionIconId(95), -1);
    EXPECT_TRUE(manager->isScreenInputOn());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->getNaviMapShowMask()[i], 0xFF);
    const float* fade = manager->getDistanceFade();
    EXPECT_FLOAT_EQ(fade[0], 0.2f);
    EXPECT_FLOAT_EQ(fade[1], -0.2f);
    EXPECT_FLOAT_EQ(fade[2], -0.1f);
    EXPECT_FLOAT_EQ(fade[3], 3.0f);
    // Fields are moved off their reset values first, so that the checks after resetState prove a
    // real reset.
    manager->setHudFlags(0xFFFFu);
    manager->setTimeScale(2.0f);
    manager->resetState();
    EXPECT_EQ(manager->getHudFlags(), 0xFC00u);  // only the low ten bits are cleared
    EXPECT_FLOAT_EQ(manager->getTimeScale(), 1.0f);
    // The mask names the buttons to take away, not those to keep: 0xFF without 0x30 leaves 0xCF.
    manager->setInputMask(0x30);
    EXPECT_EQ(manager->maskInput(0xFF), 0xCFu);
}

// The second argument decides whether pending screens are searched as well. After one frame the
// screen is found with false too, since it has moved to the live list and the queue is empty. An
// unknown id or name gives null.
TEST_F(GuiManagerCoreTest, LookupsFindLiveScreensThenPendingOnes) {
    TestScreen* a = make("#a");
    EXPECT_EQ(manager->findProduct(a->getId(), true), a);  // still pending
    EXPECT_EQ(manager->findProductByName("#a", true), a);
    EXPECT_TRUE(manager->isProductPresentByName("#a"));
    EXPECT_EQ(manager->findProduct(-1, true), nullptr);
    EXPECT_EQ(manager->findProductByName("#none", true), nullptr);
    frame();
    EXPECT_EQ(manager->productCount(), 1u);
    EXPECT_EQ(manager->findProduct(a->getId(), false), a);
    EXPECT_EQ(manager->pendingCount(), 0u);
}

TEST_F(GuiManagerCoreTest, ACreatedThenDestroyedScreenIsLinkedAndDestroyedInOneUpdate) {
    std::vector<std::int32_t> deleted;
    TestScreen* a = make("#a");
    a->log = &deleted;
    const std::int32_t id = a->getId();
    // With false the destroy is only queued, so nothing is deleted yet. The add was queued earlier
    // and runs first, which lets the destroy find a live screen in the same frame.
    manager->destroyProduct(id, false);
    EXPECT_TRUE(deleted.empty());
    frame();
    EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
    EXPECT_EQ(manager->productCount(), 0u);
    EXPECT_EQ(manager->pendingCount(), 0u);
    // Destroying it again reports the double destruction.
    manager->destroyProduct(id, true);
    EXPECT_EQ(count(reports(), "GuiProductを多重破棄しました(id: " + std::to_string(id) + ")"), 1);
    // No screen has a negative id, so both calls just have to return without doing anything.
    manager->destroyProduct(-5, true);
    manager->cancelDestroyRequests(-5);
}

// _destroyProduct looks at live screens only. The pending one stays findable and is linked by the
// next frame as if nothing had been asked.
TEST_F(GuiManagerCoreTest, ImmediateDestroyIgnoresAPendingScreen) {
    TestScreen* a = make("#a");
    manager->_destroyProduct(a->getId());
    EXPECT_EQ(manager->findProduct(a->getId(), true), a);
    frame();
    EXPECT_EQ(manager->productCount(), 1u);
}

// Through the public destroy, a screen destroyed at once before its add is gone for good:
// the add never makes it live, and its id is free again.
TEST_F(GuiManagerCoreTest, AnImmediateDestroyOfAScreenMadeThisFrameTakesItBeforeItsAdd) {
    std::vector<std::int32_t> deleted;
    TestScreen* a = make("#a");
    a->log = &deleted;
    const std::int32_t id = a->getId();
    manager->destroyProduct(id, true);
    EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    EXPECT_FALSE(isProductIdLive(id));
    frame();
    EXPECT_EQ(manager->productCount(), 0u);
    EXPECT_EQ(manager->pendingCount(), 0u);
}

// Children go before their parent, down to the deepest, so the log reads grandchild, child,
// parent. Parent links may also form a loop: a and b name each other, and self names itself. Each
// screen must then be deleted exactly once instead of recursing without end.
TEST_F(GuiManagerCoreTest, ParentsDestroyTheirChildrenFirstAndCyclesEnd) {
    std::vector<std::int32_t> deleted;
    TestScreen* parent = make("#p");
    TestScreen* child = make("#c");
    TestScreen* grandchild = make("#g");
    TestScreen* a = make("#a");
    TestScreen* b = make("#b");
    TestScreen* self = make("#s");
    child->setParentId(parent->getId());
    grandchild->setParentId(child->getId());
    a->setParentId(b->getId());
    b->setParentId(a->getId());
    self->setParentId(self->getId());
    for (TestScreen* s : {parent, child, grandchild, a, b, self}) s->log = &deleted;
    frame();
    // The ids are taken before the screens go.
    const std::vector<std::int32_t> family = {grandchild->getId(), child->getId(), parent->getId()};
    manager->_destroyProduct(parent->getId());
    EXPECT_EQ(deleted, family);
    deleted.clear();
    // Both ids are read now because the call deletes both screens, after which the pointers are
    // dead. The log shows b first, since b counts as a child of a.
    const std::int32_t idA = a->getId(), idB = b->getId();
    manager->_destroyProduct(idA);
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{idB, idA}));
    deleted.clear();
    const std::int32_t idSelf = self->getId();
    manager->_destroyProduct(idSelf);
    EXPECT_EQ(deleted, std::vector<std::int32_t>{idSelf});
    EXPECT_EQ(manager->productCount(), 0u);
}

TEST_F(GuiManagerCoreTest, ASecondAddOfALiveScreenIsSkipped) {
    TestScreen* a = make("#a");
    TestScreen* b = make("#b");
    frame();
    manager->addProduct(a);
    frame();
    EXPECT_EQ(count(reports(), "is live already: add skipped"), 1);
    // The list is still a, b: the repeated add neither duplicates a nor moves it to the end.
    EXPECT_EQ(live(), (std::vector<GuiProduct*>{a, b}));
}

TEST_F(GuiManagerCoreTest, RequestsRunInArrivalOrderIncludingThoseQueuedDuringThePass) {
    // Sixteen damage pops, then a seventeenth: all stay. An eighteenth takes the seventeenth
    // in list order (the newest of the old ones) in the same pass.
    std::vector<TestScreen*> pops;
    for (int i = 0; i < 16; ++i) pops.push_back(make("#pop", kAccessDamagePop));
    frame();
    pops.push_back(make("#pop", kAccessDamagePop));
    frame();
    EXPECT_EQ(manager->productCount(), 17u);
    const std::int32_t seventeenth = pops[16]->getId();
    std::vector<std::int32_t> deleted;
    pops[16]->log = &deleted;
    make("#pop", kAccessDamagePop);
    // The add queues a destroy while the requests are being worked through, and that one is
    // handled before the pass ends. 17 live screens plus one added minus one destroyed leaves 17,
    // with nothing pending.
    frame();
    EXPECT_EQ(deleted, std::vector<std::int32_t>{seventeenth});
    EXPECT_EQ(manager->productCount(), 17u);
    EXPECT_EQ(manager->pendingCount(), 0u);
}

// Older and newer refer to list order, here a, b, c. When b lets go of the focus it moves to a;
// with a ruled out by setFocusable(false), it moves to c.
TEST_F(GuiManagerCoreTest, FocusMovesToTheOlderCandidateElseTheNewer) {
    TestScreen* a = make("#a");
    TestScreen* b = make("#b");
    TestScreen* c = make("#c");
    frame();
    for (TestScreen* s : {a, b, c}) s->open(true, false);
    manager->setFocusProduct(b, false);
    frame();
    ASSERT_EQ(manager->getFocusProduct(), b);
    EXPECT_NE(b->flags() & GuiProduct::kFlagActive, 0u);
    b->deactivate();
    frame();
    EXPECT_EQ(manager->getFocusProduct(), a);
    // Losing the focus also takes the input flag away, so b no longer counts as a receiver of
    // input.
    EXPECT_EQ(b->flags() & GuiProduct::kFlagInput, 0u);
    // With A not a candidate, the newer neighbour takes it.
    manager->setFocusProduct(b, false);
    frame();
    a->setFocusable(false);
    b->deactivate();
    frame();
    EXPECT_EQ(manager->getFocusProduct(), c);
    // Without a focus screen the newest candidate wins.
    c->setFocusable(false);
    c->deactivate();
    frame();
    // a and c are both ruled out by now, which leaves b. Having been deactivated earlier does not
    // stop a screen from getting the focus back.
    EXPECT_EQ(manager->getFocusProduct(), b);
}

TEST_F(GuiManagerCoreTest, WhilePausedOnlyKeepRunningScreensUpdateAndTakeTheFocus) {
    TestScreen* plain = make("#plain");
    TestScreen* running = make("#running");
    running->setFlags(GuiProduct::kFlagKeepsRunning, true);
    frame();
    plain->open(true, false);
    running->open(true, false);
    manager->setPauseMode(true, 0);
    EXPECT_EQ(manager->getPauseMode(), 0);
    const std::int32_t before = plain->updates, runningBefore = running->updates;
    // Pausing queues requests of its own, so the count is taken after it. An unchanged count then
    // shows that the refused focus change queued nothing.
    const std::uint32_t pending = manager->pendingCount();  // the pause menu's own requests
    manager->setFocusProduct(plain, true);                  // refused even with force
    EXPECT_EQ(manager->pendingCount(), pending);
    frame();
    EXPECT_EQ(plain->updates, before);
    EXPECT_EQ(running->updates, runningBefore + 1);
    EXPECT_EQ(manager->getFocusProduct(), running);  // the recompute skips the plain one
    manager->setPauseMode(false, 0);
    EXPECT_EQ(manager->getPauseMode(), -1);
}

// The late screen stands between the other two, so leaving it out of the first pass shows in the
// log as a, c. Both passes apply the time scale: 0.02 s at 0.5 gives 10 ms.
TEST_F(GuiManagerCoreTest, UpdatesRunInListOrderWithScaledTimeAndLateScreensInTheSecondPass) {
    std::vector<std::int32_t> order;
    TestScreen* a = make("#a");
    TestScreen* late = make("#late");
    TestScreen* c = make("#c");
    late->setFlags(GuiProduct::kFlagLateUpdate, true);
    for (TestScreen* s : {a, late, c}) s->order = &order;
    manager->setTimeScale(0.5f);
    frame(0.02f);
    EXPECT_EQ(order, (std::vector<std::int32_t>{a->getId(), c->getId()}));
    EXPECT_FLOAT_EQ(a->lastMs, 10.0f);
    order.clear();
    manager->updateLate(0.02f);
    EXPECT_EQ(order, std::vector<std::int32_t>{late->getId()});
    EXPECT_FLOAT_EQ(late->lastMs, 10.0f);
}

TEST_F(GuiManagerCoreTest, TheLargeFontChangeNotifiesEveryScreenOnceAndTheClockWraps) {
    TestScreen* a = make("#a");
    TestScreen* b = make("#b");
    frame();
    manager->setLargeFont(true);
    frame();
    // A second frame without another change must not notify again, hence the count of 1.
    frame();
    EXPECT_EQ(a->notifies, 1);
    EXPECT_EQ(b->notifies, 1);
    EXPECT_EQ(a->lastNotify, 1);
    manager->update(999.0f);
    manager->update(2.5f);
    // The clock wraps at 1000 s: three frames of 0.016 s, 999 s and 2.5 s add up to 1001.548,
    // which leaves 1.548.
    EXPECT_NEAR(manager->getGuiClock(), 1.548f, 1e-3f);
}

TEST_F(GuiManagerCoreTest, DestroyAllScreensKeepsPersistentOnesAndDestroyEveryScreenTakesAll) {
    std::vector<std::int32_t> deleted;
    TestScreen* keep = make("#keep");
    TestScreen* sign = make("#sign", kAccessFieldActionSign);
    TestScreen* other = make("#other");
    keep->setFlags(GuiProduct::kFlagPersistent, true);
    for (TestScreen* s : {keep, sign, other}) s->log = &deleted;
    frame();
    // The manager keeps this id apart from the screen list, so the mass destroy has to set it back
    // to -1 or it would name a screen that is gone.
    manager->setFieldActionSignId(sign->getId());
    const std::int32_t idSign = sign->getId(), idOther = other->getId(), idKeep = keep->getId();
    manager->destroyAllScreens();
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{idSign, idOther}));
    EXPECT_EQ(manager->getFieldActionSignId(), -1);
    EXPECT_EQ(live(), std::vector<GuiProduct*>{keep});
    make("#newer")->log = &deleted;
    frame();
    deleted.clear();
    // The newest screen is last in the list, so this is the one named #newer. destroyEveryScreen
    // works from the newest back and ignores the persistent flag, which gives newer, then keep.
    const std::int32_t idNewer = manager->lastProduct()->getId();
    manager->destroyEveryScreen();
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{idNewer, idKeep}));
}

TEST_F(GuiManagerCoreTest, CloseAndDestroyByNameEndsTheScreenOnceItsClosingEnds) {
    TestScreen* a = make("#a", 0, 0.0f, 0.0f);
    frame();
    a->open(true, false);
    frame();
    manager->closeAndDestroyProductByName("#a", false);
    // The auto-destroy flag is what turns the end of closing into a destroy request. One frame
    // finishes the closing and the next carries out the request, so the screen is still there in
    // between.
    EXPECT_NE(a->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    frame();  // closing ends and queues the destroy
    frame();
    EXPECT_EQ(manager->productCount(), 0u);
}

TEST_F(GuiManagerCoreTest, ANewAugurScreenTakesTheOldOnesThatDestroyThemselves) {
    std::vector<std::int32_t> deleted;
    TestScreen* old = make("#augur", kAccessAugur);
    TestScreen* kept = make("#augurKept", kAccessAugur);
    TestScreen* other = make("#other");
    old->setFlags(GuiProduct::kFlagAutoDestroy, true);
    for (TestScreen* s : {old, kept, other}) s->log = &deleted;
    frame();
    const std::int32_t idOld = old->getId();
    // Built with new instead of make because addAugurProduct does the adding itself. It destroys
    // the flagged old screen at once, before any frame, while the unflagged one is only reported
    // and the unrelated one is left alone.
    auto* fresh = new TestScreen("#augurNew", kAccessAugur);
    manager->addAugurProduct(fresh);
    EXPECT_EQ(deleted, std::vector<std::int32_t>{idOld});
    EXPECT_EQ(count(reports(), "[GuiManager::addAugurProduct] skip destroy product #augurKept"), 1);
    frame();
    EXPECT_EQ(live(), (std::vector<GuiProduct*>{kept, other, fresh}));
    manager->destroyEveryScreen();  // while the log still exists
}

// The special and the plain screen are created alike apart from their names. Only the special one
// gets the auto-destroy flag, so it disappears after closing, while the title menu and the plain
// screen close but stay in the list.
TEST_F(GuiManagerCoreTest, ClosingTheTitleMenuClosesItsSpecialScreenForGood) {
    TestScreen* title = make("#TitleMenu", kAccessTitleMenu, 0.0f, 0.0f);
    TestScreen* special = make("#TitleSp", 0, 0.0f, 0.0f);
    TestScreen* plain = make("#Plain", 0, 0.0f, 0.0f);
    frame();
    manager->closeProduct(title->getId(), true);
    EXPECT_EQ(title->stateByte(), GuiProduct::kClosing);
    EXPECT_NE(special->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    EXPECT_EQ(title->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    manager->closeProduct(plain->getId(), false);
    EXPECT_EQ(plain->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    frame();
    frame();
    EXPECT_EQ(live(), (std::vector<GuiProduct*>{title, plain}));
}

TEST_F(GuiManagerCoreTest, AnUninitialisedManagerDoesNotUpdate) {
    TestScreen* a = make("#a");
    manager->terminate();  // took the pending screen with it
    EXPECT_FALSE(manager->isInitialized());
    EXPECT_EQ(manager->pendingCount(), 0u);
    ASSERT_TRUE(createProductIds());  // the shutdown freed the id pool with the screens
    // This screen needs an id from the pool, which is why the pool is created again first. The add
    // is accepted, but without an initialized manager the frame neither links nor updates the
    // screen.
    TestScreen* b = make("#b");
    frame();
    EXPECT_EQ(manager->productCount(), 0u);
    EXPECT_EQ(b->updates, 0);
    (void)a;
}

TEST_F(GuiManagerCoreTest, DeletingTheManagerWithItsLockHeldStops) {
    // The death test runs its block in a child process, so the crash does not touch this process
    // or the fixture's manager. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            auto* other = new GuiManager();
            other->lock();
            delete other;
        },
        "lock was held");
}

TEST_F(GuiManagerCoreTest, AnotherThreadHoldingTheLockHoldsTheUpdateBack) {
    std::atomic<bool> held{false}, release{false}, updated{false};
    std::thread holder([&] {
        manager->lock();
        held = true;
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager->unlock();
    });
    while (!held) std::this_thread::yield();
    std::thread updater([&] {
        manager->update(0.016f);
        updated = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // update takes the manager's lock, so it cannot finish while another thread holds it. The
    // updater starts only after held is set, and the pause before this check gives it time to
    // reach the lock.
    EXPECT_FALSE(updated.load());
    release = true;
    holder.join();
    updater.join();
    EXPECT_TRUE(updated.load());
}

}  // namespace
}  // namespace vireo::gui::test
