// Scene commands: the record, posting to the lists, the drains and their order, retries,
// task ids, the pool with its in-flight limit, and the object requests that post commands.
#include <util/lib_sys/AppThread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Ids in the order the drains ran them. A test that installs its own observer replaces
// recordCommand, so this stays empty unless that observer fills it.
std::vector<std::int32_t> gRan;
std::int32_t gPostDuringRun = -1;  // posted to list 0 when command 57 runs
std::int32_t gRetryOnce = -1;      // this id asks for a retry the first time it runs

// Called from inside a drain with the record being run, so it can post more work or change the
// record's flags before the drain decides what to do with it. Both hooks are one-shot: each sets
// its global back to -1, so a command that runs a second time is just recorded.
void recordCommand(Scene& scene, SceneCommand& record) {
    gRan.push_back(record.id);
    if (record.id == 57 && gPostDuringRun >= 0) {
        SceneCommand* more = scene.allocCommand();
        scene.postCommand(more->construct(gPostDuringRun), true);
        gPostDuringRun = -1;
    }
    if (record.id == gRetryOnce) {
        record.flags |= SceneCommand::kFlagRetry;
        gRetryOnce = -1;
    }
}

class SceneCommandTest : public SceneTest {
protected:
    // The globals outlive a test, so each one starts by clearing them; a leftover hook would add
    // or retry a command in the next test.
    void SetUp() override {
        SceneTest::SetUp();
        gRan.clear();
        gPostDuringRun = -1;
        gRetryOnce = -1;
        testing::setCommandObserver(recordCommand);
    }
    // Takes a record, puts arg in slot 0 and queues it on the given list. The result is the
    // command's task id, or 0 for an id that gets none.
    std::uint32_t postTo(std::int32_t list, std::int32_t id, std::int32_t arg = 0) {
        SceneCommand* record = scene_->allocCommand();
        return scene_->postToList(list, record->construct(id, SceneValue16::ofInt(arg)), true);
    }
};

TEST(SceneCommandRecord, SlotsHoldWordsNamesVectorsPointersAndTheMatrixForm) {
    SceneCommand record;
    // Both flags are set before construct to show that it masks the old flags and does not simply
    // zero them.
    record.flags = SceneCommand::kFlagCounted | SceneCommand::kFlagRetry;
    const int owned = 5;
    record.construct(160, SceneValue16::ofInt(-7), SceneValue16::ofName(name("z_idle1")),
                     SceneValue16::ofVector({1.0f, 2.0f, 3.0f, 4.0f}), SceneValue16::ofPointer(&owned));
    EXPECT_EQ(record.id, 160);
    EXPECT_EQ(record.flags, SceneCommand::kFlagCounted);  // retry cleared, counted kept
    EXPECT_EQ(record.arg(0), -7);
    // An integer fills the first word of its slot and leaves the second at zero.
    EXPECT_EQ(record.slots[0].words[1], 0u);
    EXPECT_EQ(record.slots[1].asName(), name("z_idle1"));
    // Sort-key form: each 8-byte half byte-reversed, so "z_idle1" starts 00 '1' 'e' 'l' 'd' 'i' '_' 'z'.
    EXPECT_EQ(record.slots[1].words[0], 0x6C653100u);
    // The other half of the key: 'd' 'i' '_' 'z' lie in memory as 64 69 5F 7A, which a
    // little-endian read turns into 0x7A5F6964.
    EXPECT_EQ(record.slots[1].words[1], 0x7A5F6964u);
    EXPECT_FLOAT_EQ(record.slots[2].asVector().z, 3.0f);
    EXPECT_EQ(record.slots[3].asPointer(), &owned);  // every bit of a 64-bit pointer

    Varn::Kiva::Engine::Math::Matrix44 m;
    // Row r holds 4r to 4r+3, so every element differs and row 3 is 12, 13, 14, 15.
    for (int r = 0; r < 4; ++r) m.row[r] = {r * 4.0f, r * 4.0f + 1, r * 4.0f + 2, r * 4.0f + 3};
    record.constructWithMatrix(58, 0x00020007, m);
    Varn::Kiva::Engine::Math::Matrix44 out;
    std::int32_t handle = 0;
    record.readMatrix(&out, &handle);
    EXPECT_EQ(handle, 0x00020007);
    EXPECT_FLOAT_EQ(out.row[3].z, 14.0f);
    // This element went in as 15 and comes back as 1, so a matrix whose last element is not 1 does
    // not survive the round trip.
    EXPECT_FLOAT_EQ(out.row[3].w, 1.0f);
    record.dispose();
    EXPECT_EQ(record.id, -2);
    EXPECT_EQ(record.arg(0), 0);
}

TEST_F(SceneCommandTest, ListOneRunsBeforeListZeroAndPostsDuringTheRunRunInIt) {
    // 62 is posted while 57 runs and 82 is already queued, so it lands behind 82. 140 was posted
    // last but runs first, because list 1 is drained before list 0.
    gPostDuringRun = 62;
    postTo(0, 57);
    postTo(0, 82);
    postTo(1, 140);
    scene_->runMainCommandLists();
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{140, 57, 82, 62}));
    // Zero shows that the drain goes on until the list is empty, including what was added during
    // it. A retried command is treated differently: it waits for the next drain.
    EXPECT_EQ(scene_->commandListCount(0), 0);
    EXPECT_TRUE(scene_->isCommandDrainComplete());
}

TEST_F(SceneCommandTest, EachListDrainsAtItsOwnCall) {
    postTo(2, 40);
    postTo(3, 163);
    postTo(4, 205);
    // The lists are drained in the reverse of the posting order, so the recorded order can come
    // only from these calls.
    scene_->runCommandList(4);
    scene_->runCommandList(3);
    scene_->runCommandList(2);
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{205, 163, 40}));
}

TEST_F(SceneCommandTest, RetriedCommandRunsAgainBehindTheQueuedOnesAndKeepsItsTaskId) {
    gRetryOnce = 56;
    const std::uint32_t task = postTo(0, 56);
    ASSERT_NE(task, 0u);
    postTo(0, 57);
    postTo(0, 82);
    scene_->runMainCommandLists();
    // 56 asked for a retry but appears once here. It went to the back of the list without running
    // again in this drain, so a command that keeps asking cannot hold a drain open.
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{56, 57, 82}));
    EXPECT_EQ(scene_->commandListCount(0), 1);  // back behind, for the next drain
    EXPECT_EQ(scene_->lastRunCount(0), 1);
    EXPECT_TRUE(scene_->isKnownTaskId(task));
    scene_->runMainCommandLists();
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{56, 57, 82, 56}));
    // The second run did not ask for a retry, so the command is finished and its task id is
    // released.
    EXPECT_FALSE(scene_->isKnownTaskId(task));
}

TEST_F(SceneCommandTest, TaskIdsComeWithTheirSixCommandsOnly) {
    // The first group gets an id at posting time, before anything has run. The second group is
    // queued just the same, so 0 there means "no task id" and not a failed post.
    for (std::int32_t id : {56, 70, 93, 94, 136, 227}) EXPECT_NE(postTo(0, id), 0u) << id;
    for (std::int32_t id : {0, 2, 57, 140, 201, 253}) EXPECT_EQ(postTo(0, id), 0u) << id;
}

// The observer below captures nothing, so the fence id and the results pass through these globals.
std::uint32_t gFence = 0;
std::vector<bool> gFenceLive;

TEST_F(SceneCommandTest, FenceReleasesItsIdOnlyAfterTheCommandsBeforeIt) {
    gFenceLive.clear();
    // While each 57 runs, this asks whether the fence's id is still known. 227 is left out because
    // its own run is what ends the id.
    testing::setCommandObserver([](Scene& scene, SceneCommand& record) {
        if (record.id != 227) gFenceLive.push_back(scene.isKnownTaskId(gFence));
    });
    for (int i = 0; i < 10; ++i) postTo(0, 57, i);
    // Posted last, so ten commands stand before it, and stored before the drain because the
    // observer reads it.
    gFence = postTo(0, 227);
    EXPECT_TRUE(scene_->isKnownTaskId(gFence));
    scene_->runMainCommandLists();
    EXPECT_EQ(gFenceLive, std::vector<bool>(10, true));
    EXPECT_FALSE(scene_->isKnownTaskId(gFence));
}

TEST_F(SceneCommandTest, RefusedAndNoOpIdsAreAcceptedQuietlyOrLoggedOnce) {
    for (std::int32_t id : {148, 149, 194, 218, 226, 235, 252, 260, 0}) postTo(0, id);
    postTo(0, 270);  // every id has its row now: none falls through to the placeholder
    postTo(0, 270);
    scene_->runMainCommandLists();
    const std::string text = printed();
    EXPECT_LE(count(text, "scene command 148"), 1u);
    EXPECT_EQ(count(text, "has no handler yet"), 0u);
    EXPECT_EQ(count(text, "scene command 194"), 0u);
}

using SceneCommandDeathTest = SceneCommandTest;

TEST_F(SceneCommandDeathTest, IdsWithoutAHandlerStop) {
    // EXPECT_DEATH runs its statement in a child process, so the stop and the posted command leave
    // this scene untouched and the loop can go on. The ids cover gaps inside the range, one above
    // it and a negative one.
    for (std::int32_t id : {32, 37, 153, 259, 300, -5}) {
        EXPECT_DEATH(
            {
                postTo(0, id);
                scene_->runMainCommandLists();
            },
            "has no handler")
            << id;
    }
    EXPECT_DEATH(scene_->postCommand(nullptr, true), "null command record");
    EXPECT_DEATH(scene_->waitCommandDrain(), "not offered");
}

TEST_F(SceneCommandTest, ExhaustedPoolOnTheMainThreadGivesNoRecordAndTheApiCallAnswersZero) {
    // Takes records until allocCommand answers null. On the main thread an empty pool ends the
    // loop at once, where a worker over its limit would wait.
    std::vector<SceneCommand*> held;
    while (SceneCommand* record = scene_->allocCommand()) held.push_back(record);
    EXPECT_EQ(held.size(), Scene::kCommandPoolSize);
    std::string text = printed();
    EXPECT_EQ(count(text, "scene command の数をオーバー\n"), 1u);
    EXPECT_EQ(count(text, "dump scene command\n"), 1u);
    EXPECT_EQ(count(text, "--- dummp_object -----\n"), 1u);
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    // The deletion needs a record for command 2 and there is none, so it answers 0, queues nothing
    // and leaves the object unmarked. Marking it first would make every later request look like a
    // repeat, and the object would stay for good.
    EXPECT_EQ(scene_->deleteObject(object), 0);
    EXPECT_EQ(count(printed(), "command 2 dropped: no command record"), 1u);
    EXPECT_EQ(scene_->commandListCount(0), 0);
    EXPECT_FALSE(scene_->findObject(object)->isBeingDeleted());  // not deleted: may be asked again
    // The records must go back before the second request, which needs one of them and now posts
    // normally.
    for (SceneCommand* record : held) scene_->freeCommand(record);
    EXPECT_EQ(Scene::freeCommandCount(), Scene::kCommandPoolSize);
    scene_->deleteObject(object);
    EXPECT_EQ(scene_->commandListCount(0), 1);
}

// A game thread that takes `want` counted records into its fixed array.
struct Taker {
    // One more than the 1,025 counted records that may be in flight, so the last request is the
    // one that has to wait.
    static constexpr std::int32_t kWant = 1026;
    Scene* scene = nullptr;
    SceneCommand* held[kWant] = {};
    // Stored after held[i] is written, so a thread that reads n here may also read the first n
    // entries of held.
    std::atomic<std::int32_t> taken{0};
    std::atomic<bool> done{false};
    // The thread entry gets its argument as two 32-bit words, so the pointer is put together
    // again: low 0x34567890 and high 0x00007F12 give 0x00007F1234567890.
    static void run(std::uint32_t low, std::uint32_t high) {
        auto* self = reinterpret_cast<Taker*>(static_cast<std::uintptr_t>(high) << 32 | low);
        for (std::int32_t i = 0; i < kWant; ++i) {
            // With i at 1025 this call blocks, which leaves taken at 1025 until another thread
            // frees a counted record.
            self->held[i] = self->scene->allocCommand();
            self->taken.store(i + 1);
        }
        self->done = true;
    }
};

// Polls about once a millisecond, for at least ten seconds before giving up. The test is tried
// once more after the last sleep, and false means it timed out.
bool waitFor(const std::function<bool()>& test) {
    for (int i = 0; i < 10000; ++i) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return test();
}

TEST_F(SceneCommandTest, AWorkerThreadWaitsWhileTooManyCountedRecordsAreInFlight) {
    Taker taker;
    taker.scene = scene_;
    auto* thread = new AppThread;
    thread->start(&Taker::run, 0x8000, reinterpret_cast<std::uintptr_t>(&taker), nullptr, "SceneTaker", false,
                  0);
    ASSERT_TRUE(waitFor([&] { return taker.taken.load() == 1025; }));
    // Gives the worker time to get past the limit if nothing held it. Without the pause, done
    // could be false merely because the worker had not got that far.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taker.done.load());  // the 1,026th waits
    EXPECT_EQ(Scene::countedCommandsInFlight(), 1025);
    SceneCommand* mine = scene_->allocCommand();  // the main thread is never held back
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->flags & SceneCommand::kFlagCounted);
    // This record was not counted, so freeing it does not lower the in-flight count and the worker
    // stays blocked.
    scene_->freeCommand(mine);
    EXPECT_EQ(taker.taken.load(), 1025);
    // Freeing a counted record takes the count from 1,025 to 1,024, which lets the waiting request
    // through.
    scene_->freeCommand(taker.held[0]);
    ASSERT_TRUE(waitFor([&] { return taker.done.load(); }));
    thread->release();
    delete thread;
    EXPECT_TRUE(taker.held[1025]->flags & SceneCommand::kFlagCounted);
    // Starts at 1 because held[0] was already freed above to wake the worker.
    for (std::int32_t i = 1; i < Taker::kWant; ++i) scene_->freeCommand(taker.held[i]);
    EXPECT_EQ(Scene::countedCommandsInFlight(), 0);
    EXPECT_EQ(Scene::freeCommandCount(), Scene::kCommandPoolSize);
}

TEST_F(SceneCommandTest, CheckedPostWhileTheApiIsOffIsReportedFreedAndZero) {
    scene_->disableApi();
    EXPECT_FALSE(scene_->isApiEnabled());
    // Read before the record is taken, so an equal count afterwards proves that the refused post
    // gave the record back. The caller must not free it again.
    const std::uint32_t before = Scene::freeCommandCount();
    SceneCommand* record = scene_->allocCommand();
    // 56 is a command that normally gets a task id, so 0 here means the post was refused.
    EXPECT_EQ(scene_->postChecked(record->construct(56), true), 0u);
    EXPECT_EQ(Scene::freeCommandCount(), before);
    EXPECT_EQ(scene_->commandListCount(0), 0);
    EXPECT_EQ(count(printed(), "[Scene/5125]vireo::scene _enable_api!!"), 1u);
    // Direct posts still go.
    postTo(2, 40);
    EXPECT_EQ(scene_->commandListCount(2), 1);
    scene_->enableApi();
    EXPECT_EQ(count(printed(), "[Scene] address"), 1u);
    EXPECT_TRUE(scene_->isApiEnabled());
}

// The whole address at the log's verbose level; none at the plain one.
TEST_F(SceneCommandTest, ApiAddressLineShowsTheWholeAddressOnlyWhenVerbose) {
    for (const bool verbose : {false, true}) {
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, verbose);
        // The result is dropped; the call is here so that text printed earlier does not count
        // below.
        printed();
        scene_->enableApi();
        // The newline is part of the expected text. Without it the plain form would also match the
        // start of the verbose line. The plain format has no placeholder, and printf functions
        // ignore surplus arguments.
        char expected[64];
        std::snprintf(expected, sizeof expected,
                      verbose ? "[Scene] address 0x%016llx\n" : "[Scene] address\n",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(scene_)));
        EXPECT_EQ(count(printed(), expected), 1u) << expected;
    }
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);
}

TEST_F(SceneCommandTest, DeletingTwicePostsOnceAndRaisesWorldEventOne) {
    auto* listener = new RecordingCallback;
    // Hands the listener to the scene, so the test does not delete it.
    listener->flags |= SceneCallback::kFlagOwnedByScene;
    const std::int32_t cb = scene_->addCallback(listener);
    scene_->rootObject()->addTrigger(cb, 1, 44, 1);
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    scene_->deleteObject(object);
    // The object is already being deleted, so this adds neither a second command nor a second
    // callback request.
    scene_->deleteObject(object);
    EXPECT_EQ(scene_->commandListCount(0), 1);
    EXPECT_EQ(scene_->pendingCallbackRequests(), 1);
    scene_->runMainCommandLists();
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(scene_->findObject(object), nullptr);
    ASSERT_EQ(listener->seen.size(), 1u);
    EXPECT_EQ(listener->seen[0], std::make_pair(0, 1));  // on the world, event 1
    // The listener gets the handle as a plain number. The object may already be gone, so a
    // listener must not expect to find it.
    EXPECT_EQ(listener->lastFirst.asInt(), object);
    EXPECT_EQ(listener->lastValue, 44);
}

TEST_F(SceneCommandTest, ARidersUnmountIsPostedBeforeTheDeletion) {
    const std::int32_t mount = scene_->createObject(kSceneObjectActor);
    const std::int32_t rider = scene_->createObject(kSceneObjectActor);
    // The link is set by hand on both sides: the mount names its rider and the rider names its
    // mount.
    scene_->findActor(mount)->rider = rider;
    scene_->findActor(rider)->ridingTarget = mount;
    std::vector<std::int32_t> targets;
    // A lambda without captures cannot reach a local vector, but it can use a static pointer to
    // it.
    static std::vector<std::int32_t>* gTargets;
    gTargets = &targets;
    testing::setCommandObserver([](Scene&, SceneCommand& r) {
        gRan.push_back(r.id);
        gTargets->push_back(r.arg(0));
        if (r.id == SCOM_SET_ACTOR_RIDE) {
            EXPECT_EQ(r.arg(1), -1);
            EXPECT_EQ(r.arg(2), 1);
            EXPECT_EQ(r.arg(3), 122);
        }
    });
    scene_->deleteObject(mount);
    scene_->runMainCommandLists();
    // Deleting the mount queues two commands: the ride command addressed to the rider, then the
    // deletion addressed to the mount. The rider itself is not deleted.
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{257, 2}));
    EXPECT_EQ(targets, (std::vector<std::int32_t>{rider, mount}));
}

TEST_F(SceneCommandTest, DeletingTheCurrentCameraFallsBackToTheDefaultCamera) {
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    scene_->selectCamera(camera);
    const std::int32_t bg = scene_->createObject(kSceneObjectBgRuntime);
    scene_->setBgFocus(bg);
    // Confirms that the focus was taken, so the -1 after the drain comes from the deletion.
    EXPECT_EQ(scene_->bgFocusHandle(), bg);
    scene_->deleteObject(camera);
    scene_->deleteObject(bg);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->currentCameraHandle(), scene_->defaultCameraHandle());
    EXPECT_EQ(scene_->bgFocusHandle(), -1);
    scene_->setBgFocus(1);  // not a background object
    EXPECT_EQ(scene_->bgFocusHandle(), -1);
}

TEST_F(SceneCommandTest, ControlDeleteRequestPostsOnceAndCommandFourDestroysTheRecord) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    const std::int32_t h = addControl(1, &control, 2);
    scene_->unregisterControl(h, true);
    scene_->requestControlDelete(h);
    // The two calls above queue one command between them. The control leaves its group at once,
    // but its slot stays until the drain.
    EXPECT_EQ(scene_->commandListCount(0), 1);
    EXPECT_EQ(scene_->controlGroupCount(2), 0);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findControlSlot(h), nullptr);
}

TEST_F(SceneCommandTest, DetachingAControlOfAGoneObjectUnregistersAndDeletesIt) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    const std::int32_t h = addControl(object, &control, 2);
    scene_->detachObjectControl(object, h);  // the object drops it
    EXPECT_TRUE(scene_->findObject(object)->controls().empty());
    EXPECT_EQ(scene_->commandListCount(0), 1);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findControlSlot(h), nullptr);
    // The first slot is gone, so the same control can be added again under a new handle.
    const std::int32_t h2 = addControl(object, &control, 2);
    // This handle names no object. The control is still unregistered and its deletion posted, so
    // it does not outlive its owner.
    scene_->detachObjectControl(0x00770077, h2);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findControlSlot(h2), nullptr);
}

TEST_F(SceneCommandDeathTest, RegistrationErrorsStop) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    const std::int32_t h = addControl(1, &control, 3);
    // The control is already in group 3, so registering it there again stops. The next line uses
    // another group but names a neighbour that is not in it.
    EXPECT_DEATH(scene_->registerControl(h, 3, -1, true), "already in group");
    EXPECT_DEATH(scene_->registerControl(h, 4, 0x00000123, true), "not in group");
    EXPECT_DEATH(scene_->unregisterControl(-1, false), "control -1");
    // A control must leave its group before its deletion may be requested.
    EXPECT_DEATH(scene_->requestControlDelete(h), "still registered");
    EXPECT_DEATH(scene_->deleteObject(0), "handle 0");
    // An unknown control handle is no error here: the call answers 1 and registers nothing, unlike
    // the misuses above.
    EXPECT_EQ(scene_->registerControl(0x00550005, 3, -1, true), 1);  // no such control: nothing
}

}  // namespace
}  // namespace vireo::scene::test
