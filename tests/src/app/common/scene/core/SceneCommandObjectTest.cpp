// The object, move-control and high-level movement commands run through the executor over
// an actor with a recording move control.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <string>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Runs commands by posting them to the scene's lists and draining those lists, then reads what the
// handlers left in the actor, its move control or the task id table. The fixture's actor points at
// a control slot whose record wraps a move control held by the fixture itself, so modes, flag
// words and option words can be read directly, while the override logs base matrices. Commands
// within one test act on the same objects, so later expectations depend on the state earlier ones
// left. The last test enters through the API functions instead and compares the ids the executor
// ran.
class RecordingMoveControl : public SceneObjectMoveControl {
public:
    void setBase(const Matrix44& matrix, bool reset) override {
        bases.push_back(reset);
        lastBase = matrix;
    }
    std::vector<bool> bases;
    Matrix44 lastBase;
};

// Answers request() with the value fixed at construction, so a test can see both what becomes of
// an accepted task and of a declined one. Parameter values are kept through asInt(), which makes
// the log comparable as plain integers.
class RecordingHiMove : public SceneObjectHiMoveControl {
public:
    explicit RecordingHiMove(bool accept) : accept(accept) {}
    void setParam(std::int32_t mode, std::int32_t key, const SceneValue16& value) override {
        params.push_back({mode, key, value.asInt()});
    }
    bool request(std::uint32_t taskId, std::int32_t, std::int32_t, const SceneValue16&) override {
        started = taskId;
        return accept;
    }
    bool accept;
    std::uint32_t started = 0;
    std::vector<std::vector<std::int32_t>> params;
};

class SceneCommandObjectTest : public SceneTest {
protected:
    // The base SetUp has to run first because it provides the scene. The slot is added before the
    // actor gets its handle, so the actor refers to a slot that exists.
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = scene_->createObject(kSceneObjectActor);
        // The record wraps the address of a fixture member. The fixture never deletes the record
        // itself; it takes it out through the slot.
        auto* record = new SceneObjectControlBase(&move_);
        moveHandle_ = scene_->addControlSlot(record);
        scene_->findObject(actor_)->setMoveControlHandle(moveHandle_);
    }
    void TearDown() override {
        // The actor's handle goes back to -1 before the slot is removed, so the actor does not
        // keep a handle to a missing slot. Both steps need the scene and therefore come before the
        // base TearDown.
        if (SceneObjectControlBase* record = scene_->findControlSlot(moveHandle_)) {
            scene_->findObject(actor_)->setMoveControlHandle(-1);
            scene_->removeControlSlot(moveHandle_);
            (void)record;
        }
        SceneTest::TearDown();
    }
    // The returned id is the one post() gave out. Since the drain has already happened, the
    // handler may have ended that task, which is why tests ask isKnownTaskId() about it
    // afterwards.
    std::uint32_t run(std::int32_t id, const SceneValue16& a, const SceneValue16& b = {},
                      const SceneValue16& c = {}, const SceneValue16& d = {}) {
        const std::uint32_t task = scene_->post(0, false, id, a, b, c, d);
        scene_->runMainCommandLists();
        return task;
    }
    // Slot 0 is filled with the fixture's actor, so the integers start at slot 1: run(26, cb, 0)
    // sends actor, cb, 0, 0. Commands with another object or layout in slot 0 must use the
    // overload above.
    std::uint32_t run(std::int32_t id, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) {
        return run(id, SceneValue16::ofInt(actor_), SceneValue16::ofInt(b), SceneValue16::ofInt(c),
                   SceneValue16::ofInt(d));
    }
    SceneActor* actor() { return scene_->findActor(actor_); }
    std::int32_t actor_ = -1;
    std::int32_t moveHandle_ = -1;
    RecordingMoveControl move_;
};

TEST_F(SceneCommandObjectTest, MoveAndTurnCommandsEnterTheirModes) {
    // The rows run in order on one control without a reset between them. Rows after 66 expect move
    // mode 2, the mode 66 itself ends in, so moving a row can change what later rows see.
    struct Case {
        std::int32_t id, slot1, moveMode, turnMode;
    } cases[] = {
        {62, 0, 1, 0}, {57, 0, 0, 0}, {63, 0, 1, 0}, {57, 1, 9, 0},  {64, 0, 2, 0},  {67, 0, 8, 0},
        {66, 0, 2, 0}, {83, 0, 2, 1}, {86, 0, 2, 4}, {89, 0, 2, 7}, {92, 0, 2, 10}, {82, 0, 2, 0},
    };
    for (const Case& c : cases) {
        run(c.id, c.slot1);
        EXPECT_EQ(move_.moveMode(), c.moveMode) << c.id;
        EXPECT_EQ(move_.turnMode(), c.turnMode) << c.id;
    }
}

TEST_F(SceneCommandObjectTest, SubControllerCommandsSetTheActiveBitsOfTheirRow) {
    using M = SceneObjectMoveControl;
    // The flag word is not cleared between rows: 102 raises the ground flag, 104 drops it and 103
    // raises it again. A mask of 0 makes its check pass trivially, so such a row tests one
    // direction.
    struct Case {
        std::int32_t id;
        std::uint32_t set, cleared;
    } cases[] = {
        {102, M::kFlagGround, 0}, {104, 0, M::kFlagGround}, {103, M::kFlagGround, 0},
        {107, M::kFlagSub2, M::kFlagSub2Mode4}, {109, 1u << 10, 1u << 9}, {116, M::kFlagSub4, 0},
        {119, 0, M::kFlagSub4},
    };
    for (const Case& c : cases) {
        run(c.id);
        EXPECT_EQ(move_.flagWord() & c.set, c.set) << c.id;
        EXPECT_EQ(move_.flagWord() & c.cleared, 0u) << c.id;
    }
    // The mode is set directly because the outcome of 108 is checked for this mode. The check
    // masks two flags and expects one, so the fall flag has to be clear, not merely ignored.
    move_.setMoveMode(SceneObjectMoveControl::kMoveMode4);
    run(108);  // a jump to a point plans its flight instead of falling
    EXPECT_EQ(move_.flagWord() & (M::kFlagSub2Mode4 | M::kStateFall), M::kFlagSub2Mode4);
    // 51 and 52 own neighbouring bits, 0x8000 and 0x10000, together 0x18000. Sending 51 with 0
    // must leave 0x10000, which shows that it does not touch the other's bit.
    run(51, 1);
    run(52, 1);
    EXPECT_EQ(move_.flagWord() & 0x18000u, 0x18000u);
    run(51, 0);
    EXPECT_EQ(move_.flagWord() & 0x18000u, 0x10000u);
}

TEST_F(SceneCommandObjectTest, OptionBitsOutsideTheWordsChangeNothingAndReport) {
    // The bit number runs across all option words: 40 is 32 + 8, so it lands in word 1 as bit 8,
    // while 3 stays in word 0. 53 then clears 40 and leaves 3 alone.
    run(50, 40);
    EXPECT_EQ(move_.optionWord(1), 1u << 8);
    run(50, 3);
    run(53, 40);
    EXPECT_EQ(move_.optionWord(1), 0u);
    EXPECT_EQ(move_.optionWord(0), 1u << 3);
    // Far too large, negative, and the first number past the last word: the third catches a bound
    // check that is off by one.
    for (std::int32_t bit : {100000, -1, 32 * SceneObjectMoveControl::kOptionWords}) run(50, bit);
    for (std::int32_t w = 0; w < SceneObjectMoveControl::kOptionWords; ++w)
        EXPECT_EQ(move_.optionWord(w), w == 0 ? 1u << 3 : 0u);
    EXPECT_EQ(count(screenText(), "scene command 50"), 3u);
}

TEST_F(SceneCommandObjectTest, WarpsSetTheBaseWithResetAndBasesFollowTheirRow) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.row[3] = {1.0f, 2.0f, 3.0f, 0.0f};
    for (std::int32_t id : {58, 59, 60, 61}) {
        // A matrix command needs a record built with constructWithMatrix(), so run() cannot be
        // used. All four are posted before a single drain, and the order of the log therefore
        // matches the order of the ids: 60 is the one that arrives without reset.
        SceneCommand* record = scene_->allocCommand();
        scene_->postCommand(record->constructWithMatrix(id, actor_, m), true);
    }
    scene_->runMainCommandLists();
    EXPECT_EQ(move_.bases, (std::vector<bool>{true, true, false, true}));
    EXPECT_FLOAT_EQ(move_.lastBase.row[3].y, 2.0f);
}

TEST_F(SceneCommandObjectTest, MoveToPointKeepsTheTaskIdOnlyWithAMoveControl) {
    const std::uint32_t kept = run(70, 0, 0);
    ASSERT_NE(kept, 0u);
    EXPECT_TRUE(scene_->isKnownTaskId(kept));
    EXPECT_EQ(move_.taskId(), kept);
    EXPECT_EQ(move_.moveMode(), SceneObjectMoveControl::kMoveToPoint);
    run(57, 0);  // abandoned: the poster's wait ends
    EXPECT_FALSE(scene_->isKnownTaskId(kept));

    // With the handle at -1 no control can finish the move, so the same command must release its
    // task id itself or a waiting poster would never go on.
    scene_->findObject(actor_)->setMoveControlHandle(-1);
    const std::uint32_t released = run(70, 0, 0);
    EXPECT_FALSE(scene_->isKnownTaskId(released));
    // This handle finds no object, and the id must be released on that path as well.
    const std::uint32_t stale = run(70, SceneValue16::ofInt(actor_ + 0x20000));
    EXPECT_FALSE(scene_->isKnownTaskId(stale));
}

TEST_F(SceneCommandObjectTest, HighLevelMovementModesParamsAndStarts) {
    // 62 and 83 first make both modes non-zero, so the zeros expected after 54 are a real change.
    run(62);
    run(83);
    run(54, 127);
    EXPECT_EQ(move_.moveMode(), 0);
    EXPECT_EQ(move_.turnMode(), 0);
    run(54, 127);  // the current mode again: nothing

    for (bool accept : {false, true}) {
        auto* hi = new RecordingHiMove(accept);
        const std::int32_t h = scene_->addControlSlot(new SceneObjectControlBase(hi));
        scene_->findObject(actor_)->setHiMoveControlHandle(h);
        run(55, 2, 44, 9);
        const std::uint32_t task = run(56, 2, 5, 1);
        // The control is given the task id even when it declines. The answer then decides whether
        // the id stays known or is released by the command.
        EXPECT_EQ(hi->started, task);
        EXPECT_EQ(scene_->isKnownTaskId(task), accept);
        run(262);
        EXPECT_EQ(hi->params, (std::vector<std::vector<std::int32_t>>{{2, 44, 9}, {2, 133, 0}}));
        // Detach, remove the slot, then delete: in this order neither the actor nor the slot table
        // refers to the control once it is gone.
        scene_->findObject(actor_)->setHiMoveControlHandle(-1);
        scene_->removeControlSlot(h);
        delete hi;
        // The recording control never completes its task, so an accepted id would stay known
        // unless the test released it.
        if (accept) scene_->releaseTaskId(task);
    }
    const std::uint32_t none = run(56, 2, 5, 1);
    EXPECT_FALSE(scene_->isKnownTaskId(none));
}

TEST_F(SceneCommandObjectTest, TriggerCommandsRegisterOnTriggerSourcesOnly) {
    RecordingCallback callback;
    const std::int32_t cb = scene_->addCallback(&callback);
    std::int32_t found = -1, value = 0;
    // An event mask of 0 binds nothing, so all 32 events are searched and none may be found.
    run(26, cb, 0);
    for (std::int32_t e = 0; e < 32; ++e) EXPECT_FALSE(actor()->findTrigger(&found, e, &value)) << e;
    // The mask has bits 31 and 30 set, yet a binding is expected for event 30 alone; bit 31 does
    // not produce one.
    run(26, SceneValue16::ofInt(actor_), SceneValue16::ofInt(cb), SceneValue16::ofInt(static_cast<std::int32_t>(0xC0000000u)));
    EXPECT_TRUE(actor()->findTrigger(&found, 30, &value));
    EXPECT_EQ(found, cb);
    EXPECT_FALSE(actor()->findTrigger(&found, 31, &value));

    // The same callback and event are bound twice with different values. Duplicates are kept as
    // separate bindings, so one 31 gives two requests, and one 28 has to remove both.
    run(25, cb, 5, 77);
    run(25, cb, 5, 78);
    run(31, 5, 123);
    EXPECT_EQ(callback.seen.size(), 2u);  // one request per binding of the event
    run(28, cb, 5);  // both bindings of the callback and event
    callback.seen.clear();
    run(31, 5);
    EXPECT_EQ(callback.seen.size(), 0u);

    // A camera has no trigger list.
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    run(25, SceneValue16::ofInt(camera), SceneValue16::ofInt(cb), SceneValue16::ofInt(5));
    run(31, SceneValue16::ofInt(camera), SceneValue16::ofInt(5));
    EXPECT_EQ(callback.seen.size(), 0u);

    // 29 and 30 have no object slot: the callback sits in slot 0 and the binding goes to the
    // scene's root object.
    run(29, SceneValue16::ofInt(cb), SceneValue16::ofInt(7), SceneValue16::ofInt(3));
    EXPECT_TRUE(scene_->rootObject()->asTriggerSource()->findTrigger(&found, 7, &value));
    EXPECT_EQ(value, 3);
    run(30, SceneValue16::ofInt(cb), SceneValue16::ofInt(7));
    EXPECT_FALSE(scene_->rootObject()->asTriggerSource()->findTrigger(&found, 7, &value));
    scene_->removeCallback(cb);
}

// A callback handle that went stale (or never was one) binds nothing and is reported by
// every binding command; the program goes on.
TEST_F(SceneCommandObjectTest, TriggerCommandsWithAnUnknownCallbackBindNothing) {
    RecordingCallback callback;
    const std::int32_t gone = scene_->addCallback(&callback);
    scene_->removeCallback(gone);
    // The element is real so that 27 can fail on its callback alone.
    const std::int32_t element = scene_->createElement(kSceneElementCallback, actor_);
    ASSERT_NE(scene_->findElement(element), nullptr);
    struct Case {
        std::int32_t id;
        SceneValue16 slots[4];
    } cases[] = {
        {25, {SceneValue16::ofInt(actor_), SceneValue16::ofInt(gone), SceneValue16::ofInt(5), SceneValue16::ofInt(1)}},
        {26, {SceneValue16::ofInt(actor_), SceneValue16::ofInt(gone), SceneValue16::ofInt(0x20), {}}},
        {27, {SceneValue16::ofInt(actor_), SceneValue16::ofInt(gone), SceneValue16::ofInt(element), {}}},
        {29, {SceneValue16::ofInt(gone), SceneValue16::ofInt(5), SceneValue16::ofInt(1), {}}},
        {25, {SceneValue16::ofInt(actor_), SceneValue16::ofInt(0x7777), SceneValue16::ofInt(5), {}}},
    };
    for (const Case& c : cases) {
        const std::string report = "scene command " + std::to_string(c.id) + ": callback";
        // Screen text accumulates over the rows and 25 occurs twice, so the count is compared with
        // the one taken just before the command.
        const std::size_t before = count(screenText(), report);
        run(c.id, c.slots[0], c.slots[1], c.slots[2], c.slots[3]);
        EXPECT_EQ(count(screenText(), report), before + 1) << c.id;
    }
    EXPECT_TRUE(actor()->bindings().empty());
    EXPECT_TRUE(scene_->rootObject()->asTriggerSource()->bindings().empty());
    scene_->removeElement(element);
}

TEST_F(SceneCommandObjectTest, SyncWaitsForTheActorToBeReadyAndTheRequestedPositionIsStoredAtOnce) {
    actor()->setDisableBit(3, false);
    run(100, SceneValue16::ofInt(actor_), SceneValue16::ofVector({4.0f, 5.0f, 6.0f, 1.0f}));
    EXPECT_FLOAT_EQ(actor()->requestedPosition().y, 5.0f);
    EXPECT_TRUE(actor()->flags() & SceneObject::kFlagPositionRequest);
    EXPECT_EQ(scene_->commandListCount(0), 1);  // the posted 39 waits
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->commandListCount(0), 1);
    // Two drains have left the wait in the list. Setting this bit is the one change made before
    // the third drain, so it is what lets the wait end.
    actor()->readyBits = 0x2;
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->commandListCount(0), 0);
}

TEST_F(SceneCommandObjectTest, PauseResumeFlagsAndTheMoveControlSwitch) {
    run(41);
    EXPECT_TRUE(actor()->flags() & SceneObject::kFlagPaused);
    run(40);
    EXPECT_FALSE(actor()->flags() & SceneObject::kFlagPaused);
    // Zero does not mean the same to both commands: after 47 with 0 kFlag14 is set, whereas 45
    // with 0 clears kFlag13.
    run(45, 1);
    run(47, 0);
    EXPECT_EQ(actor()->flags() & (SceneObject::kFlag13 | SceneObject::kFlag14),
              SceneObject::kFlag13 | SceneObject::kFlag14);
    run(45, 0);
    EXPECT_FALSE(actor()->flags() & SceneObject::kFlag13);

    // A new object is used because the fixture's actor already has a move control, while this one
    // starts at -1 and shows 49 creating and removing its own.
    const std::int32_t bg = scene_->createObject(kSceneObjectBgRuntime);
    SceneObject* o = scene_->findObject(bg);
    run(49, SceneValue16::ofInt(bg), SceneValue16::ofInt(0));
    EXPECT_EQ(o->moveControlHandle(), -1);
    run(49, SceneValue16::ofInt(bg), SceneValue16::ofInt(1));
    const std::int32_t made = o->moveControlHandle();
    ASSERT_NE(made, -1);
    run(49, SceneValue16::ofInt(bg), SceneValue16::ofInt(1));  // in force: nothing
    EXPECT_EQ(o->moveControlHandle(), made);
    run(57, SceneValue16::ofInt(bg), SceneValue16::ofInt(1));
    EXPECT_EQ(dynamic_cast<SceneObjectMoveControl*>(scene_->findControlSlot(made)->control)->moveMode(), 9);
    run(49, SceneValue16::ofInt(bg), SceneValue16::ofInt(0));
    EXPECT_EQ(o->moveControlHandle(), -1);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The observer below captures nothing, so it needs a place outside the test to write to.
std::vector<std::int32_t> gApiRan;

TEST_F(SceneTest, TheDatabasesPausePostsReachTheirHandlersEndToEnd) {
    gApiRan.clear();
    testing::setCommandObserver([](Scene&, SceneCommand& r) { gApiRan.push_back(r.id); });
    scene_->enableApi();
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    api::PauseObject(actor, 0xFFFFFFFFu);
    scene_->runCommandList(2);  // pause and resume wait on list 2
    EXPECT_TRUE(scene_->findObject(actor)->flags() & SceneObject::kFlagPaused);
    // This command runs with the main lists and the resume waits on list 2, so draining the main
    // lists first gives the order 41, 145, 40.
    api::PostCommand145(actor, 0x80000, 0);
    api::ResumeObject(actor, 0xFFFFFFFFu);
    scene_->runMainCommandLists();
    scene_->runCommandList(2);
    EXPECT_FALSE(scene_->findObject(actor)->flags() & SceneObject::kFlagPaused);
    EXPECT_EQ(gApiRan, (std::vector<std::int32_t>{41, 145, 40}));
    scene_->disableApi();
    ::vireo::scene::testing::takeCommands();
}

}  // namespace
}  // namespace vireo::scene::test
