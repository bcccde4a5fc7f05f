// The scene root's registries: object handles and their reuse, budgets, the object tree,
// names, time values, touched objects, elements, control slots and callback links.
#include <app/common/scene/core/SceneSingletons.h>

#include <atomic>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Drives the scene root's tables through the fixture's live scene_ and reads the results back by
// handle, list, count or message text. A handle holds a slot in its low 16 bits and a generation
// above them, so one kept past its object's removal stops resolving even when the slot is filled
// again. Frame times are renewed by running frames, which is why the interval and expiry checks
// call runFrames before they read. Some removals act at once, while others detach or hide the
// entry first and leave the rest to a posted command, so a check has to fit the stage it looks at.
TEST_F(SceneTest, FreshSceneHasTheWorldInSlotZeroAndTheDefaultCameraInSlotOne) {
    EXPECT_EQ(scene_->worldHandle(), 0);
    EXPECT_EQ(scene_->defaultCameraHandle(), 1);
    EXPECT_EQ(scene_->currentCameraHandle(), 1);
    EXPECT_EQ(scene_->currentCameraName(), name("default-camera"));
    ASSERT_NE(scene_->findObject(0), nullptr);
    EXPECT_NE(scene_->findObject(0)->asWorld(), nullptr);
    EXPECT_NE(scene_->findObject(1)->asCamera(), nullptr);
    EXPECT_EQ(scene_->rootObject(), scene_->findObject(0));
    EXPECT_EQ(scene_->findObject(1)->parent(), scene_->rootObject());
    EXPECT_EQ(Scene::getInstance(), scene_);
    EXPECT_TRUE(scene_->isApiEnabled());
    EXPECT_FLOAT_EQ(scene_->gravity(), -9.8f);
}

TEST_F(SceneTest, ConstructionEnsuresTheServiceSingletonsAndTheRegistryGoesWithTheScene) {
    EXPECT_NE(NativeFsmRegistry::getInstance(), nullptr);
    EXPECT_NE(WindCoordinator::getInstance(), nullptr);
    EXPECT_NE(PathSearchStorageManager::getInstance(), nullptr);
    EXPECT_NE(JumpTargetInfo::getInstance(), nullptr);
    WindCoordinator* wind = WindCoordinator::getInstance();
    // The fixture's own scene is deleted and replaced mid-test. Comparing with the pointer saved
    // above checks that the coordinator is still the same instance after the delete and again
    // after the second construction, not merely that one exists.
    delete scene_;
    EXPECT_EQ(NativeFsmRegistry::getInstance(), nullptr);
    EXPECT_EQ(WindCoordinator::getInstance(), wind);  // outlives the scene
    scene_ = new Scene;
    EXPECT_EQ(WindCoordinator::getInstance(), wind);  // not made twice
    EXPECT_STREQ(NativeFsmRegistry::machineName(3), "TreasureDefaultNativeFsm");
}

TEST_F(SceneTest, LookupsOfInvalidHandlesGiveNull) {
    // The last two values name the occupied slots 0 and 1, but with generations 2 and 1. Both live
    // objects have generation 0, so a lookup that compared only the low half would wrongly find
    // them.
    const std::int32_t cases[] = {-1, -2, 0x00000100, 0x00008000, 0x0000FFFF, 0x00020000, 0x00010001};
    for (std::int32_t handle : cases) EXPECT_EQ(scene_->findObject(handle), nullptr) << std::hex << handle;
    EXPECT_EQ(scene_->findActor(1), nullptr);  // a camera is no actor
}

TEST_F(SceneTest, RemovedSlotIsReusedWithAGenerationTwoHigher) {
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 4; ++i) handles.push_back(scene_->createObject(kSceneObjectNull));
    // Slots 0 and 1 are held by the world and the default camera, so the first free slot is 2.
    // These first handles have generation 0 and therefore equal their slot numbers.
    EXPECT_EQ(handles, (std::vector<std::int32_t>{2, 3, 4, 5}));
    scene_->lock(Scene::kObjectTableLock);
    EXPECT_EQ(scene_->removeObject(5), 1);
    EXPECT_EQ(scene_->removeObject(5), 0);  // stale now
    scene_->unlock(Scene::kObjectTableLock);
    EXPECT_EQ(scene_->findObject(5), nullptr);
    const std::int32_t again = scene_->createObject(kSceneObjectActor);
    // Slot 5 comes back with generation 2: 0x00020005, or 131077. The old handle 5 still names the
    // slot but not the generation, so it stays null below although the slot is occupied.
    EXPECT_EQ(again, (2 << 16) | 5);
    EXPECT_EQ(scene_->findObject(5), nullptr);
    EXPECT_NE(scene_->findActor(again), nullptr);
    // The per-type list must hold the full handle with its generation; the bare slot number 5
    // would no longer resolve.
    EXPECT_EQ(scene_->getTypeHandle(kSceneObjectActor, 0), again);
}

TEST_F(SceneTest, ActorBudgetWarnsAtItsLastSlotAndRefusesBeyondIt) {
    // The actor budget is 144. These 143 creations see counts 0 to 142 and stay silent; the next
    // one sees 143, still succeeds and warns, and the one after that is refused.
    for (int i = 0; i < 143; ++i) ASSERT_NE(scene_->createObject(kSceneObjectActor), -1);
    EXPECT_EQ(count(printed(), "ギリギリ"), 0u);
    EXPECT_NE(scene_->createObject(kSceneObjectActor), -1);  // count 143 = budget - 1
    std::string text = printed();
    EXPECT_EQ(count(text, "シーンオブジェクトのよ約数ギリギリです。type(1)"), 1u);
    EXPECT_EQ(count(text, "[Scene/959]"), 1u);
    // Taken before the refused creation, to show that a refusal uses up no object slot and adds
    // nothing to the actor list.
    const std::int32_t objects = scene_->objectCount();
    EXPECT_EQ(scene_->createObject(kSceneObjectActor), -1);
    text = printed();
    EXPECT_EQ(count(text, "シーンオブジェクトのよ約数超えました。type(1)"), 1u);
    EXPECT_EQ(count(text, "[Scene/970]"), 1u);
    EXPECT_EQ(scene_->objectCount(), objects);
    EXPECT_EQ(scene_->getTypeList(kSceneObjectActor).count, 144);
}

TEST_F(SceneTest, UnderFreezeObstaclesReportOnlyOnTheScreenList) {
    scene_->setFlagBits(Scene::kFlagFreeze, true);
    // The obstacle budget is 48: 47 creations are silent, the 48th warns and the 49th is refused.
    // The bracketed numbers differ from those of the actor test (956 and 968 against 959 and 970),
    // which tells the screen reports from the printed ones.
    for (int i = 0; i < 47; ++i) ASSERT_NE(scene_->createObject(kSceneObjectObstacle), -1);
    EXPECT_EQ(count(screenText(), "ギリギリ"), 0u);
    EXPECT_NE(scene_->createObject(kSceneObjectObstacle), -1);
    EXPECT_EQ(count(screenText(), "[Scene/956]シーンオブジェクトのよ約数ギリギリです。type(5)"), 1u);
    EXPECT_EQ(scene_->createObject(kSceneObjectObstacle), -1);
    EXPECT_EQ(count(screenText(), "[Scene/968]シーンオブジェクトのよ約数超えました。type(5)"), 1u);
    EXPECT_EQ(count(printed(), "シーンオブジェクト"), 0u);  // quiet: not printed
}

TEST_F(SceneTest, RemovingAnObjectMovesItsChildrenInOrderToTheEndOfItsParent) {
    const std::int32_t a = scene_->createObject(kSceneObjectNull);
    const std::int32_t b = scene_->createObject(kSceneObjectNull);
    const std::int32_t c1 = scene_->createObject(kSceneObjectNull);
    const std::int32_t c2 = scene_->createObject(kSceneObjectNull);
    scene_->linkObject(c2, a, 0);  // each link goes first: c1, c2
    scene_->linkObject(c1, a, 0);
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(a);
    scene_->unlock(Scene::kObjectTableLock);
    std::vector<std::int32_t> order;
    for (SceneObject* o = scene_->rootObject()->firstChild(); o; o = o->nextSibling())
        order.push_back(o->handle());
    // Before the removal the root holds 1, a, b, with c1 and c2 under a. Putting the children in
    // the place of a would give 1, c1, c2, b, and pushing them one by one to the front would
    // reverse them, so this order pins both the position and the sequence.
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, b, c1, c2}));
}

TEST_F(SceneTest, NameLookupSkipsEmptyNamesAndObjectsBeingDeleted) {
    const std::int32_t a = scene_->createObject(kSceneObjectNull);
    EXPECT_EQ(scene_->findObjectByName(FixedName{}), nullptr);  // unnamed objects exist
    scene_->findObject(a)->rename(name("crate"));
    EXPECT_EQ(scene_->findObjectByName(name("crate")), scene_->findObject(a));
    EXPECT_EQ(scene_->deleteObject(a), 0);  // command 2 carries no task id
    EXPECT_EQ(scene_->findObjectByName(name("crate")), nullptr);
    EXPECT_NE(scene_->findObject(a), nullptr);  // still found by handle until command 2 runs
}

TEST_F(SceneTest, TimeScaleIsKeptWithinItsRangeAndReadsZeroWhileTimeIsStopped) {
    const struct {
        std::int32_t set;
        std::int32_t kept;
    } cases[] = {{-5, 0}, {0, 0}, {1000, 1000}, {10000, 10000}, {20000, 10000}};
    // The scale is kept in thousandths and limited to 0 through 10000. So 20000 is stored as 10000
    // and reads as 10.0f, while -5 is stored as 0.
    for (const auto& c : cases) {
        scene_->setTimeScale(c.set);
        EXPECT_EQ(scene_->timeScalePermille(), c.kept) << c.set;
        EXPECT_FLOAT_EQ(scene_->getTimeScale(), c.kept / 1000.0f);
    }
    // The loop leaves the kept scale at 10000, so the zero read below can come only from the flag,
    // not from the stored value.
    scene_->setFlagBits(Scene::kFlagTimeStopped, true);
    EXPECT_FLOAT_EQ(scene_->getTimeScale(), 0.0f);
}

// Frames of the given ticks; the running frame's work of row 113.
void runFrames(Scene* scene, std::int32_t ticks, int frames) {
    // One millisecond is 300 ticks: 9900 ticks make a 33 ms frame and 300000 make one second.
    for (int i = 0; i < frames; ++i) scene->updateActors(ticks);
}

TEST_F(SceneTest, IntervalFrameComesToWholeFramesOfTheScaledTime) {
    // One frame has to run first, because the interval is converted to frames with the scaled
    // length of the current frame.
    runFrames(scene_, 9900, 1);  // 33 ms
    ASSERT_EQ(scene_->frameMsScaled(), 33);
    std::vector<std::uint32_t> hits;
    // At 33 ms a frame, interval 32 comes to 30 frames. Ninety consecutive counter values contain
    // exactly three multiples of 30 wherever the counter starts, so the hit count does not depend
    // on earlier frames. An interval of 0 answers true on each of them.
    for (int i = 0; i < 90; ++i) {
        EXPECT_TRUE(scene_->isIntervalFrame(0, 0));
        if (scene_->isIntervalFrame(0, 32)) hits.push_back(scene_->frameCounter());
        runFrames(scene_, 9900, 1);
    }
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[1] - hits[0], 30u);
    EXPECT_EQ(hits[2] - hits[1], 30u);
    EXPECT_EQ(hits[0] % 30, 0u);
    // The phase (its low byte only) shifts the hits.
    EXPECT_EQ(scene_->isIntervalFrame(0x100 + 1, 32), (scene_->frameCounter() + 1) % 30 == 0);
}

TEST_F(SceneTest, IntervalFrameWithoutScaledTimeAnswersTrue) {
    // A frame with no scaled time gives no length to convert the interval with, so the answer
    // falls back to true. A scale of 0 is one way to get there. The scale is then put back to 1000
    // so that the second case rests on the pause alone.
    scene_->setTimeScale(0);
    runFrames(scene_, 9900, 3);
    ASSERT_EQ(scene_->frameMsScaled(), 0);
    EXPECT_TRUE(scene_->isIntervalFrame(0, 32));
    scene_->setTimeScale(1000);
    scene_->setPaused(true);
    runFrames(scene_, 9900, 1);
    EXPECT_TRUE(scene_->isIntervalFrame(3, 1000));
    scene_->setPaused(false);
    runFrames(scene_, 300, 2);  // 1 ms: an interval of 2^32 - 1 comes to more frames than 32 bits hold
    ASSERT_EQ(scene_->frameMsScaled(), 1);
    EXPECT_TRUE(scene_->isIntervalFrame(0, -1));
}

TEST_F(SceneTest, FrameMillisecondsStopAtOneThousand) {
    runFrames(scene_, 360000, 1);  // 1,200 ms
    EXPECT_EQ(scene_->frameMs(), 1000);
    EXPECT_EQ(scene_->frameMsScaled(), 1000);
    // The limit applies before the scale: 1200 ms is cut to 1000 and then halved to 500, where
    // scaling first would give 600. The totals add the limited values, 1000 + 1000 unscaled and
    // 1000 + 500 scaled.
    scene_->setTimeScale(500);
    runFrames(scene_, 360000, 1);
    EXPECT_EQ(scene_->frameMsScaled(), 500);
    EXPECT_EQ(scene_->totalMs(), 2000);
    EXPECT_EQ(scene_->totalMsScaled(), 1500);
}

TEST_F(SceneTest, TouchedObjectsFillFromTheLastEntryAndExpireAfterFiveSeconds) {
    // The result is the entry used. There are three, taken from index 2 downwards; an object noted
    // again gets its present entry back instead of a second one, and 3, one past the last index,
    // means that none was free.
    EXPECT_EQ(scene_->noteTouchedObject(7), 2);
    EXPECT_EQ(scene_->noteTouchedObject(8), 1);
    EXPECT_EQ(scene_->noteTouchedObject(7), 2);
    EXPECT_EQ(scene_->noteTouchedObject(9), 0);
    EXPECT_EQ(scene_->noteTouchedObject(10), 3);  // none free
    // A frame counts for at most 1000 ms, so five seconds cannot pass in one long frame. After
    // four one-second frames the entries still hold; the fifth frees them and they read -1.
    for (int second = 0; second < 4; ++second) {
        runFrames(scene_, 300000, 1);
        scene_->tickTouchedObjects();
    }
    EXPECT_EQ(scene_->touchedObject(2), 7);
    runFrames(scene_, 300000, 1);
    scene_->tickTouchedObjects();
    EXPECT_EQ(scene_->touchedObject(0), -1);
    EXPECT_EQ(scene_->touchedObject(1), -1);
    EXPECT_EQ(scene_->touchedObject(2), -1);
}

TEST_F(SceneTest, ElementsHangOnTheirOwnerOrTheWorldAndNeverOnAStaleOwner) {
    const std::int32_t before = scene_->elementCount();
    // Generation 5 of slot 9 was never handed out. The creation must fail before it takes an
    // element slot, which the unchanged count shows.
    EXPECT_EQ(scene_->createElement(kSceneElementSound, 0x00050009), -1);
    EXPECT_EQ(scene_->elementCount(), before);
    // Owner -1 stands for the world: the element goes on the root object's list, yet it keeps -1
    // as its owner handle and not the world's handle 0.
    const std::int32_t onWorld = scene_->createElement(kSceneElementEffect, -1);
    ASSERT_NE(onWorld, -1);
    EXPECT_EQ(scene_->rootObject()->firstElement(), scene_->findElement(onWorld));
    EXPECT_EQ(scene_->findElement(onWorld)->ownerHandle(), -1);

    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    const std::int32_t first = scene_->createElement(kSceneElementConstraint, object);
    const std::int32_t second = scene_->createActorElement(object, name("c001"));
    // The later element goes behind the earlier one, so the head of the owner's list does not
    // change.
    EXPECT_EQ(scene_->findObject(object)->firstElement()->handle(), first);
    EXPECT_EQ(scene_->releaseActorElementModels(name("c001")), 0);  // no model is ever loaded yet

    // The result does not tell whether something was removed: -1 gives 0, while a stale handle
    // gives 1 just as a real removal does. Callers who need to know must look the element up.
    EXPECT_EQ(scene_->removeElement(-1), 0);
    EXPECT_EQ(scene_->removeElement(0x00070003), 1);  // stale: nothing happens
    EXPECT_EQ(scene_->removeElement(onWorld), 1);
    EXPECT_EQ(scene_->rootObject()->firstElement(), nullptr);  // not left pointing at it
    EXPECT_EQ(scene_->findElement(onWorld), nullptr);

    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(object);  // takes its elements with it
    scene_->unlock(Scene::kObjectTableLock);
    EXPECT_EQ(scene_->findElement(first), nullptr);
    EXPECT_EQ(scene_->findElement(second), nullptr);
    EXPECT_EQ(scene_->elementCount(), before);
}

TEST_F(SceneTest, ReleasingAnElementDetachesItOnceAndPostsCommandThree) {
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    const std::int32_t element = scene_->createElement(kSceneElementSound, object);
    scene_->releaseElement(element);
    // The first release has already taken the element off its owner's list and posted the removal.
    // A repeat must post nothing, or the count below would be 2.
    scene_->releaseElement(element);  // already released
    EXPECT_EQ(scene_->findObject(object)->firstElement(), nullptr);
    EXPECT_EQ(scene_->commandListCount(0), 1);
    // Releasing only queues the final removal; running the command list carries it out, after
    // which the handle no longer resolves.
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(element), nullptr);
}

TEST_F(SceneTest, ControlSlotsAndCallbacksKeepGenerationCheckedHandles) {
    EXPECT_EQ(scene_->findControlSlot(-1), nullptr);
    auto* record = new SceneObjectControlBase;
    const std::int32_t h = scene_->addControlSlot(record);
    EXPECT_EQ(scene_->findControlSlot(h), record);
    EXPECT_EQ(scene_->getControlOwner(h), -1);
    scene_->setControlOwner(h, 1, true);
    EXPECT_EQ(scene_->getControlOwner(h), 1);
    EXPECT_TRUE(scene_->removeControlSlot(h));
    EXPECT_FALSE(scene_->removeControlSlot(h));
    EXPECT_EQ(scene_->findControlSlot(h), nullptr);
    const std::int32_t again = scene_->addControlSlot(new SceneObjectControlBase);
    // Control slots follow the object table's rule: the same slot returns with its generation
    // raised by 2, so h stays stale.
    EXPECT_EQ(again, h + (2 << 16));
    EXPECT_TRUE(scene_->removeControlSlot(again));

    auto* callback = new RecordingCallback;
    const std::int32_t c = scene_->addCallback(callback);
    EXPECT_EQ(scene_->findCallback(c), callback);
    // removeCallback only takes the callback out of the table. The object remains the caller's,
    // hence the delete below; destroyCallback, by contrast, disposes of the object too.
    EXPECT_TRUE(scene_->removeCallback(c));
    EXPECT_EQ(scene_->findCallback(c), nullptr);
    delete callback;
}

using SceneDeathTest = SceneTest;

TEST_F(SceneDeathTest, ControlSlotOutsideTheTableStops) {
    // Each death statement runs in a child process, so the fixture's scene is intact for the next
    // one. Handle -1 is an accepted "none" that gives null, whereas index 544 lies past the table
    // and ends the process.
    EXPECT_DEATH(scene_->findControlSlot(544), "outside the table");
    EXPECT_DEATH(scene_->createElement(7, -1), "unknown element type");
    EXPECT_DEATH(scene_->getTypeList(6), "no object list");
}

TEST_F(SceneDeathTest, DestroyingACallbackFreesItsSlotAndAnInUseOneStops) {
    auto* callback = new RecordingCallback;
    const std::int32_t h = scene_->addCallback(callback);
    // A nonzero use count forbids destruction. The refused attempt dies in the child process only,
    // so here the callback is still registered and can be destroyed once the count is back to 0.
    callback->useCount = 1;
    EXPECT_DEATH(scene_->destroyCallback(h), "in use");
    callback->useCount = 0;
    scene_->destroyCallback(h);
    EXPECT_EQ(scene_->findCallback(h), nullptr);  // the table does not keep the destroyed callback
    EXPECT_EQ(scene_->callbackCount(), 0);
    EXPECT_DEATH(scene_->destroyCallback(h), "not registered");
}

TEST_F(SceneTest, UnlinkCallbackRemovesEveryMatchOfItsList) {
    // Removal matches the first three arguments and ignores the fourth, so the links ending in 0
    // and in 9 both go from list 3. The link with 2 as its second argument and the one in list 4
    // stay.
    scene_->linkCallback(5, 1, 3, 0);
    scene_->linkCallback(5, 2, 3, 0);
    scene_->linkCallback(5, 1, 3, 9);
    scene_->linkCallback(5, 1, 4, 0);
    EXPECT_EQ(scene_->linkCount(3), 3);
    EXPECT_TRUE(scene_->unlinkCallback(5, 1, 3));
    EXPECT_EQ(scene_->linkCount(3), 1);
    EXPECT_EQ(scene_->linkCount(4), 1);
    EXPECT_FALSE(scene_->unlinkCallback(5, 1, 3));
}

TEST_F(SceneTest, PausingAControlHoldsItsWorkerOnceAndResumingReleasesItOnce) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    const std::int32_t h = addControl(1, &control, 4);
    SceneObjectControlBase* record = scene_->findControlSlot(h);
    // The semaphore starts at its maximum of 1. The first pause takes that count; a second wait
    // would find 0 and block, so a pause that was not guarded by the paused flag would hang here.
    const std::uint64_t worker = ThreadUtil::createSemaphore(1, 1);
    record->entries->workerSignal = worker;
    scene_->pauseControl(h);  // takes the worker's count
    scene_->pauseControl(h);  // already paused: no second wait
    EXPECT_TRUE(record->flags & SceneObjectControlBase::kFlagPaused);
    scene_->runControlGroup(4, 0);
    EXPECT_TRUE(journal.empty());
    scene_->resumeControl(h);
    scene_->resumeControl(h);
    // The failed release proves that the count is back at 1. Had the resume not returned it, this
    // call would succeed.
    EXPECT_FALSE(ThreadUtil::releaseSemaphore(worker, 1));  // at its maximum: released once
    scene_->runControlGroup(4, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"c@4"}));
    // The record stays in the scene after the test body, so it must let go of the semaphore before
    // the handle is closed.
    record->entries->workerSignal = 0;
    ThreadUtil::closeHandle(worker);
}

// The control waits, inside its update, until the remover has slept twice.
std::atomic<int> gSleeps{0};

// Holds a group entry in its running state for as long as the removal needs to be seen waiting. It
// sleeps through the standard library, so its own waits do not reach the sleep hook and are not
// counted.
class BlockingControl : public ISceneObjectControl {
public:
    // Set on the thread that runs the group and polled by the remover, which must not start before
    // the entry is running; otherwise it could remove the entry without waiting.
    std::atomic<bool> entered{false};
    void update(SceneObject*, std::int32_t, std::int32_t) override {
        entered = true;
        // The limit of 10000 one-millisecond waits lets the test fail after some ten seconds,
        // instead of hanging, if the remover never sleeps twice.
        for (int i = 0; i < 10000 && gSleeps.load() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST_F(SceneTest, RemovingARunningGroupEntryWaitsInOneMillisecondSteps) {
    gSleeps = 0;
    testing::setSleepHook([](std::uint32_t ms) {
        EXPECT_EQ(ms, 1u);
        ++gSleeps;
        std::this_thread::yield();
    });
    BlockingControl control;
    const std::int32_t h = addControl(1, &control, 6);
    std::atomic<bool> removed{false};
    // The remover has to be started before the group runs, since runControlGroup below does not
    // return until update has seen two sleeps. It uses locals by reference, so it must be joined
    // before they are read or go out of scope.
    std::thread remover([&] {
        while (!control.entered) std::this_thread::yield();
        removed = scene_->removeControlFromGroup(h, 6, 0);
    });
    scene_->runControlGroup(6, 0);
    remover.join();
    EXPECT_TRUE(removed);
    EXPECT_GE(gSleeps.load(), 2);
    EXPECT_EQ(scene_->controlGroupCount(6), 0);
    // Its last entry gone, the object dropped the control, which is now up for deletion.
    EXPECT_TRUE(scene_->findControlSlot(h)->flags & SceneObjectControlBase::kFlagReleased);
    EXPECT_EQ(scene_->commandListCount(0), 1);
}

}  // namespace
}  // namespace vireo::scene::test
