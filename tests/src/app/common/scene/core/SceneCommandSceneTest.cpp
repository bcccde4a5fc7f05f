// The scene, registry and service commands run through the executor: each case posts one
// record, drains the lists and checks what changed.
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneSingletons.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Checks commands by their lasting effects: scene state, registry counts, and what recording
// callbacks, controls and hooks were given. The fixture installs an observer that appends executed
// ids to this vector, which makes visible both the follow-up commands a handler posts and a
// command that runs again. Some state lives outside the scene, such as the global mask, the wind
// state word and the clip hooks, so it is put back by the test that changes it or by TearDown.
// List 0 is the usual path; two tests use list 3 and drain it explicitly.
std::vector<std::int32_t> gRan;
// Called once per execution, not once per post, so a command that puts itself back into its list
// appears once for each drain it ran in.
void recordId(Scene&, SceneCommand& record) {
    gRan.push_back(record.id);
}

class SceneCommandSceneTest : public SceneTest {
protected:
    // Clearing the log here keeps ids from an earlier test out of exact comparisons.
    void SetUp() override {
        SceneTest::SetUp();
        gRan.clear();
        testing::setCommandObserver(recordId);
    }
    // The reset is itself a command and needs a live scene, so it must come before the base
    // TearDown.
    void TearDown() override {
        run(135, 0);  // the process-wide mask back to clear
        SceneTest::TearDown();
    }
    // Leaves the record waiting, for tests that control when and how often the lists are drained.
    void post(std::int32_t id, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) {
        scene_->post(0, false, id, SceneValue16::ofInt(a), SceneValue16::ofInt(b), SceneValue16::ofInt(c),
                     SceneValue16::ofInt(d));
    }
    void run(std::int32_t id, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) {
        post(id, a, b, c, d);
        scene_->runMainCommandLists();
    }
};

// The camera rows call the scene's switching operations; blends come in frames.
TEST_F(SceneCommandSceneTest, CameraCommandsSwitchPushPopAndSetTheSwayWord) {
    const std::int32_t first = scene_->createObject(kSceneObjectCamera);
    const std::int32_t second = scene_->createObject(kSceneObjectCamera);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    run(11, first, 0);
    EXPECT_EQ(first, scene_->currentCameraHandle());
    // The push asks for a blend of 30 frames, yet the current handle changes at once: the blend
    // does not delay which camera counts as current. The stack depth of 1 is the remembered first
    // camera, to which 13 returns.
    run(12, second, 30);
    EXPECT_EQ(second, scene_->currentCameraHandle());
    EXPECT_EQ(1, scene_->cameraStackDepth());
    run(13, 0, 0);
    EXPECT_EQ(0, scene_->cameraStackDepth());
    EXPECT_EQ(first, scene_->currentCameraHandle());
    run(10, second, 0);
    EXPECT_EQ(second, scene_->currentCameraHandle());

    // The word goes from 0 to 0x6, then clearing 0x2 leaves 0x4.
    run(174, 0, 0x6);  // flag 0 sets the mask's bits
    EXPECT_EQ(0x6, scene_->swayOff());
    run(174, 1, 0x2);  // a non-zero flag clears them
    EXPECT_EQ(0x4, scene_->swayOff());
    EXPECT_FALSE(scene_->swayResetRequested());
    // A mask of -1 is a request, not a set of bits: the reset flag goes up and the word stays at
    // 0x4 instead of becoming all ones.
    run(174, 0, -1);
    EXPECT_TRUE(scene_->swayResetRequested());
    EXPECT_EQ(0x4, scene_->swayOff());
}

// 14 stores (x, y, z, 1.0) whatever slot 3 holds; 15 and 16 store their value.
TEST_F(SceneCommandSceneTest, CameraBlockRowsStoreTheVectorTheWordAndTheDebugCameraSpeed) {
    // The starting values are checked first, so the later ones can be credited to the commands.
    // The w component is already 1.0, which is why slot 3 is sent as 9.0: storing it would show.
    EXPECT_FLOAT_EQ(1.0f, scene_->cameraBlockVector().w);
    EXPECT_EQ(40, scene_->cameraBlockWord());
    EXPECT_FLOAT_EQ(2.0f, scene_->debugCameraSpeed());
    scene_->post(0, false, 14, SceneValue16::ofFloat(1.5f), SceneValue16::ofFloat(-2.0f), SceneValue16::ofFloat(3.25f),
                 SceneValue16::ofFloat(9.0f));
    scene_->post(0, false, 15, SceneValue16::ofInt(-7));
    scene_->post(0, false, 16, SceneValue16::ofFloat(0.5f));
    scene_->runMainCommandLists();
    const auto& v = scene_->cameraBlockVector();
    EXPECT_FLOAT_EQ(1.5f, v.x);
    EXPECT_FLOAT_EQ(-2.0f, v.y);
    EXPECT_FLOAT_EQ(3.25f, v.z);
    EXPECT_FLOAT_EQ(1.0f, v.w);
    EXPECT_EQ(-7, scene_->cameraBlockWord());
    EXPECT_FLOAT_EQ(0.5f, scene_->debugCameraSpeed());
}

TEST_F(SceneCommandSceneTest, ResetWindStateSetsTheCoordinatorsStateWordToSeven) {
    WindCoordinator* wind = WindCoordinator::ensureInstance();
    // Starting from 3 makes the 7 attributable to the command. The coordinator comes from a static
    // accessor and not from this scene, so its word is set to 0 at the end.
    wind->setStateWord(3);
    run(228);
    EXPECT_EQ(7, wind->stateWord());
    wind->setStateWord(0);
}

TEST_F(SceneCommandSceneTest, FlagCommandsWriteTheirBitAndIgnoreBitsOutsideTheWord) {
    // 209 takes a bit number and an on/off value, so 5 gives 0x20 and 31 gives 0x80000000. 211
    // takes just the on/off value and acts on 0x80. Rows with both masks 0 are the rejected bit
    // numbers, including 32, the first one past the word.
    struct Case {
        std::int32_t id, a, b;
        std::uint32_t set, cleared;
        bool reported;
    } cases[] = {
        {209, 5, 1, 0x20, 0, false},        {209, 5, 0, 0, 0x20, false},
        {209, 31, 1, 0x80000000u, 0, false}, {211, 1, 0, 0x80, 0, false},
        {211, 0, 0, 0, 0x80, false},        {209, 200, 1, 0, 0, true},
        {209, -1, 1, 0, 0, true},           {209, 32, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        // Bits that a row expects to be cleared are set beforehand, otherwise the check would pass
        // even if the command did nothing.
        scene_->setFlagBits(c.cleared, true);
        const std::uint32_t before = scene_->flags();
        run(c.id, c.a, c.b);
        const std::uint32_t after = scene_->flags();
        EXPECT_EQ(after & c.set, c.set) << c.id << " " << c.a;
        EXPECT_EQ(after & c.cleared, 0u) << c.id << " " << c.a;
        // A rejected bit number must leave the whole word as it was, not just the bits of one
        // mask.
        if (!c.set && !c.cleared) {
            EXPECT_EQ(after, before) << c.id << " " << c.a;
        }
        // The screen was emptied for this row, so the count is absolute: one report for a rejected
        // number and none for a valid one.
        EXPECT_EQ(count(screenText(), "scene command 209"), c.reported ? 1u : 0u) << c.a;
    }
}

TEST_F(SceneCommandSceneTest, AllActorsEnableBitClearsOnOneAndSetsOtherwise) {
    const std::int32_t a = scene_->createObject(kSceneObjectActor);
    const std::int32_t b = scene_->createObject(kSceneObjectActor);
    SceneActor* actors[] = {scene_->findActor(a), scene_->findActor(b)};
    // Bit 6 is 0x40. The command has to change the disable word and the update-stop word together,
    // in both actors.
    run(173, 0, 6);
    for (SceneActor* actor : actors) {
        EXPECT_EQ(actor->disableBits(), 0x40u);
        EXPECT_EQ(actor->updateStopBits(), 0x40u);
    }
    run(173, 1, 6);
    for (SceneActor* actor : actors) {
        EXPECT_EQ(actor->disableBits(), 0u);
        EXPECT_EQ(actor->updateStopBits(), 0u);
    }
    // Both numbers lie outside the 32-bit word. Two reports are expected for two commands although
    // there are two actors, so the number is rejected once per command and not once per actor.
    run(173, 0, 40);
    run(173, 0, -3);
    for (SceneActor* actor : actors) {
        EXPECT_EQ(actor->disableBits(), 0u);
        EXPECT_EQ(actor->updateStopBits(), 0u);
    }
    EXPECT_EQ(count(screenText(), "scene command 173"), 2u);
}

TEST_F(SceneCommandSceneTest, GlobalMaskActsAsIfSetInEveryObject) {
    const std::uint32_t own[3] = {0, 0, 0};
    EXPECT_FALSE(testStateMaskBit(own, 4));
    // The mask 0x10 is bit 4. The object's own words are all zero, so a true answer for bit 4 can
    // come from the global mask alone, and bit 5 must stay false.
    run(135, 0x10);
    EXPECT_EQ(globalStateMask(), 0x10u);
    EXPECT_TRUE(testStateMaskBit(own, 4));
    EXPECT_FALSE(testStateMaskBit(own, 5));
    // Bit 5 is set in the middle word and is found as number 5. The three words are thus not one
    // long row of bits, in which it would be number 37.
    const std::uint32_t some[3] = {0, 0x20, 0};
    EXPECT_TRUE(testStateMaskBit(some, 5));
    EXPECT_FALSE(testStateMaskBit(some, 32));
    run(135, 0);
    EXPECT_FALSE(testStateMaskBit(own, 4));
}

TEST_F(SceneCommandSceneTest, ReleasingAnUnusedCallbackPostsItsDeletionBehindIt) {
    for (std::int32_t flag : {0, 1}) {
        gRan.clear();
        // Allocated on the heap and never deleted here, because the deletion command that follows
        // the release takes care of it.
        auto* callback = new RecordingCallback;
        const std::int32_t h = scene_->addCallback(callback);
        ASSERT_NE(scene_->findCallback(h), nullptr);
        run(6, h, flag);
        // One drain runs both: 6 posts 5 while the list is being worked through, and 5 is picked
        // up in the same pass. The outcome is the same for both flag values.
        EXPECT_EQ(gRan, (std::vector<std::int32_t>{6, 5})) << flag;
        EXPECT_EQ(scene_->findCallback(h), nullptr) << flag;
    }
}

TEST_F(SceneCommandSceneTest, StaleHandlesMakeRegistryCommandsDoNothing) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    const std::int32_t h = addControl(1, &control, 4);
    // The handle differs from the live one in its generation alone, so a lookup that ignored the
    // generation would hit the live control and fail the checks below.
    const std::int32_t stale = h + 0x20000;  // another generation of the same slot
    // Command 3 gets -1 instead of the stale control handle. The 4 in slot 1 is the group the live
    // control belongs to, so 7 would really remove something if it accepted the handle.
    for (std::int32_t id : {3, 4, 6, 7, 8, 9, 24}) run(id, id == 3 ? -1 : stale, 4);
    EXPECT_NE(scene_->findControlSlot(h), nullptr);
    EXPECT_EQ(scene_->controlGroupCount(4), 1);
}

TEST_F(SceneCommandSceneTest, ControlCommandsDeleteDetachAndUnregister) {
    std::vector<std::string> journal;
    JournalControl control(&journal, "c");
    // The wrapped control is a local used by both rounds and again further down, so neither
    // command may delete it; what disappears is the slot.
    for (std::int32_t id : {4, 9}) {
        auto* record = new SceneObjectControlBase(&control);
        const std::int32_t h = scene_->addControlSlot(record);
        run(id, h);
        EXPECT_EQ(scene_->findControlSlot(h), nullptr) << id;
    }
    // 4 on a control still in two groups takes its entries out with it: the groups no longer
    // count or run it.
    {
        const std::int32_t registered = addControl(1, &control, 4);
        scene_->registerControl(registered, 6, -1, true);
        run(4, registered);
        EXPECT_EQ(scene_->findControlSlot(registered), nullptr);
        EXPECT_EQ(scene_->controlGroupCount(4), 0);
        EXPECT_EQ(scene_->controlGroupCount(6), 0);
        // Running the emptied groups proves more than the counts: an entry left behind would call
        // the control and write to the journal.
        scene_->runControlGroup(4, 0);
        scene_->runControlGroup(6, 0);
        EXPECT_TRUE(journal.empty());
    }
    const std::int32_t h = addControl(1, &control, 4);
    scene_->registerControl(h, 5, -1, true);
    // 7 removes the control from the named group alone. Group 5 still counts it, and its group
    // mask shrinks to 1 << 5, so the mask and the group lists have to be updated together.
    run(7, h, 4);
    EXPECT_EQ(scene_->controlGroupCount(4), 0);
    EXPECT_EQ(scene_->controlGroupCount(5), 1);
    EXPECT_EQ(scene_->findControlSlot(h)->groupMask, 1u << 5);
    gRan.clear();
    // 8 takes the control out of its remaining group and then posts 4 for the same handle, so the
    // slot is gone after one drain.
    run(8, h);
    EXPECT_EQ(scene_->controlGroupCount(5), 0);
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{8, 4}));  // the control is deleted behind it
    EXPECT_EQ(scene_->findControlSlot(h), nullptr);
}

// Keeps the event and both values as integers, so one comparison covers their content, order and
// number of calls.
class NotifiedControl : public ISceneObjectControl {
public:
    void update(SceneObject*, std::int32_t, std::int32_t) override {}
    void notify(std::int32_t event, const SceneValue16& first, const SceneValue16& second) override {
        seen.push_back({event, first.asInt(), second.asInt()});
    }
    std::vector<std::vector<std::int32_t>> seen;
};

TEST_F(SceneCommandSceneTest, NotifyControlPassesTheEventAndBothDataSlots) {
    NotifiedControl control;
    const std::int32_t h = addControl(1, &control, 4);
    // Slot 0 selects the control, slot 1 is the event and slots 2 and 3 are handed on in that
    // order, giving {9, 11, 12}.
    run(24, h, 9, 11, 12);
    EXPECT_EQ(control.seen, (std::vector<std::vector<std::int32_t>>{{9, 11, 12}}));
}

TEST_F(SceneCommandSceneTest, GatherFollowersWhilePausedRunsAtTheFirstDrainAfterResume) {
    scene_->setPaused(true);
    post(204);
    // Two drains while paused give two runs, not more: the command puts itself back for a later
    // drain and is not picked up again in the same one, which would never end.
    scene_->runMainCommandLists();
    scene_->runMainCommandLists();
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{204, 204}));
    EXPECT_EQ(scene_->commandListCount(0), 1);  // back for the next drain
    scene_->setPaused(false);
    scene_->runMainCommandLists();
    // The extra drain after the resume shows that the command has finished: the total stays at
    // three runs and the list is empty.
    scene_->runMainCommandLists();
    EXPECT_EQ(gRan, (std::vector<std::int32_t>{204, 204, 204}));
    EXPECT_EQ(scene_->commandListCount(0), 0);
}

TEST_F(SceneCommandSceneTest, ElementCommandsReachOnlyTheirOwnKindOfElement) {
    const std::int32_t owner = scene_->createObject(kSceneObjectActor);
    const std::int32_t constraint = scene_->createElement(kSceneElementConstraint, owner);
    const std::int32_t model = scene_->createElement(kSceneElementActor, owner);
    const std::int32_t sound = scene_->createElement(kSceneElementSound, owner);
    ASSERT_NE(constraint, -1);
    ASSERT_NE(model, -1);
    // These casts rely on the kinds passed to createElement() above. They are unchecked, so the
    // kinds and the casts must be changed together.
    auto* c = static_cast<SceneElementConstraint*>(scene_->findElement(constraint));
    auto* m = static_cast<SceneElementActor*>(scene_->findElement(model));

    // Each command on every element: only the kind it names changes.
    for (std::int32_t target : {sound, model, constraint})
        run(156, target, 7, 8, 9);
    // Slots 1 to 3 land in target, mode and joint in that order. The sound and model elements
    // received the same command and must have ignored it.
    EXPECT_EQ(c->target, 7);
    EXPECT_EQ(c->mode, 8);
    EXPECT_EQ(c->joint, 9);
    for (std::int32_t target : {sound, constraint, model}) {
        scene_->post(0, false, 157, SceneValue16::ofInt(target), SceneValue16::ofName(name("m_a")),
                     SceneValue16::ofName(name("m_b")), SceneValue16::ofName(name("m_c")));
        scene_->runMainCommandLists();
    }
    EXPECT_EQ(m->modelNames[2], name("m_c"));
    // 158 replaces the first name alone: m_a, m_b, m_c becomes m_d, m_b, m_c.
    scene_->post(0, false, 158, SceneValue16::ofInt(model), SceneValue16::ofName(name("m_d")));
    scene_->runMainCommandLists();
    EXPECT_EQ(m->modelNames[0], name("m_d"));
    EXPECT_EQ(m->modelNames[1], name("m_b"));

    Varn::Kiva::Engine::Math::Matrix44 mat;
    mat.row[3] = {1.0f, 2.0f, 3.0f, 0.0f};
    for (std::int32_t id : {161, 162}) {
        for (std::int32_t target : {model, constraint}) {
            // The command id is written into the matrix so the checks can tell which command
            // filled which offset. The same matrix is changed again before the drain, so the 161
            // expected later relies on each record holding its own copy.
            mat.row[0].x = static_cast<float>(id);
            scene_->postCommand(scene_->allocCommand()->constructWithMatrix(id, target, mat), true);
        }
    }
    scene_->runMainCommandLists();
    EXPECT_FLOAT_EQ(c->innerOffset.row[0].x, 161.0f);
    EXPECT_FLOAT_EQ(c->outerOffset.row[0].x, 162.0f);
    // The matrix was posted with 0 in this place, so the handler completes the last row with 1.0
    // when it stores the offset.
    EXPECT_FLOAT_EQ(c->outerOffset.row[3].w, 1.0f);

    // Released elements: the commands do nothing.
    run(3, constraint);
    // Nothing is read through c after the release, since the pointer no longer refers to a live
    // element. The command must stop at the handle lookup.
    run(156, constraint, 1, 1, 1);
}

// 154 and 155 start the named effect or sound of their own kind of element with the slots in
// the element's order; 180 runs an element's update once.
TEST_F(SceneCommandSceneTest, ElementStartsAndUpdatesReachTheirOwnElement) {
    const std::int32_t owner = scene_->createObject(kSceneObjectActor);
    const std::int32_t effect = scene_->createElement(kSceneElementEffect, owner);
    const std::int32_t sound = scene_->createElement(kSceneElementSound, owner);
    const std::int32_t callback = scene_->createElement(kSceneElementCallback, owner);
    ASSERT_NE(effect, -1);
    ASSERT_NE(sound, -1);
    ASSERT_NE(callback, -1);
    auto* e = static_cast<SceneElementEffect*>(scene_->findElement(effect));
    auto* s = static_cast<SceneElementSound*>(scene_->findElement(sound));
    auto* c = static_cast<SceneElementCallback*>(scene_->findElement(callback));
    // The flags the effect element is expected to hold until a start command replaces them, as the
    // last row does.
    constexpr std::uint32_t kFollow = SceneElement::kFlagFollowOwner | SceneElement::kFlagFollowJoint;
    // The rows build on each other and each one checks both elements. The last row, for example,
    // starts the effect but still expects the sound to keep joint 3 and its option flag from the
    // row before.
    struct Case {
        std::int32_t id, target;
        std::uint32_t w[4];  // slot 2 for 154; slot 2 and 3 words 0 for 155
        std::uint32_t effectFlags, soundFlags;
        std::int32_t playMode, soundJoint;
        bool ownerFlag39;
    } cases[] = {
        // The API's form: three values and -1 (no play mode).
        {154, effect, {2, 0, 1, 0xFFFFFFFFu}, kFollow, 0, -1, 0, false},
        {154, sound, {2, 0, 4, 0}, kFollow, 0, -1, 0, false},  // another kind: nothing
        {155, effect, {3, 2, 0, 0}, kFollow, 0, -1, 0, false},
        {155, sound, {3, 2, 0, 0}, kFollow, SceneElement::kFlagOption2, -1, 3, false},
        // Play mode 0 plays on every part: the owner's flag 39.
        {154, effect, {0, 0, 4, 0}, SceneElement::kFlagOption4, SceneElement::kFlagOption2, 0, 3, true},
    };
    for (const Case& k : cases) {
        SceneValue16 a, b;
        // 154 packs its four words into one slot value, while 155 spreads its two integers over
        // slots 2 and 3. In the last row the fourth word is 0 and becomes the play mode, where the
        // first row's -1 leaves none.
        if (k.id == 154) {
            for (int i = 0; i < 4; ++i) a.words[i] = k.w[i];
        } else {
            a = SceneValue16::ofInt(static_cast<std::int32_t>(k.w[0]));
            b = SceneValue16::ofInt(static_cast<std::int32_t>(k.w[1]));
        }
        scene_->post(0, false, k.id, SceneValue16::ofInt(k.target), SceneValue16::ofName(name("fx_a")), a, b);
        scene_->runMainCommandLists();
        EXPECT_EQ(e->flags(), k.effectFlags) << k.id << " " << k.target;
        EXPECT_EQ(s->flags(), k.soundFlags) << k.id << " " << k.target;
        EXPECT_EQ(e->playMode, k.playMode) << k.id;
        EXPECT_EQ(s->joint, k.soundJoint) << k.id;
        // The flag belongs to the owning actor and not to the element, so it is checked there. It
        // must stay clear until the row with play mode 0.
        EXPECT_EQ(scene_->findObject(owner)->testFlagBit(SceneElementEffect::kFlagBitAllPartsEffect),
                  k.ownerFlag39);
    }

    // 180: the first update after a watch only arms the callback element.
    c->watch(5, owner, 1.0f);
    run(180, callback);
    EXPECT_EQ(c->armed, 1);
    run(3, callback);
    run(180, callback);  // released: nothing
}

// The control blocks inside its update until the command has slept twice.
std::atomic<int> gSleeps{0};
class BlockingControl : public ISceneObjectControl {
public:
    std::atomic<bool> entered{false};
    void update(SceneObject*, std::int32_t, std::int32_t) override {
        entered = true;
        // The loop ends after 10000 waits of a millisecond, so a command that never sleeps makes
        // the test fail instead of hanging it.
        for (int i = 0; i < 10000 && gSleeps.load() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST_F(SceneCommandSceneTest, UnregisteringARunningGroupEntryWaitsUntilItEnds) {
    gSleeps = 0;
    // Takes the place of the command's real sleep: it counts the calls, checks that 1 ms was asked
    // for, and yields so the thread running the group can go on. The counter is global because the
    // control reads it as well.
    testing::setSleepHook([](std::uint32_t ms) {
        EXPECT_EQ(ms, 1u);
        ++gSleeps;
        std::this_thread::yield();
    });
    BlockingControl control;
    const std::int32_t h = addControl(1, &control, 6);
    // The second thread waits until the update has been entered, so the command is certain to meet
    // a running entry. It uses list 3 and drains it itself, because the main thread is held inside
    // the group run.
    std::thread poster([&] {
        while (!control.entered) std::this_thread::yield();
        scene_->post(3, false, 7, SceneValue16::ofInt(h), SceneValue16::ofInt(6));
        scene_->runCommandList(3);
    });
    scene_->runControlGroup(6, 0);
    // The join has to come before the control goes out of scope, and it also guarantees that the
    // command has finished before the counts are read.
    poster.join();
    // At least two, not exactly two: the command may poll again before the update notices the
    // count and returns.
    EXPECT_GE(gSleeps.load(), 2);
    EXPECT_EQ(scene_->controlGroupCount(6), 0);
}

// 163 names its engine actor by pointer: the frame prints its name and destroys it.
TEST_F(SceneCommandSceneTest, ReleasingAnEngineActorPrintsItsNameAndDestroysIt) {
    // Counts the release notification, which gives evidence of the destruction without touching
    // the actor afterwards.
    struct Released : ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener {
        void OnActorReleased(::Varn::Kiva::Engine::Common::ISceneObject::IActor*) override { ++count; }
        int count = 0;
    } released;
    auto* actor = new ::Varn::Kiva::Engine::Fw::SceneObject::Actor("ch_gone", 1, nullptr);
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(actor->AddListener(&released));
    // Discards text printed so far. Each call returns what came since the previous one, which is
    // why the last check can expect 0 after the name was already printed once.
    printed();
    api::PostEngineActorRelease(actor);
    EXPECT_EQ(released.count, 0);  // list 3 runs with the frame's own drains
    scene_->runCommandList(3);
    EXPECT_EQ(released.count, 1);
    EXPECT_EQ(count(printed(), "[SCOM_RELEASE_KIVA_ACTOR] = ch_gone\n"), 1u);
    api::PostEngineActorRelease(nullptr);  // nothing to release
    scene_->runCommandList(3);
    EXPECT_EQ(count(printed(), "SCOM_RELEASE_KIVA_ACTOR"), 0u);
}

// 183 and 193 hand the clip of slot 0 a parameter built from the scheduler of slot 1,
// through the applier the cut-scene layer installed for that clip.
struct AppliedClip {
    // Tells which applier ran: the value is the command id used as the template argument below.
    std::int32_t which;
    void* clip;
    void* scheduler;
};
std::vector<AppliedClip> gApplied;
// The applier signature carries no command id, so a separate instance per command supplies it.
// Swapped appliers would show up as a wrong id.
template <std::int32_t Which>
void recordApply(void* clip, Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter) {
    gApplied.push_back({Which, clip, static_cast<void*>(parameter.GetScheduler())});
}

TEST_F(SceneCommandSceneTest, ClipCommandsApplyTheirClipWithAParameterOfTheScheduler) {
    // The addresses of these two integers are all that matters: they are passed through to the
    // applier and compared there, never read as a clip or scheduler.
    int clip = 0, scheduler = 0;
    struct Case {
        std::int32_t id;
        const void* clip;
        const void* scheduler;
        std::int32_t which;  // -1: no call
    };
    // A null clip or a null scheduler is each enough to suppress the call, so the applier can
    // count on having both.
    const Case cases[] = {
        {183, &clip, &scheduler, 183}, {193, &clip, &scheduler, 193}, {183, nullptr, &scheduler, -1},
        {193, &clip, nullptr, -1},     {183, nullptr, nullptr, -1},
    };
    setSceneClipAppliers(recordApply<183>, recordApply<193>);
    for (const Case& c : cases) {
        gApplied.clear();
        scene_->post(0, true, c.id, SceneValue16::ofPointer(c.clip), SceneValue16::ofPointer(c.scheduler));
        scene_->runMainCommandLists();
        if (c.which < 0) {
            EXPECT_TRUE(gApplied.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(gApplied.size(), 1u) << c.id;
        EXPECT_EQ(gApplied[0].which, c.which);
        EXPECT_EQ(gApplied[0].clip, &clip);
        EXPECT_EQ(gApplied[0].scheduler, &scheduler);
    }
    // Without an applier the command does nothing.
    setSceneClipAppliers(nullptr, nullptr);
    // Cleared again so that the empty result belongs to the two commands posted after the appliers
    // were taken away.
    gApplied.clear();
    scene_->post(0, true, 183, SceneValue16::ofPointer(&clip), SceneValue16::ofPointer(&scheduler));
    scene_->post(0, true, 193, SceneValue16::ofPointer(&clip), SceneValue16::ofPointer(&scheduler));
    scene_->runMainCommandLists();
    EXPECT_TRUE(gApplied.empty());
}

// 199: the owner's clip factory picks the camera clip or the local camera clip, which applies
// a parameter of the scheduler with the owned data; that data is deleted whenever present.
struct ClipOwner {
    // The length travels beside the text, and a name may be shorter than the characters it points
    // at, so the terminator must not be relied on.
    const char* name;
    std::size_t length;
};
struct CameraApply {
    int which;  // 0 camera clip, 1 local camera clip
    void* owner;
    void* scheduler;
    void* data;
};
std::vector<CameraApply> gCameraApplied;
// Collects pointers passed to the delete hook. The hook frees nothing, which is what allows the
// data to be a local integer.
std::vector<void*> gDeletedData;
template <int Which>
void recordCameraApply(void* owner, Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter, void* data) {
    gCameraApplied.push_back({Which, owner, static_cast<void*>(parameter.GetScheduler()), data});
}

TEST_F(SceneCommandSceneTest, CameraClipCommandPicksTheClipByFactoryAndAlwaysDeletesItsData) {
    SceneCameraClipHooks hooks;
    // Returns the name and writes its length through the pointer, so the command has to compare
    // exactly that many characters.
    hooks.factoryName = [](void* owner, std::size_t* length) {
        *length = static_cast<ClipOwner*>(owner)->length;
        return static_cast<ClipOwner*>(owner)->name;
    };
    hooks.applyCamera = recordCameraApply<0>;
    hooks.applyLocalCamera = recordCameraApply<1>;
    hooks.deleteData = [](void* data) { gDeletedData.push_back(data); };
    setSceneCameraClipHooks(hooks);
    // Two names test the comparison itself. The prefix entry points at "CameraClip" but has length
    // 6, so it reads "Camera" and fails a match by length; the longer one agrees in its first 10
    // characters and must still be refused.
    ClipOwner camera{"CameraClip", 10}, local{"LocalCameraClip", 15}, other{"Other", 5}, prefix{"CameraClip", 6},
        longer{"CameraClipX", 11};
    int scheduler = 0, data = 0;
    // Apart from the names, the rows take away the owner, the scheduler and the data in turn: each
    // one missing is enough for no clip to apply.
    struct Case {
        ClipOwner* owner;
        void* scheduler;
        void* data;
        int which;  // -1: no clip applies
    } cases[] = {
        {&camera, &scheduler, &data, 0}, {&local, &scheduler, &data, 1},  {&other, &scheduler, &data, -1},
        {&prefix, &scheduler, &data, -1}, {&longer, &scheduler, &data, -1}, {nullptr, &scheduler, &data, -1},
        {&camera, nullptr, &data, -1},   {&camera, &scheduler, nullptr, -1},
    };
    for (const Case& c : cases) {
        gCameraApplied.clear();
        gDeletedData.clear();
        scene_->post(0, false, 199, SceneValue16::ofPointer(c.owner), SceneValue16::ofPointer(c.scheduler),
                     SceneValue16::ofPointer(c.data));
        scene_->runMainCommandLists();
        const std::string where = c.owner ? std::string(c.owner->name, c.owner->length) : "no owner";
        if (c.which < 0) {
            EXPECT_TRUE(gCameraApplied.empty()) << where;
        } else {
            ASSERT_EQ(gCameraApplied.size(), 1u) << where;
            EXPECT_EQ(gCameraApplied[0].which, c.which);
            EXPECT_EQ(gCameraApplied[0].owner, c.owner);
            EXPECT_EQ(gCameraApplied[0].scheduler, &scheduler);
            EXPECT_EQ(gCameraApplied[0].data, &data);
        }
        // Deletion depends on the data pointer alone. An unknown name, a missing owner or a
        // missing scheduler still frees the data, exactly once, and a null pointer never reaches
        // the hook.
        EXPECT_EQ(gDeletedData, c.data ? std::vector<void*>{&data} : std::vector<void*>{}) << where;
    }
    // Without the hooks nothing applies and the data, whose allocator only the poster knows,
    // is kept.
    setSceneCameraClipHooks(SceneCameraClipHooks{});
    // Both logs still hold entries of the last row's kind of run, so they are emptied before the
    // command is posted without hooks.
    gCameraApplied.clear();
    gDeletedData.clear();
    scene_->post(0, false, 199, SceneValue16::ofPointer(&camera), SceneValue16::ofPointer(&scheduler),
                 SceneValue16::ofPointer(&data));
    scene_->runMainCommandLists();
    EXPECT_TRUE(gCameraApplied.empty());
    EXPECT_TRUE(gDeletedData.empty());
}

}  // namespace
}  // namespace vireo::scene::test
