// The scene API's placement family over a live scene: stale defaults, direct sets into the
// current or the pending block, the parent link and its refusal of loops, warps as posted
// records, the control slots and the geometric helpers.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <chrono>
#include <cmath>
#include <future>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Drives the scene API's placement calls against a live scene and reads the results back through
// its getters, the scene's own objects and the printed text. Changes take one of three paths: a
// direct set shows at once, a set made while sceneCalculating is nonzero shows after
// syncTransform, and a posted command shows after runMainCommandLists. The fixture supplies one
// handle for each case the calls must tell apart: a deleted actor, a camera and a plain null
// object. sceneCalculating lives outside the fixture, so a test that raises it must lower it
// before it syncs the object.
Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, {x, y, z, 1.0f});
    return m;
}

// Compares exactly, without a tolerance: a refused getter is expected to write the identity
// outright, not to compute something close to it.
bool isIdentity(const Matrix44& m) {
    Matrix44 i;
    i.setIdentity();
    for (int r = 0; r < 4; ++r)
        if (m.row[r].x != i.row[r].x || m.row[r].y != i.row[r].y || m.row[r].z != i.row[r].z ||
            m.row[r].w != i.row[r].w)
            return false;
    return true;
}

// A stale actor handle: made, deleted, its slot then reused by a camera.
class SceneApiTransformTest : public SceneTest {
protected:
    // The command lists run between the deletion and the next creation, so the deletion is
    // complete when the camera is made. stale_ then names a slot that is occupied again, a harder
    // case for the lookup than an empty one.
    void SetUp() override {
        SceneTest::SetUp();
        stale_ = api::CreateObject(kSceneObjectActor);
        api::DeleteObject(stale_);
        scene_->runMainCommandLists();
        camera_ = api::CreateCamera();
        null_ = api::CreateObject(kSceneObjectNull);
    }
    // Lowered before the base class tears the scene down: a test that ended early with the flag
    // raised would otherwise carry it into the teardown and the tests after it.
    void TearDown() override {
        sceneCalculating.store(0);
        SceneTest::TearDown();
    }
    std::int32_t stale_ = -1, camera_ = -1, null_ = -1;
};

TEST_F(SceneApiTransformTest, GettersAnswerTheirDefaultsForStaleHandlesAndOtherKinds) {
    // Three ways to miss: the no-object value, a handle that was once good, and one that no step
    // here created.
    for (std::int32_t h : {-1, stale_, 0x7FFF0010}) {
        // Starts from a matrix that is not the identity, and is refilled before each getter, so an
        // identity afterwards proves that this very call wrote it.
        Matrix44 m = translation(5, 5, 5);
        EXPECT_EQ(api::GetObjectMatrix(h, &m), 0);
        EXPECT_TRUE(isIdentity(m));
        m = translation(5, 5, 5);
        EXPECT_EQ(api::GetObjectGlobalMatrix(h, &m), 0);
        EXPECT_TRUE(isIdentity(m));
        m = translation(5, 5, 5);
        EXPECT_EQ(api::GetObjectRequestedMatrix(h, &m), 0);
        EXPECT_TRUE(isIdentity(m));
        Vector v{7, 7, 7, 7};
        // A refused position still writes its output, the origin with w at 1, while its result of
        // 0 tells the caller that nothing was found.
        EXPECT_EQ(api::GetObjectPosition(h, &v), 0);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
        // Refilled because the position getter has just overwritten it; the sevens must be back
        // for the untouched checks to mean anything.
        v = {7, 7, 7, 7};
        EXPECT_EQ(api::GetObjectSize(h, &v), 0);
        EXPECT_EQ(v.x, 7.0f);  // untouched
        // Neither call returns a result, so the surviving 7 is the evidence for both; one check
        // after the pair is enough.
        api::GetObjectYawVector(h, &v);
        api::GetObjectExtraVector(h, &v);
        EXPECT_EQ(v.y, 7.0f);
        EXPECT_EQ(api::GetObjectYaw(h), 0.0f);
        EXPECT_EQ(api::GetObjectParent(h), -1);
        EXPECT_EQ(api::GetObjectGroundOffset(h), 0.0f);
        EXPECT_EQ(api::SetObjectGroundOffset(h, 3.0f), 0);
        EXPECT_EQ(api::GetActorScale(h), 1.0f);
        // v still holds sevens here, so the 0 and the 1 show that this getter writes a default
        // where the two vector getters above leave the output alone.
        api::GetMoveControlScaledVector(h, &v);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
    }
    EXPECT_EQ(api::GetActorScale(camera_), 1.0f);  // not an actor
    EXPECT_EQ(api::GetObjectParent(camera_), -1);  // directly under the root
}

TEST_F(SceneApiTransformTest, AFormOfCodeAndSizeContainsAndClampsPoints) {
    const std::int32_t box = api::CreateObject(kSceneObjectBgRuntime);
    ASSERT_GE(box, 0);
    api::SetObjectShape(box, 2);
    // The size holds half extents: with the box centred at x = 10 it spans 8 to 12 in x and -3 to
    // 3 in z. That puts (11.5, 2.5) inside and x = 12.5 outside.
    api::SetObjectSize(box, {2.0f, 1.0f, 3.0f, 0.0f});
    api::SetObjectMatrix(box, translation(10.0f, 0.0f, 0.0f), 1);
    EXPECT_TRUE(api::ObjectShapeContains(box, {11.5f, 0.0f, 2.5f, 1.0f}));
    EXPECT_FALSE(api::ObjectShapeContains(box, {12.5f, 0.0f, 0.0f, 1.0f}));
    Vector out{0, 0, 0, 0};
    // The body's half extent is taken off the box's before clamping: 10 + 2 - 0.5 = 11.5, so x =
    // 15 comes back as 11.5. The result 1 says that the shape was found.
    EXPECT_EQ(api::ClampToObjectShape(box, {15.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 0.0f}, &out), 1);
    EXPECT_NEAR(out.x, 11.5f, 1e-4f) << "a body of half extent 0.5 stays inside";
    // A code no form answers for is refused; the box stays a box.
    printed();
    api::SetObjectShape(box, 7);
    EXPECT_NE(printed().find("form 7 does not exist"), std::string::npos);
    EXPECT_TRUE(api::ObjectShapeContains(box, {11.5f, 0.0f, 2.5f, 1.0f}));
    // Stale handles: no containment, the point back unclamped.
    const Vector p{40.0f, 1.0f, 2.0f, 1.0f};
    EXPECT_FALSE(api::ObjectShapeContains(stale_, p));
    // The output is written even though the result is 0: out held about 11.5 from the clamp above
    // and now holds the input's 40.
    EXPECT_EQ(api::ClampToObjectShape(stale_, p, {0.5f, 0.5f, 1.0f, 0.0f}, &out), 0);
    EXPECT_EQ(out.x, 40.0f);
    // Setters on a stale handle give nothing to check; the test only needs them to return.
    api::SetObjectShape(stale_, 2);
    api::SetObjectSize(stale_, {1.0f, 1.0f, 1.0f, 0.0f});
}

TEST_F(SceneApiTransformTest, PositionKeepsWAtOneAndTheResetFlagMarksThePlacementReset) {
    // Set by hand so that its clearing can be observed: a set without reset must leave flags 21
    // and 55 as they are, a set with reset raises 21 and clears 55.
    api::SetObjectFlag(null_, 55);
    // Passes w = 0 on purpose; the getter must still answer 1, so callers may leave w unset in a
    // position.
    api::SetObjectPosition(null_, {1.0f, 2.0f, 3.0f, 0.0f}, 0);
    Vector p;
    EXPECT_EQ(api::GetObjectPosition(null_, &p), 1);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_FALSE(api::TestObjectFlag(null_, 21));
    EXPECT_TRUE(api::TestObjectFlag(null_, 55));
    api::SetObjectPosition(null_, {4.0f, 5.0f, 6.0f, 0.0f}, 1);
    EXPECT_TRUE(api::TestObjectFlag(null_, 21));
    EXPECT_FALSE(api::TestObjectFlag(null_, 55));
}

TEST_F(SceneApiTransformTest, ASetDuringTheScenesCalculationWaitsInThePendingBlock) {
    api::SetObjectPosition(null_, {1.0f, 0.0f, 0.0f, 1.0f}, 0);
    // From here on sets go to the pending block, and the plain getters keep answering from the
    // current one.
    sceneCalculating.store(1);
    api::SetObjectYaw(null_, 0.5f, 0);
    // Comes after the yaw so that both changes share one pending block: the position set must not
    // drop the 0.5 turn already waiting there, which the last check confirms.
    api::SetObjectPosition(null_, {9.0f, 0.0f, 0.0f, 1.0f}, 0);
    Matrix44 m;
    api::GetObjectMatrix(null_, &m);
    EXPECT_EQ(m.row[3].x, 1.0f);  // the current block is the frame's
    EXPECT_EQ(api::GetObjectYaw(null_), 0.0f);
    // The requested matrix is the one getter here that sees the pending block: it answers 9 while
    // the current x is still 1.
    EXPECT_EQ(api::GetObjectRequestedMatrix(null_, &m), 1);
    EXPECT_EQ(m.row[3].x, 9.0f);
    sceneCalculating.store(0);
    // Called by hand in place of a frame, and only once the flag is down; this step makes the
    // pending placement the current one.
    scene_->findObject(null_)->syncTransform(0);  // the frame's own step
    api::GetObjectMatrix(null_, &m);
    EXPECT_EQ(m.row[3].x, 9.0f);
    EXPECT_NEAR(api::GetObjectYaw(null_), 0.5f, 1e-5f);
}

// The yaw is the object's facing all the way round: one turned more than a quarter round
// (the marker of a start facing back, a heroine walking away) reads its own turn, not the
// mirrored one its Euler angles give; the yaw vector holds the same angle.
TEST_F(SceneApiTransformTest, TheYawIsTheFacingAllTheWayRound) {
    // 1.8, -2.5 and pi lie beyond a quarter turn (about 1.571), where Euler angles may fold the
    // turn into the other two axes; the smaller values guard the plain range.
    for (const float yaw : {0.0f, 0.5f, -1.2f, 1.8f, -2.5f, 3.14159265f}) {
        SCOPED_TRACE(yaw);
        Matrix44 m;
        m.setIdentity();
        m.makeRotationY(yaw);
        m.setTranslation(Vector(0.0f, 0.0f, 6.0f, 1.0f));
        api::SetObjectMatrix(null_, m, 0);
        const float read = api::GetObjectYaw(null_);
        // Compares sine and cosine, not the angles, because pi and -pi are the same facing yet
        // differ by a full turn as numbers.
        EXPECT_NEAR(std::sin(yaw), std::sin(read), 1e-5f);
        EXPECT_NEAR(std::cos(yaw), std::cos(read), 1e-5f);
        Vector v;
        api::GetObjectYawVector(null_, &v);
        // Exact equality holds because both calls must derive the same float; the vector carries
        // the yaw in x and again in w.
        EXPECT_EQ(read, v.x);
        EXPECT_EQ(read, v.w);
    }
}

TEST_F(SceneApiTransformTest, GlobalMatrixGoesThroughTheParentBothWays) {
    const std::int32_t parent = api::CreateObject(kSceneObjectNull);
    api::SetObjectMatrix(parent, translation(1.0f, 0.0f, 0.0f), 0);
    api::LinkObjectToParent(null_, parent, 0, 0);
    EXPECT_EQ(api::GetObjectParent(null_), parent);
    // The world placement is turned into a local one through the parent at x = 1, so 5 is stored
    // as 5 - 1 = 4, and reading the global matrix adds the 1 back.
    api::SetObjectGlobalMatrix(null_, translation(5.0f, 2.0f, 0.0f), 0);
    Matrix44 m;
    api::GetObjectMatrix(null_, &m);
    EXPECT_FLOAT_EQ(m.row[3].x, 4.0f);  // x - 1 in the parent's space
    api::GetObjectGlobalMatrix(null_, &m);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f);
    EXPECT_FLOAT_EQ(m.row[3].y, 2.0f);

    api::UnlinkObjectFromParent(null_);
    EXPECT_EQ(api::GetObjectParent(null_), -1);
    api::GetObjectGlobalMatrix(null_, &m);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f);  // kept its place in the world
    // The API reports -1 for an object directly under the root, yet the object still has a parent
    // pointer; code that walks upwards meets the root, not null.
    EXPECT_EQ(scene_->findObject(null_)->parent(), scene_->rootObject());
}

TEST_F(SceneApiTransformTest, LinkingAnObjectUnderItselfOrItsDescendantIsRefused) {
    const std::int32_t a = api::CreateObject(kSceneObjectNull);
    const std::int32_t b = api::CreateObject(kSceneObjectNull);
    api::LinkObjectToParent(b, a, 0, 0);
    // Builds the chain a, b, null_ from the top down. Linking a under null_ would then close the
    // ring a, null_, b, a.
    api::LinkObjectToParent(null_, b, 0, 0);
    // Takes the text printed so far, so that the count below covers just the two refusals.
    printed();
    api::LinkObjectToParent(a, null_, 0, 0);  // under its grandchild
    api::LinkObjectToParent(a, a, 0, 0);
    EXPECT_EQ(count(printed(), "link refused"), 2u);
    // A refused link must change nothing: a stays at the top and the two links below it hold.
    EXPECT_EQ(api::GetObjectParent(a), -1);
    EXPECT_EQ(api::GetObjectParent(b), a);
    EXPECT_EQ(api::GetObjectParent(null_), b);
    // The global-matrix walk ends.
    auto walk = std::async(std::launch::async, [&] {
        Matrix44 m;
        return api::GetObjectGlobalMatrix(null_, &m);
    });
    // A ring in the parent links would keep the walk from returning, so it runs on a thread of its
    // own and must finish within five seconds before its result is read.
    ASSERT_EQ(walk.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(walk.get(), 1);
}

TEST_F(SceneApiTransformTest, WarpsArePostedInTheMatrixForm) {
    const Matrix44 m = translation(3.0f, 4.0f, 5.0f);
    api::WarpObject(stale_, m, 1);
    api::WarpObject(null_, m, 0);
    api::WarpObjectMoveControl(null_, m);
    // Read before the lists are run, while the three records are still waiting in the order they
    // were posted.
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 3u);
    // The reset argument picks the command: 59 with a reset, 58 without. The move control's warp
    // has its own, 61. The stale handle is posted like a good one; it is not filtered at the call.
    const std::int32_t ids[] = {59, 58, 61};
    const std::int32_t handles[] = {stale_, null_, null_};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(posted[i].id, ids[i]);
        Matrix44 read;
        std::int32_t handle = 0;
        posted[i].readMatrix(&read, &handle);
        EXPECT_EQ(handle, handles[i]);
        EXPECT_EQ(read.row[3].y, 4.0f);
    }
    // The stale record comes first in the list, so reaching z = 5 also shows that it does not stop
    // the records after it.
    scene_->runMainCommandLists();
    Vector p;
    api::GetObjectPosition(null_, &p);
    EXPECT_EQ(p.z, 5.0f);
}

// The move an actor's move control asked for before a resetting warp started from the old
// place: the warp's place replaces it (else the model walks back there), a plain warp keeps it.
TEST_F(SceneApiTransformTest, AResettingWarpReplacesTheMoveRequestedFromTheOldPlace) {
    for (const std::int32_t reset : {1, 0}) {
        const std::int32_t actor = api::CreateObject(kSceneObjectActor);
        SceneActor* a = scene_->findActor(actor);
        ASSERT_NE(a, nullptr);
        // Asks for a move to x = 1, z = 6 before the warp is posted, so a request is already in
        // place when the lists run.
        a->requestMove(Vector(1.0f, 0.0f, 6.0f, 1.0f), Vector(0.0f, 0.0f, 6.0f, 1.0f));
        api::WarpObject(actor, translation(7.0f, 0.0f, 8.0f), reset);
        scene_->runMainCommandLists();
        const Vector requested = a->currentBlock().requestedPosition;
        Vector at;
        api::GetObjectPosition(actor, &at);
        EXPECT_EQ(at.x, 7.0f) << "reset " << reset;
        // With a reset the request becomes the warp's own place (7, 8); without one it stays at
        // (1, 6), although the actor itself stands at x = 7 in both rounds.
        EXPECT_EQ(requested.x, reset ? 7.0f : 1.0f) << "reset " << reset;
        EXPECT_EQ(requested.z, reset ? 8.0f : 6.0f) << "reset " << reset;
    }
}

TEST_F(SceneApiTransformTest, SizeScaleAndGroundOffsetComeFromTheActorForActors) {
    const std::int32_t actor = api::CreateObject(kSceneObjectActor);
    Vector size;
    EXPECT_EQ(api::GetObjectSize(actor, &size), 1);
    EXPECT_EQ(size.y, 0.9f);
    // Written straight on the actor, so the getter is checked against the actor's own field and
    // not against another API call.
    scene_->findActor(actor)->scale = 2.5f;
    EXPECT_EQ(api::GetActorScale(actor), 2.5f);
    EXPECT_EQ(api::SetObjectGroundOffset(actor, 12.0f), 1);
    EXPECT_EQ(api::GetObjectGroundOffset(actor), 12.0f);
    // The same pair of calls must serve both kinds: the setter answers 1 for the actor and for the
    // plain object, and each reads back its own value.
    EXPECT_EQ(api::SetObjectGroundOffset(null_, 3.0f), 1);
    EXPECT_EQ(api::GetObjectGroundOffset(null_), 3.0f);
}

TEST_F(SceneApiTransformTest, MoveControlValuesAndTheScaledVector) {
    SceneObjectMoveControl move;
    // The record wraps a move control that lives on this test's stack, so the object's handle and
    // the slot must both be let go before the test returns.
    auto* record = new SceneObjectControlBase(&move);
    const std::int32_t handle = scene_->addControlSlot(record);
    scene_->findObject(null_)->setMoveControlHandle(handle);
    // w is the scale of the other three: 1 x 0.5 = 0.5 and 3 x 0.5 = 1.5, with the result's own w
    // set to 1.
    move.storedVector = {1.0f, 2.0f, 3.0f, 0.5f};
    Vector v;
    api::GetMoveControlScaledVector(null_, &v);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.z, 1.5f);
    EXPECT_EQ(v.w, 1.0f);
    float value = -1.0f;
    EXPECT_EQ(api::SetMoveControlValue(null_, 7.0f), 1);
    EXPECT_EQ(api::GetMoveControlValue(null_, &value), 1);
    EXPECT_EQ(value, 7.0f);
    // Without a move control the getter answers 0 and also clears the output, so the 7 read just
    // before must not survive.
    EXPECT_EQ(api::GetMoveControlValue(camera_, &value), 0);
    EXPECT_EQ(value, 0.0f);
    // 19 is the last index accepted and merely answers 0 here, while 20 ends the process. The
    // death check runs in a child process, so this scene carries on.
    EXPECT_EQ(api::GetObjectMovePoint(null_, 19, 0, &v), 0);
    EXPECT_DEATH(api::GetObjectMovePoint(null_, 20, 0, &v), "no move point 20");
    // The object lets go of the handle first, then the slot is removed, so the object does not
    // name a slot that is gone.
    scene_->findObject(null_)->setMoveControlHandle(-1);
    scene_->removeControlSlot(handle);
}

TEST_F(SceneApiTransformTest, MainControlSlotReplacesItsControlReleasingOrKeepingTheOld) {
    std::vector<std::string> journal;
    JournalControl first(&journal, "first"), second(&journal, "second");
    auto* a = new SceneObjectControlBase(&first);
    auto* b = new SceneObjectControlBase(&second);
    a->flags |= SceneObjectControlBase::kFlagOwnedByScene;  // the records go with the scene
    b->flags |= SceneObjectControlBase::kFlagOwnedByScene;
    const std::int32_t ca = scene_->addControlSlot(a);
    const std::int32_t cb = scene_->addControlSlot(b);
    api::SetObjectMainControl(null_, ca, 3, 0);
    EXPECT_EQ(scene_->findObject(null_)->mainControl, ca);
    EXPECT_EQ(scene_->controlGroupCount(3), 1);
    // A second registration of ca would raise the group's count to 2.
    api::SetObjectMainControl(null_, ca, 3, 0);  // the same again: nothing
    EXPECT_EQ(scene_->controlGroupCount(3), 1);
    // The count stays 1 because ca leaves group 3 as cb enters it. The keeping variant takes the
    // old control out of the group but leaves its slot in the scene.
    api::SetObjectMainControlKeepOld(null_, cb, 3, 0);
    EXPECT_EQ(scene_->findObject(null_)->mainControl, cb);
    EXPECT_EQ(scene_->controlGroupCount(3), 1);
    EXPECT_NE(scene_->findControlSlot(ca), nullptr);  // kept for its owner
    scene_->runControlGroup(3, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"second@3"}));
    // One more control, registered without the main slot.
    api::AttachObjectControl(null_, ca, 4, 0);
    EXPECT_EQ(scene_->findObject(null_)->mainControl, cb);
    EXPECT_EQ(scene_->controlGroupCount(4), 1);
    scene_->runControlGroup(4, 0);
    EXPECT_EQ(journal.back(), "first@4");
}

TEST_F(SceneApiTransformTest, ClockwiseAngleOfTheFourAxes) {
    // The angle runs from +x through -z, so a positive z falls in the second half turn: (1, 1)
    // gives 2 pi - pi / 4, about 5.498.
    struct Case {
        float x, z, angle;
    } cases[] = {
        {1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 4.71238911151886f},
        {-1.0f, 0.0f, 3.1415927f},
        {0.0f, -1.0f, 1.5707964f},
        {1.0f, 1.0f, 2.0f * 3.1415927f - 0.7853982f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(api::DirectionToClockwiseAngle(c.x, c.z), c.angle, 1e-6f) << c.x << "," << c.z;
    // The zero direction has no angle and answers NaN, which compares unequal even to itself,
    // hence the isnan test.
    EXPECT_TRUE(std::isnan(api::DirectionToClockwiseAngle(0.0f, 0.0f)));
}

TEST_F(SceneApiTransformTest, ViewConeTestsTheTargetsAngleOffTheForwardAxis) {
    const std::int32_t viewer = null_;
    const std::int32_t target = api::CreateObject(kSceneObjectNull);
    // Puts the target 10 units from the viewer, turned by the given degrees from +z towards +x.
    // The viewer stands unturned at the origin, so this is also its angle off the forward axis.
    auto place = [&](float degrees) {
        const float r = degrees * 3.1415927f / 180.0f;
        api::SetObjectPosition(target, {std::sin(r) * 10.0f, 0.0f, std::cos(r) * 10.0f, 1.0f}, 0);
    };
    struct Case {
        float degrees, yaw, factor;
        std::int32_t outside;
    } cases[] = {
        {30.0f, 0.0f, 1.0f, 0},  // cos 30 > 0.8
        {40.0f, 0.0f, 1.0f, 1},
        // With a yaw the target turns by 0.1 rad (5.7 degrees) and the limit is
        // cos (pi / 9 x factor): 20 degrees for factor 1, 40 for factor 2.
        {0.0f, 0.1f, 1.0f, 0},
        {30.0f, 0.1f, 1.0f, 1},
        {30.0f, 0.1f, 2.0f, 0},
    };
    // With no yaw the limit is a cosine of 0.8: 30 degrees gives 0.866 and is inside, 40 gives
    // 0.766 and is outside. With the yaw, 30 degrees becomes 24.3 or 35.7 depending on the
    // direction of the turn; both lie between the limits of 20 and 40.
    for (const Case& c : cases) {
        place(c.degrees);
        EXPECT_EQ(api::IsObjectOutsideViewCone(viewer, target, c.yaw, c.factor), c.outside) << c.degrees;
    }
    // The height difference does not count, so no horizontal direction is left to measure; the
    // answer is then outside.
    api::SetObjectPosition(target, {0.0f, 5.0f, 0.0f, 1.0f}, 0);  // same x and z
    EXPECT_EQ(api::IsObjectOutsideViewCone(viewer, target, 0.0f, 1.0f), 1);
}

TEST_F(SceneApiTransformTest, TheVectorReadsWhatCommand100Stored) {
    Vector v{3.0f, 3.0f, 3.0f, 3.0f};
    api::GetObjectVector(stale_, &v);
    EXPECT_EQ(v.x, 3.0f);  // untouched
    api::SetObjectRequestedPosition(null_, {1.0f, 2.0f, 3.0f, 1.0f});
    // The requested position is a posted command, so the vector can be read back only after the
    // lists have run.
    scene_->runMainCommandLists();
    api::GetObjectVector(null_, &v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
}

}  // namespace
}  // namespace vireo::scene::test
