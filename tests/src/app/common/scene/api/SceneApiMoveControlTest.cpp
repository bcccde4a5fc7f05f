// The scene API's move-control family: every posting operation's command and slot layout as
// read back from the lists before they run, the task id of the point move, the list-4 posts
// and the direct operations on an actor's move control.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <array>
#include <cstring>
#include <functional>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Vector;

// Gives the float's bit pattern, for comparing with the raw words of a slot; 1.0f gives
// 0x3F800000.
std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Records the turn modes the commands enter with their speed slot.
class TurnRecorder : public SceneObjectMoveControl {
public:
    void setTurnMode(std::int32_t mode, const SceneValue16& a, const SceneValue16& b,
                     const SceneValue16& c) override {
        // The base method runs first, so the control really enters the mode; the lines after it
        // only keep what was passed. The third value is not kept.
        SceneObjectMoveControl::setTurnMode(mode, a, b, c);
        lastMode = mode;
        lastA = a.asFloat();
        lastSpeed = b.asFloat();
    }
    // Stays -1 until the first call, so a mode that was never set cannot pass for a real one.
    std::int32_t lastMode = -1;
    float lastA = 0.0f, lastSpeed = 0.0f;
};

// Gives the actor a move control that the test can look into. move_ belongs to the fixture, while
// the scene knows it only through the wrapper placed in a control slot, so the link has to be
// undone before the fixture goes away.
class SceneApiMoveControlTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = api::CreateObject(kSceneObjectActor);
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        // The actor finds its control through this handle; without it, commands run on the actor
        // would not reach move_.
        scene_->findObject(actor_)->setMoveControlHandle(moveHandle_);
    }
    void TearDown() override {
        // The handle is cleared before the slot is removed, so the actor at no time names a slot
        // that is gone, and both happen while the base fixture's scene still exists.
        scene_->findObject(actor_)->setMoveControlHandle(-1);
        scene_->removeControlSlot(moveHandle_);
        SceneTest::TearDown();
    }
    std::int32_t actor_ = -1, moveHandle_ = -1;
    TurnRecorder move_;
};

// Makes all the calls first and then compares list 0 with the table row by row. Nothing is run in
// between, so the slots are seen as the calls filled them.
TEST_F(SceneApiMoveControlTest, EveryPostingOperationFillsItsCommandsSlots) {
    // The eight components of v and p all differ, so a swapped vector or a lost w shows up in the
    // comparison.
    const Vector v{1.0f, 2.0f, 3.0f, 4.0f};
    const Vector p{5.0f, 6.0f, 7.0f, 8.0f};
    const std::int32_t o = actor_;
    // Input for command 114, which reorders it: entries 1 to 4 fill slot 1, entry 0 starts slot 2,
    // and the last two follow as whole numbers. The fractions show that they are cut and not
    // rounded: 5.7 becomes 5.
    const float rec[7] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.7f, 6.2f};
    // Slots 1..3 as four words each (0 where the table leaves them empty).
    using W = std::array<std::uint32_t, 4>;
    const W none{0, 0, 0, 0};
    auto i = [](std::int32_t x) { return W{static_cast<std::uint32_t>(x), 0, 0, 0}; };
    auto f = [](float x) { return W{bits(x), 0, 0, 0}; };
    auto vw = [](const Vector& x) { return W{bits(x.x), bits(x.y), bits(x.z), bits(x.w)}; };
    struct Case {
        std::function<void()> call;
        std::int32_t id;
        // Words a call does not fill must be 0. TurnObjectToTarget, for example, leaves the first
        // word of slot 2 at 0, where the Ex form puts its extra 9.0f. Command 111 turns its whole
        // numbers into floats, three to a vector with a w of 1.0f, and fills up the second vector
        // with 0.
        W s1, s2, s3;
    };
    const Case cases[] = {
        {[&] { api::PostCommand49(o, 1); }, 49, i(1), none, none},
        {[&] { api::SetObjectMoveOptionBit(o, 40); }, 50, i(40), none, none},
        {[&] { api::ClearObjectMoveOptionBit(o, 41); }, 53, i(41), none, none},
        {[&] { api::PostCommand52(o, 1); }, 52, i(1), none, none},
        {[&] { api::SetObjectMoveSpeed(o, 1.5f); }, 71, f(1.5f), none, none},
        {[&] { api::PostCommand72(o, 2.5f); }, 72, f(2.5f), none, none},
        {[&] { api::PostCommand74(o, 1.0f, 2.0f); }, 74, f(1.0f), f(2.0f), none},
        {[&] { api::SetObjectTurnSpeed(o, 3.5f); }, 79, f(3.5f), none, none},
        {[&] { api::PostCommand80(o, 4.5f); }, 80, f(4.5f), none, none},
        {[&] { api::PostCommand81(o, 1.0f, 3.0f); }, 81, f(1.0f), f(3.0f), none},
        {[&] { api::PostCommand69(o, 2.0f, 3.0f); }, 69, f(2.0f), f(3.0f), none},
        {[&] { api::StopObjectMove(o); }, 57, none, none, none},
        {[&] { api::SetObjectMoveDirection(o, v); }, 62, vw(v), none, none},
        {[&] { api::MoveObjectTowardPosition(o, v, p); }, 64, vw(v), vw(p), none},
        {[&] { api::MoveObjectTowardPositionAtAngle(o, 0.5f, p, 2.0f); }, 65, W{bits(0.5f), bits(2.0f), 0, 0},
         vw(p), none},
        {[&] { api::MoveObjectTowardTarget(o, v, 77, 3); }, 66, i(77), vw(v), i(3)},
        {[&] { api::MoveObjectByDirection(o, v, 78, 4); }, 67, i(78), vw(v), i(4)},
        {[&] { api::MoveObjectTowardTargetAtAngle(o, 0.25f, 79, 5, 3.0f); }, 68, i(79),
         W{bits(0.25f), bits(3.0f), 0, 0}, i(5)},
        {[&] { api::StopObjectTurn(o); }, 82, none, none, none},
        {[&] { api::TurnObjectToDirection(o, v, 2.0f); }, 83, vw(v), f(2.0f), none},
        {[&] { api::TurnObjectToLocalDirection(o, v, 2.0f); }, 84, vw(v), f(2.0f), none},
        {[&] { api::TurnObjectToPosition(o, p, 2.0f); }, 85, vw(p), f(2.0f), none},
        {[&] { api::TurnObjectToLocalPosition(o, p, 2.0f); }, 86, vw(p), f(2.0f), none},
        {[&] { api::TurnObjectToTarget(o, 80, 6, 1.5f, 0.3f); }, 87, i(80), W{0, bits(1.5f), bits(0.3f), 0}, i(6)},
        {[&] { api::TurnObjectToTargetEx(o, 80, 9.0f, 6, 1.5f, 0.3f); }, 87, i(80),
         W{bits(9.0f), bits(1.5f), bits(0.3f), 0}, i(6)},
        {[&] { api::TurnObjectToObject(o, -1, 0, 1.5f); }, 88, i(-1), W{0, bits(1.5f), 0, 0}, i(0)},
        {[&] { api::TurnObjectMode7(o, 0.75f); }, 89, f(0.75f), none, none},
        {[&] { api::TurnObjectMode8(o, 0.5f); }, 90, f(0.5f), none, none},
        {[&] { api::TurnObjectMode9(o, 0.5f); }, 91, f(0.5f), none, none},
        {[&] { api::TurnObjectMode10(o, 0.5f); }, 92, f(0.5f), none, none},
        {[&] { api::PostCommand98(o, 3); }, 98, i(3), none, none},
        {[&] { api::PostCommand99(o, 3, 30); }, 99, i(3), i(30), none},
        {[&] { api::SetObjectRequestedPosition(o, p); }, 100, vw(p), none, none},
        {[&] { api::SetActorLookValue(o, 1, 2); }, 101, i(1), i(2), none},
        {[&] { api::PostCommand102(o, v, 7); }, 102, vw(v), i(7), none},
        {[&] { api::PostCommand104(o); }, 104, none, none, none},
        {[&] { api::PostCommand106(o, 2); }, 106, i(2), none, none},
        {[&] { api::PostCommand107(o, v, 8); }, 107, vw(v), i(8), none},
        {[&] { api::PostCommand109(o); }, 109, none, none, none},
        {[&] { api::PostCommand111(o, 1, 2, 3, 4, 5); }, 111, W{bits(1), bits(2), bits(3), bits(1.0f)},
         W{bits(4), bits(5), 0, bits(1.0f)}, none},
        {[&] { api::PostCommand112(o, 2); }, 112, i(2), none, none},
        {[&] { api::PostCommand113(o); }, 113, none, none, none},
        {[&] { api::PostCommand114(o, rec); }, 114, W{bits(1), bits(2), bits(3), bits(4)},
         W{bits(0), 5, 6, 0}, none},
        {[&] { api::PostCommand115(o); }, 115, none, none, none},
        {[&] { api::PostCommand119(o); }, 119, none, none, none},
        {[&] { api::PostCommand121(o); }, 121, none, none, none},
        {[&] { api::PostCommand122(o); }, 122, none, none, none},
        {[&] { api::MoveObjectTimed(o, v, 9); }, 127, vw(v), i(9), none},
        {[&] { api::PostCommand130(o, 4); }, 130, i(4), none, none},
        {[&] { api::MoveObjectAlongCurve(o, v, p); }, 258, vw(v), vw(p), none},
    };
    for (const Case& c : cases) c.call();
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    // Row k is compared with record k, so the counts must agree before the loop. It also shows
    // that each call posted once and on list 0.
    ASSERT_EQ(posted.size(), std::size(cases));
    for (std::size_t k = 0; k < posted.size(); ++k) {
        const Case& c = cases[k];
        const SceneCommand& r = posted[k];
        EXPECT_EQ(r.id, c.id) << k;
        EXPECT_EQ(r.arg(0), o) << c.id;
        const W* want[] = {&c.s1, &c.s2, &c.s3};
        // Slot 0 holds the object, so slot s + 1 belongs to entry s of the expected words.
        for (int s = 0; s < 3; ++s)
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(r.slots[s + 1].words[w], (*want[s])[w]) << c.id << " slot " << s + 1;
    }
}

// The post fills slot 1 only, as the table above shows for command 90. The speed of 1 that reaches
// the control is therefore added when the command runs.
TEST_F(SceneApiMoveControlTest, ValueOnlyTurnModesRunAtSpeedOne) {
    api::TurnObjectMode8(actor_, 0.5f);
    scene_->runMainCommandLists();
    EXPECT_EQ(move_.lastMode, 8);
    EXPECT_EQ(move_.lastA, 0.5f);
    EXPECT_EQ(move_.lastSpeed, 1.0f);
}

TEST_F(SceneApiMoveControlTest, PointMoveGivesATaskIdReleasedWhenThereIsNoObject) {
    // The handle names no object. The post is still accepted and gets an id, and only running the
    // command finds out and lets the id go.
    const std::uint32_t id = api::MoveObjectToPoint(0x7FFF0055, {1, 2, 3, 1}, 4);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(api::IsKnownId(id));
    scene_->runMainCommandLists();
    EXPECT_FALSE(api::IsKnownId(id));

    const std::uint32_t held = api::MoveObjectToPoint(actor_, {1, 2, 3, 1}, 4);
    scene_->runMainCommandLists();
    EXPECT_TRUE(api::IsKnownId(held));  // the move control keeps it while it moves
    EXPECT_EQ(move_.taskId(), held);
    // Stopping the move is what ends the hold on the id, and only once the posted stop has run.
    api::StopObjectMove(actor_);
    scene_->runMainCommandLists();
    EXPECT_FALSE(api::IsKnownId(held));
}

TEST_F(SceneApiMoveControlTest, ListFourPostsRunBeforeEarlierCheckedPosts) {
    // Static, so that the lambda below can use it without a capture; it outlives the test, hence
    // the clear.
    static std::vector<std::int32_t> ran;
    ran.clear();
    testing::setCommandObserver([](Scene&, SceneCommand& r) { ran.push_back(r.id); });
    api::StopObjectMove(actor_);
    api::ResetActorMove(actor_);
    api::SnapActorToGround(actor_);
    EXPECT_EQ(scene_->listedCommands(4).size(), 2u);
    api::DisableSceneApi();
    // Posted while the API is off, yet the list grows from 2 to 3 records.
    api::ResetActorMove(actor_);  // no API-switch check
    EXPECT_EQ(scene_->listedCommands(4).size(), 3u);
    api::EnableSceneApi();
    // List 4 has to be run by its own call, ahead of the main lists, to follow the order within a
    // frame.
    scene_->runCommandList(4);  // the frame's first step
    scene_->runMainCommandLists();
    // Command 57 was posted first but runs last, since it waits on list 0. The three records of
    // list 4 keep their posting order.
    EXPECT_EQ(ran, (std::vector<std::int32_t>{262, 238, 262, 57}));
}

// These calls act at once on the control, with no list to run. The camera has a control of the
// same type, so its unchanged values show that the kind of object decides.
TEST_F(SceneApiMoveControlTest, SpeedCapAndTurnOverrideActOnAnActorsControlOnly) {
    const std::int32_t camera = api::CreateCamera();
    TurnRecorder cameraMove;
    const std::int32_t cameraHandle = scene_->addControlSlot(new SceneObjectControlBase(&cameraMove));
    scene_->findObject(camera)->setMoveControlHandle(cameraHandle);
    api::SetObjectMoveSpeedCap(camera, 2.0f);
    api::SetObjectTurnSpeedOverride(camera, 2.0f);
    EXPECT_EQ(cameraMove.flagWord(), 0u);
    // 2.5 is the value the control starts with; the cap of 2 did not replace it.
    EXPECT_EQ(cameraMove.speedLimit, 2.5f);

    // Bit 24 is set beforehand so that the next check can show that a new cap clears it while
    // setting bit 18.
    move_.setFlagBit(24, true);
    api::SetObjectMoveSpeedCap(actor_, 2.0f);
    EXPECT_EQ(move_.speedLimit, 2.0f);
    EXPECT_EQ(move_.flagWord() & ((1u << 18) | (1u << 24)), 1u << 18);
    api::ReleaseObjectMoveSpeedCap(actor_, 1);
    // Releasing with 1 leaves the cap bit 18 on and sets bit 24 beside it; releasing with 0,
    // below, takes bit 18 away at once.
    EXPECT_EQ(move_.flagWord() & ((1u << 18) | (1u << 24)), (1u << 18) | (1u << 24));
    api::ReleaseObjectMoveSpeedCap(actor_, 0);
    EXPECT_EQ(move_.flagWord() & (1u << 18), 0u);
    api::SetObjectTurnSpeedOverride(actor_, 0.25f);
    EXPECT_EQ(move_.turnSpeedOverride, 0.25f);
    EXPECT_NE(move_.flagWord() & (1u << 19), 0u);
    api::ClearObjectTurnSpeedOverride(actor_);
    EXPECT_EQ(move_.flagWord() & (1u << 19), 0u);
    // cameraMove is a local variable, so the camera must let go of it and the slot must be removed
    // before this test returns.
    scene_->findObject(camera)->setMoveControlHandle(-1);
    scene_->removeControlSlot(cameraHandle);
}

}  // namespace
}  // namespace vireo::scene::test
