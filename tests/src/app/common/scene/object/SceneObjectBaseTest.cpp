// The scene object base: the nested pause through command 98, the debug label and time step,
// and the trigger operations, which only trigger sources take.
#include <app/common/scene/object/SceneObjectForm.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Covers what scene objects share, mostly on a plain null object that the fixture creates, with
// actors, the default camera and the root for comparison. Pauses and trigger operations are posted
// as commands and take effect when the main lists run, so post98 does both steps in one call.
// Transform, size and form are set directly, and the geometry queries are then checked against
// worked positions. The trigger operations are tested twice: as commands, which an unsuitable
// object ignores, and as direct calls, which stop the program.
class SceneObjectBaseTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        object_ = scene_->createObject(kSceneObjectNull);
    }
    void post98(bool on) {
        scene_->post(0, false, 98, SceneValue16::ofInt(object_), SceneValue16::ofInt(on ? 1 : 0));
        scene_->runMainCommandLists();
    }
    SceneObject* object() { return scene_->findObject(object_); }
    // Reads the flag and not the counter, since the tests compare the two.
    bool pausedBit() { return object()->testFlagBit(SceneObject::kFlagBitPausedNested); }
    std::int32_t object_ = -1;
};

// The counter holds at most 15. For 18 pauses the last three are reported and not counted, so 14
// resumes leave the object paused and the 15th wakes it. In each row the resumes still paused are
// the count less one.
TEST_F(SceneObjectBaseTest, NestedPausesWakeTheObjectOnlyOnTheLastResume) {
    struct Case {
        int pauses;
        int countAfterPauses;
        int resumesStillPaused;  // resumes after which the object is still paused
        std::size_t reports;
    } cases[] = {
        {1, 1, 0, 0},
        {15, 15, 14, 0},
        // Beyond the counter: the count stays at 15 with one report per uncounted pause, and
        // the object stays paused through 14 resumes instead of waking on the first.
        {16, 15, 14, 1},
        {18, 15, 14, 3},
    };
    for (const Case& c : cases) {
        // Output and screen messages are cleared per case, or the reports of one row would count
        // towards the next.
        printed();
        ::vireo::testing::clearScreenMessages();
        for (int i = 0; i < c.pauses; ++i) post98(true);
        EXPECT_EQ(object()->pauseCount(), c.countAfterPauses) << c.pauses;
        EXPECT_TRUE(pausedBit()) << c.pauses;
        EXPECT_EQ(count(printed(), "nested pauses"), c.reports) << c.pauses;
        if (c.reports > 0) {
            // The report also appears on screen and names the object by its label, which starts
            // with nul for this type.
            EXPECT_NE(screenText().find("nul"), std::string::npos) << screenText();
        }
        for (int i = 0; i < c.resumesStillPaused; ++i) {
            post98(false);
            EXPECT_TRUE(pausedBit()) << c.pauses << " resume " << i;
        }
        // The last resume brings the count back to 0, which the next case builds on.
        post98(false);
        EXPECT_FALSE(pausedBit()) << c.pauses;
        EXPECT_EQ(object()->pauseCount(), 0) << c.pauses;
    }
}

// The flags are set by hand while the count is 0, a state no pause command produced. The resume
// must clear both flags and must not take the count below 0.
TEST_F(SceneObjectBaseTest, AResumeAtZeroStillPassesTheEdgeOn) {
    // setPaused is what the edge calls; its own flag shows that it ran.
    object()->setFlagBits(SceneObject::kFlagPaused, true);
    object()->setFlagBit(SceneObject::kFlagBitPausedNested, true);
    post98(false);
    EXPECT_EQ(object()->pauseCount(), 0);
    EXPECT_FALSE(pausedBit());
    EXPECT_EQ(object()->flags() & SceneObject::kFlagPaused, 0u);
    // A second pause calls nothing: setPaused's flag, cleared by hand, stays clear.
    post98(true);
    object()->setFlagBits(SceneObject::kFlagPaused, false);
    post98(true);
    EXPECT_EQ(object()->flags() & SceneObject::kFlagPaused, 0u);
    // Both pauses were counted, though only the first, going from 0 to 1, called setPaused.
    EXPECT_EQ(object()->pauseCount(), 2);
}

TEST_F(SceneObjectBaseTest, DebugLabelIsTheTypePrefixAndTheSlot) {
    // The low 16 bits of a handle are the slot. Actors are created until one lands in slot 12,
    // which gives the label a known number.
    std::int32_t actor = -1;
    while (actor == -1 || (actor & 0xFFFF) != 12) actor = scene_->createObject(kSceneObjectActor);
    char label[16];
    scene_->findObject(actor)->getDebugLabel(label, sizeof label);
    EXPECT_STREQ(label, "act12");
    scene_->findObject(scene_->defaultCameraHandle())->getDebugLabel(label, sizeof label);
    EXPECT_STREQ(label, "cam1");
    scene_->rootObject()->getDebugLabel(label, sizeof label);
    EXPECT_STREQ(label, "wld0");
    // Room for two characters and the terminator: act12 is cut to ac and still ends properly.
    char small[3];
    scene_->findObject(actor)->getDebugLabel(small, sizeof small);
    EXPECT_STREQ(small, "ac");
}

TEST_F(SceneObjectBaseTest, TimeStepIsTheScaledFrameUnlessFrozen) {
    scene_->setTimeScale(500);
    // 9900 units are 33 ms, and a scale of 500 means 500 / 1000, so 16.5 is cut to 16. The seconds
    // follow from the whole milliseconds: 0.016.
    scene_->updateActors(9900);  // 33 ms, 16 scaled
    std::int32_t ms = -1;
    object()->getTimeStep(ms);
    EXPECT_EQ(ms, scene_->frameMsScaled());
    EXPECT_FLOAT_EQ(object()->getTimeStepSeconds(), scene_->frameMsScaled() / 1000.0f);
    // A frozen object gets a written 0, not an untouched output, so callers can use the value
    // without checking the flag.
    object()->setFlagBit(SceneObject::kFlagBitFrozen, true);
    object()->getTimeStep(ms);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(object()->getTimeStepSeconds(), 0.0f);
}

TEST_F(SceneObjectBaseTest, TriggerCommandsForAnObjectThatIsNoTriggerSourceDoNothing) {
    auto* callback = new RecordingCallback;
    callback->flags |= SceneCallback::kFlagOwnedByScene;  // the trigger keeps its handle to the end
    const std::int32_t cb = scene_->addCallback(callback);
    const std::int32_t camera = scene_->defaultCameraHandle();
    // Sent to the camera, which takes no triggers, each of these commands must be dropped quietly.
    // The same operations called directly on such an object stop the program, as the death test at
    // the end shows.
    for (std::int32_t id : {25, 26, 28, 31}) {
        scene_->post(0, false, id, SceneValue16::ofInt(camera), SceneValue16::ofInt(cb),
                     SceneValue16::ofInt(1), SceneValue16::ofInt(2));
        scene_->runMainCommandLists();
    }
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    EXPECT_TRUE(callback->seen.empty());
    // The same command on an actor is taken.
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    // On an actor, command 25 adds a trigger for event 7 that holds the callback's handle.
    // findTrigger then replaces the -1 with that handle.
    scene_->post(0, false, 25, SceneValue16::ofInt(actor), SceneValue16::ofInt(cb), SceneValue16::ofInt(7),
                 SceneValue16::ofInt(0));
    scene_->runMainCommandLists();
    std::int32_t found = -1, value = 0;
    EXPECT_TRUE(scene_->findActor(actor)->findTrigger(&found, 7, &value));
    EXPECT_EQ(found, cb);
}

TEST_F(SceneObjectBaseTest, AttachKindsOneAndTwoFallBackToNoneUnderAParentThatIsNoActor) {
    const std::int32_t parent = scene_->createObject(kSceneObjectNull);
    Varn::Kiva::Engine::Math::Matrix44 m;
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, {1, 0, 0, 1});
    scene_->findObject(parent)->setMatrix(m, 0, 1);
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, {0, 2, 0, 1});
    object()->setMatrix(m, 0, 1);
    struct Case {
        std::int32_t mode, data;
        std::uint32_t kind;
        std::int32_t value;
    } cases[] = {{1, 5, 0, 0}, {2, 9, 0, 0}, {3, 4, 3, 4}, {7, -2, 7, -2}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        scene_->linkObject(object_, parent, c.data, c.mode);
        EXPECT_EQ(object()->parent(), scene_->findObject(parent));
        EXPECT_EQ(object()->attachPoint().kind, c.kind) << c.mode;
        EXPECT_EQ(object()->attachPoint().value, c.value) << c.mode;
        // The base parent's attach matrix is the identity: global = local x parent.
        Varn::Kiva::Engine::Math::Matrix44 global;
        object()->getGlobalMatrix(&global);
        EXPECT_FLOAT_EQ(global.row[3].x, 1.0f) << c.mode;
        EXPECT_FLOAT_EQ(global.row[3].y, 2.0f) << c.mode;
    }
    // Unlinking gives the object back to the root and clears its attach point; it is not left
    // without a parent.
    scene_->unlinkObject(object_);
    EXPECT_EQ(object()->attachPoint().kind, 0u);
    EXPECT_EQ(object()->parent(), scene_->rootObject());
}

TEST_F(SceneObjectBaseTest, SurfacePointLiesAtTheRadiusTowardTheTarget) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, {1, 0, 0, 1});
    object()->setMatrix(m, 0, 1);
    // The radius is 2, from the horizontal size; the height of 1 plays no part, so straight up the
    // surface point lies at y = 2.
    object()->initSize({2, 1, 2, 1});
    struct Case {
        Varn::Kiva::Engine::Math::Vector target;
        bool horizontal;
        Varn::Kiva::Engine::Math::Vector want;
    } cases[] = {
        {{1, 0, 5, 1}, false, {1, 0, 2, 1}},
        {{1, 4, 0, 1}, false, {1, 2, 0, 1}},
        {{4, 9, 0, 1}, true, {3, 9, 0, 1}},   // levelled to the target's height
        {{1, 0, 0, 1}, false, {1, 0, 0, 1}},  // at the position itself: the position
    };
    // Third row: the object at (1, 0, 0) is first raised to the target's height of 9, then goes 2
    // along x to (3, 9, 0). In the last row there is no direction to normalise, and the position
    // itself comes back.
    for (const Case& c : cases) {
        Varn::Kiva::Engine::Math::Vector out;
        // The return value is false though the point is filled in, so false does not mean that
        // there is no result.
        EXPECT_FALSE(object()->getSurfacePoint(out, c.target, 0, 0, c.horizontal));
        EXPECT_NEAR(out.x, c.want.x, 1e-5f);
        EXPECT_NEAR(out.y, c.want.y, 1e-5f);
        EXPECT_NEAR(out.z, c.want.z, 1e-5f);
        EXPECT_EQ(out.w, 1.0f);
    }
    // The reach is the same radius, whatever the direction of the target.
    EXPECT_EQ(object()->getReachTo({9, 9, 9, 1}, 0, 0), 2.0f);
}

TEST_F(SceneObjectBaseTest, FormQueriesUseThePendingFrameAndSizeOfTheObjectsForm) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, {0, 1, 0, 1});
    object()->setMatrix(m, 0, 1);
    object()->initSize({1, 2, 1, 1});
    // The default point form: only its own origin.
    EXPECT_TRUE(object()->formContains({0, 1, 0, 1}));
    EXPECT_FALSE(object()->formContains({0, 1.5f, 0, 1}));
    object()->setFormCode(kFormSphere);
    // The sphere has its centre at y = 1 and radius 1 from size.x, so it ends at 2: 1.9 is inside,
    // 3.5 is not.
    EXPECT_TRUE(object()->formContains({0, 1.9f, 0, 1}));
    EXPECT_FALSE(object()->formContains({0, 3.5f, 0, 1}));
    // Centred: the frame rises by size.y (2) along the up axis.
    object()->setFlagBit(SceneObject::kFlagBitFormCentred, true);
    EXPECT_TRUE(object()->formContains({0, 3.5f, 0, 1}));
    Varn::Kiva::Engine::Math::Vector out;
    // From a point inside, the answer is the nearest place on the surface. From y = 5, a distance
    // of 2 from the centre, the call returns false.
    EXPECT_TRUE(object()->formClosestPoint(out, {0, 3.5f, 0, 1}));
    EXPECT_NEAR(out.y, 4.0f, 1e-5f);  // centre 3, radius 1
    EXPECT_FALSE(object()->formClosestPoint(out, {0, 5, 0, 1}));
    // Unlike formClosestPoint, this accepts a point far outside and keeps the extent within the
    // sphere: 3 + 1 - 0.25 = 3.75.
    EXPECT_TRUE(object()->formQuery(out, {0, 10, 0, 1}, {0.25f, 0.25f, 0.25f, 1}));
    EXPECT_NEAR(out.y, 3.75f, 1e-5f);  // centre 3, radius 1 less the extent
    Varn::Kiva::Engine::Math::Matrix44 frame;
    object()->getFormMatrix(frame);
    EXPECT_FLOAT_EQ(frame.row[3].y, 3.0f);
}

TEST_F(SceneObjectBaseTest, ActorAccessorsReadHandleRadiusAndStateBits) {
    const std::int32_t handle = scene_->createObject(kSceneObjectActor);
    auto* actor = static_cast<SceneActor*>(scene_->findObject(handle));
    ASSERT_NE(actor, nullptr);
    std::int32_t out = -7;
    // The handle is written to the argument, and the same reference is returned.
    EXPECT_EQ(&actor->getHandle(out), &out);
    EXPECT_EQ(out, handle);
    actor->initSize({0.75f, 2, 0.75f, 1});
    EXPECT_EQ(actor->getRadius(), 0.75f);
    actor->stateWords[1] = 0x80000001u;
    actor->stateWords[5] = 0x4u;
    struct Case {
        std::int32_t bit;
        bool set;
    } cases[] = {{32, true}, {63, true}, {33, false}, {31, false}, {162, true}, {2, false}, {-1, false}, {192, false}};
    for (const Case& c : cases) EXPECT_EQ(actor->testStateBit(c.bit), c.set) << c.bit;
}

using SceneObjectBaseDeathTest = SceneObjectBaseTest;

// Each statement runs in a child process, so the stop doesn't touch the scene of this test. The
// message names the operation and the object's label; the shared null object is checked for the
// general wording only.
TEST_F(SceneObjectBaseDeathTest, TriggerOperationsOnAnObjectThatIsNoTriggerSourceStop) {
    SceneObject* camera = scene_->findObject(scene_->defaultCameraHandle());
    EXPECT_DEATH(camera->fireTriggerEvent(17, SceneValue16{}, SceneValue16{}), "fireTrigger on cam1");
    EXPECT_DEATH(object()->addTrigger(-1, 17, 0, 0), "addTrigger on nul");
    EXPECT_DEATH(object()->removeTrigger(-1, 0, 1, 0), "removeTrigger on nul");
    EXPECT_DEATH(SceneObjectHandle::sharedNullObject()->fireTriggerEvent(0, {}, {}), "no trigger source");
}

}  // namespace
}  // namespace vireo::scene::test
