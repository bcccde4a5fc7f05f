// Controls on scene objects: attach, detach and replace, rows, the first primary control's
// sync, messages by command 24, and what an object's deletion does to its controls.
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;

// Counts every hook; the record owns nothing (the test does).
class CountingControl : public ISceneObjectControl {
public:
    // The three parameters stay unnamed because the tests using this class check how often a hook
    // ran, not what update was given.
    void update(SceneObject*, std::int32_t, std::int32_t) override { ++updates; }
    void notify(std::int32_t event, const SceneValue16& first, const SceneValue16&) override {
        // The event and the first value are kept so a test can match them with what it posted. The
        // second value is ignored.
        ++messages;
        lastMessage = event;
        lastValue = first.asInt();
    }
    void onAttach(SceneObject* owner) override {
        ++attaches;
        lastOwner = owner;
    }
    void onDetach(SceneObject*) override { ++detaches; }
    void onAttachDeferred(SceneObject*) override { ++deferredAttaches; }
    void onDetachDeferred(SceneObject*) override { ++deferredDetaches; }
    // Immediate and deferred hooks have separate counters, so a test can prove that one kind ran
    // and the other did not.
    int updates = 0, messages = 0, attaches = 0, detaches = 0, deferredAttaches = 0, deferredDetaches = 0;
    std::int32_t lastMessage = -1, lastValue = 0;
    SceneObject* lastOwner = nullptr;
};

// Each test starts with a fresh null object, held both as a handle for scene calls and as a
// pointer for calls on the object itself. The pointer is borrowed from the scene, so a test that
// removes the object must not use o_ afterwards.
class SceneObjectControlTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectNull);
        o_ = scene_->findObject(handle_);
    }
    void TearDown() override {
        // sceneCalculating outlives the fixture. Resetting it here keeps a test that left it at 1
        // from making later matrix writes deferred, and it happens before the base tears the scene
        // down.
        sceneCalculating.store(0);
        SceneTest::TearDown();
    }
    // The record is the scene's: removing it or the scene's end frees it.
    std::int32_t registered(ISceneObjectControl* c) {
        // The record keeps a bare pointer to the control, which is a local of the test. The flag
        // hands over the record, not the control.
        auto* record = new SceneObjectControlBase(c);
        record->flags |= SceneObjectControlBase::kFlagOwnedByScene;
        return scene_->addControlSlot(record);
    }
    std::int32_t handle_ = -1;
    SceneObject* o_ = nullptr;
};

// The same row is run before and after the detach, so the update count shows both that the control
// was scheduled and that it left its row.
TEST_F(SceneObjectControlTest, AttachRunsInItsRowAndDetachReleasesTheRecord) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    // The third argument is the row, 5 here, which the later run of group 5 confirms. The last one
    // selects the deferred form, and a successful attach returns the id it was given.
    EXPECT_EQ(o_->attachControl(id, true, 5, -1, false), id);
    EXPECT_EQ(c.attaches, 1);
    EXPECT_EQ(c.lastOwner, o_);
    EXPECT_EQ(scene_->getControlOwner(id), handle_);
    scene_->runControlGroup(5, 0);
    EXPECT_EQ(c.updates, 1);
    // The second argument asks for the record to be destroyed. Detaching takes effect at once for
    // the hook, the object's list and the row, while the record itself goes through a command.
    o_->detachControl(id, true, true, false);
    EXPECT_EQ(c.detaches, 1);
    EXPECT_TRUE(o_->controls().empty());
    // Row 5 runs again before the command lists do, so the count staying at 1 comes from the
    // detach and not from the record's deletion.
    scene_->runControlGroup(5, 0);
    EXPECT_EQ(c.updates, 1);
    scene_->runMainCommandLists();  // the delete request
    EXPECT_EQ(scene_->findControlSlot(id), nullptr);
}

// A control typed over actors, counting its typed calls.
class CountingActorControl : public SceneObjectControl<CountingActorControl, SceneActor> {
public:
    // The owner arrives already typed as an actor, so these counters can move only when the
    // template accepts the owner's class.
    void update(SceneActor*, std::int32_t, std::int32_t) override { ++updates; }
    void onAttach(SceneActor*) override { ++attaches; }
    void onDetach(SceneActor*) override { ++detaches; }
    int updates = 0, attaches = 0, detaches = 0;
};

// Two controls of the same actor type share row 5, one on the fixture's null object and one on a
// real actor. The second proves that the row did run, so the zero counts of the first mean it was
// skipped.
TEST_F(SceneObjectControlTest, AnActorControlOnAnotherKindOfObjectIsNeverHandedItAsAnActor) {
    CountingActorControl onNull, onActor;
    const std::int32_t a = registered(&onNull);
    // The result is dropped on purpose: this clears earlier output so the count below covers the
    // attach alone.
    printed();
    // A mismatch is reported but not refused. The attach still returns the id, so the caller must
    // detach the control like any other.
    EXPECT_EQ(o_->attachControl(a, true, 5, -1, false), a);
    EXPECT_EQ(count(printed(), "a control for another class of object is attached to object " +
                                   std::to_string(handle_) + ": it does nothing"),
              1u);
    SceneObject* actor = scene_->findObject(scene_->createObject(kSceneObjectActor));
    const std::int32_t b = registered(&onActor);
    EXPECT_EQ(actor->attachControl(b, true, 5, -1, false), b);
    scene_->runControlGroup(5, 0);
    EXPECT_EQ(onNull.attaches + onNull.updates, 0);
    EXPECT_EQ(onActor.attaches, 1);
    EXPECT_EQ(onActor.updates, 1);
    // Detaching the mismatched control is valid and equally silent: its onDetach count stays at 0
    // while the actor's reaches 1.
    o_->detachControl(a, true, true, false);
    actor->detachControl(b, true, true, false);
    EXPECT_EQ(onNull.detaches, 0);
    EXPECT_EQ(onActor.detaches, 1);
    scene_->runMainCommandLists();
}

// A row of -1 attaches the control without scheduling it. Such a control still has an owner and
// still gets its hooks.
TEST_F(SceneObjectControlTest, ARowlessControlIsToldOfAttachAndDetachButNeverRuns) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    o_->attachControl(id, true, -1, -1, false);
    // Every group is run, so the zero count cannot come from having picked the wrong row.
    for (std::int32_t row = 0; row < Scene::kControlGroups; ++row) scene_->runControlGroup(row, 0);
    EXPECT_EQ(c.updates, 0);
    EXPECT_EQ(c.attaches, 1);
    // With the destroy argument false the record keeps its slot and loses its owner, so the test
    // has to remove the slot itself at the end.
    o_->detachControl(id, false, true, false);
    EXPECT_EQ(c.detaches, 1);
    EXPECT_NE(scene_->findControlSlot(id), nullptr);  // kept without destroy
    EXPECT_EQ(scene_->getControlOwner(id), -1);
    scene_->removeControlSlot(id);
}

TEST_F(SceneObjectControlTest, DeferredRequestsOnlyCallTheirHooks) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    // The id comes back even though nothing was attached, so a caller cannot tell from the result
    // that the object now owns the control. The owner of -1 and the empty list below show that it
    // does not.
    EXPECT_EQ(o_->attachControl(id, true, 5, -1, true), id);
    o_->detachControl(id, true, true, true);
    EXPECT_EQ(c.deferredAttaches, 1);
    EXPECT_EQ(c.deferredDetaches, 1);
    EXPECT_EQ(c.attaches + c.detaches, 0);
    EXPECT_EQ(scene_->getControlOwner(id), -1);
    EXPECT_TRUE(o_->controls().empty());
    scene_->removeControlSlot(id);
}

// The test leaves a matrix pending twice, with x 3 before the first primary control and x 8 before
// its replacement. Only the 3 becomes current, so the block still reads 3 after the swap.
TEST_F(SceneObjectControlTest, PrimaryControlSyncsOnTheFirstAttachOnly) {
    CountingControl first, second;
    const std::int32_t a = registered(&first), b = registered(&second);
    Matrix44 m;
    Matrix44::makeTranslation(m, {3, 0, 0, 1});
    // While this is 1, setMatrix stores its value as pending. It goes back to 0 before the attach,
    // so the commit seen below is the work of setPrimaryControl.
    sceneCalculating.store(1);
    o_->setMatrix(m, 0, 1);  // deferred
    sceneCalculating.store(0);
    EXPECT_EQ(o_->setPrimaryControl(a, true, 6, true, -1), a);
    EXPECT_EQ(o_->currentBlock().matrix.row[3].x, 3.0f);        // committed at once
    EXPECT_EQ(o_->setPrimaryControl(a, true, 6, true, -1), a);  // the same again: nothing
    EXPECT_EQ(first.attaches, 1);
    EXPECT_EQ(first.detaches, 0);
    // One entry after two identical calls: the repeat did not schedule the control a second time,
    // which would be fatal in the same row.
    EXPECT_EQ(scene_->controlGroupCount(6), 1);

    Matrix44::makeTranslation(m, {8, 0, 0, 1});
    sceneCalculating.store(1);
    o_->setMatrix(m, 0, 1);
    sceneCalculating.store(0);
    EXPECT_EQ(o_->setPrimaryControl(b, true, 6, false, -1), b);
    EXPECT_EQ(o_->currentBlock().matrix.row[3].x, 3.0f);  // a replacement does not sync
    // A swap tells both sides once, the old control by onDetach and the new one by onAttach.
    EXPECT_EQ(first.detaches, 1);
    EXPECT_EQ(second.attaches, 1);
    EXPECT_EQ(o_->mainControl, b);
    EXPECT_NE(scene_->findControlSlot(a), nullptr);  // not destroyed
    // Both controls were given row 6, but the replaced one has left it, so this run reaches the
    // second alone.
    scene_->runControlGroup(6, 0);
    EXPECT_EQ(first.updates, 0);
    EXPECT_EQ(second.updates, 1);
    scene_->removeControlSlot(a);
}

// The new id has to be looked up before the current primary is let go. Otherwise a stale id would
// leave the object with no primary control, and c would have seen a detach.
TEST_F(SceneObjectControlTest, AStalePrimaryIdChangesNothing) {
    CountingControl c, d;
    const std::int32_t live = registered(&c);
    o_->setPrimaryControl(live, true, 6, true, -1);
    const std::int32_t gone = registered(&d);
    // Registering and then removing gives an id that was valid once, which is the case a caller
    // holding an old id meets.
    scene_->removeControlSlot(gone);
    EXPECT_EQ(o_->setPrimaryControl(gone, true, 6, true, -1), -1);
    EXPECT_EQ(o_->mainControl, live);
    EXPECT_EQ(c.detaches, 0);
}

// The flag is tested when the row runs and does not unschedule anything: once it is cleared, the
// same control runs again without a new attach.
TEST_F(SceneObjectControlTest, ControlsOfAnObjectBeingDeletedAreSkippedInTheirRow) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    o_->attachControl(id, true, 2, -1, false);
    o_->setFlagBits(SceneObject::kFlagBeingDeleted, true);
    scene_->runControlGroup(2, 0);
    EXPECT_EQ(c.updates, 0);
    o_->setFlagBits(SceneObject::kFlagBeingDeleted, false);
    scene_->runControlGroup(2, 0);
    EXPECT_EQ(c.updates, 1);
}

// Deletion takes a shorter path than detachControl: the row entry and the record are gone as soon
// as removeObject returns, with no command list run. Cleanup that a control does in onDetach does
// not happen here.
TEST_F(SceneObjectControlTest, DeletingTheObjectReleasesItsControlsWithoutOnDetach) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    o_->attachControl(id, true, 2, -1, false);
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(handle_);
    scene_->unlock(Scene::kObjectTableLock);
    EXPECT_EQ(c.detaches, 0);
    EXPECT_EQ(scene_->controlGroupCount(2), 0);
    EXPECT_EQ(scene_->findControlSlot(id), nullptr);
}

// The command carries the control id, the event and the first value, so 7 arrives as lastMessage
// and 42 as lastValue. The control has no row, which shows that messages do not depend on
// scheduling.
TEST_F(SceneObjectControlTest, CommandTwentyFourReachesALiveControlAndDropsAStaleId) {
    CountingControl c, gone;
    const std::int32_t id = registered(&c);
    o_->attachControl(id, true, -1, -1, false);
    scene_->post(0, false, 24, SceneValue16::ofInt(id), SceneValue16::ofInt(7), SceneValue16::ofInt(42));
    // The first control still holds its slot, so this id differs from it and the second message
    // cannot reach c by reuse of the slot.
    const std::int32_t stale = registered(&gone);
    scene_->removeControlSlot(stale);
    scene_->post(0, false, 24, SceneValue16::ofInt(stale), SceneValue16::ofInt(9), SceneValue16::ofInt(1));
    scene_->runMainCommandLists();
    EXPECT_EQ(c.messages, 1);
    EXPECT_EQ(c.lastMessage, 7);
    EXPECT_EQ(c.lastValue, 42);
    EXPECT_EQ(gone.messages, 0);
}

// Typed controls: one over actors, one over plain objects.
class ActorControl : public SceneObjectControl<ActorControl, SceneActor> {
public:
    // The second argument is the row being run, so one control could tell several rows apart. The
    // test expects 4 here.
    void update(SceneActor* owner, std::int32_t row, std::int32_t) override {
        updated = owner;
        lastRow = row;
    }
    void onAttach(SceneActor* owner) override { attached = owner; }
    void onDetach(SceneActor* owner) override { detached = owner; }
    // The pointers start null and are compared with the actor itself, so a hook that did not run
    // fails the test just as a wrong owner does.
    SceneActor *updated = nullptr, *attached = nullptr, *detached = nullptr;
    std::int32_t lastRow = -1;
};
// Overriding update alone is enough, since attach and detach then use the base's versions.
class PlainControl : public SceneObjectControl<PlainControl, SceneObject> {
public:
    void update(SceneObject* owner, std::int32_t, std::int32_t) override { updated = owner; }
    SceneObject* updated = nullptr;
};

// The attach goes through a SceneObject pointer, while the expected value comes from findActor.
// Equal pointers in all three hooks show that the template converted the owner properly.
TEST_F(SceneObjectControlTest, TypedControlsReceiveTheirOwnerAsTheirOwnerClass) {
    const std::int32_t actorHandle = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(actorHandle);
    ActorControl typed;
    const std::int32_t id = scene_->addControlSlot(new SceneObjectControlBase(&typed));
    scene_->findObject(actorHandle)->attachControl(id, true, 4, -1, false);
    EXPECT_EQ(typed.attached, actor);
    scene_->runControlGroup(4, 0);
    EXPECT_EQ(typed.updated, actor);
    EXPECT_EQ(typed.lastRow, 4);
    scene_->findObject(actorHandle)->detachControl(id, false, true, false);
    EXPECT_EQ(typed.detached, actor);
    scene_->removeControlSlot(id);

    PlainControl plain;
    const std::int32_t plainId = scene_->addControlSlot(new SceneObjectControlBase(&plain));
    o_->attachControl(plainId, true, 4, -1, false);
    // The typed control was detached and removed from row 4 earlier, so reusing the row runs the
    // plain one alone.
    scene_->runControlGroup(4, 0);
    EXPECT_EQ(plain.updated, o_);
    o_->detachControl(plainId, false, true, false);
    scene_->removeControlSlot(plainId);
}

using SceneObjectControlDeathTest = SceneObjectControlTest;

// Each EXPECT_DEATH runs its statement in a child process, so the registrations that fill the
// table there leave this scene as it was.
TEST_F(SceneObjectControlDeathTest, SchedulingTwiceInOneRowAndA545thRegistrationStop) {
    CountingControl c;
    const std::int32_t id = registered(&c);
    o_->attachControl(id, true, 3, -1, false);
    // This bypasses attachControl and schedules the id directly in the row it already holds, which
    // stops the program instead of being ignored.
    EXPECT_DEATH(scene_->registerControl(id, 3, -1, true), "already in group 3");
    // One slot is already taken, so kControlSlots - 1 registrations fit and the next one stops.
    // The loop bound leaves one try to spare.
    EXPECT_DEATH(
        {
            for (std::int32_t i = 0; i <= Scene::kControlSlots; ++i) registered(&c);
        },
        "control table is full");
    // Valid slots run from 0 to kControlSlots - 1, so this is the first index past the end.
    EXPECT_DEATH(scene_->findControlSlot(Scene::kControlSlots), "outside the table");
}

}  // namespace
}  // namespace vireo::scene::test
