// Movement speed, stance and jumps on actors of a test scene with a move control of their own
// and a character family row written word by word.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

constexpr std::uint32_t bit(int n) {
    // The shift is unsigned, so bit 31 is valid. The argument must lie in 0 to 31.
    return 1u << n;
}

// A character family row: little-endian 32-bit words.
struct FamilyRow {
    // 32 words, all zero at first, so any word a test does not set reads as 0.
    std::uint8_t bytes[4 * 32] = {};
    void set(int n, std::uint32_t w) {
        // The low byte goes first whatever the host's byte order. For example, set(5, 0x12345678)
        // stores 78 56 34 12 at bytes 20 to 23.
        for (int i = 0; i < 4; ++i) bytes[4 * n + i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
    void setFloat(int n, float f) {
        std::uint32_t w = 0;
        // Copies the bit pattern instead of converting the value, because word 0 holds a real
        // float while the other speeds are packed integers.
        std::memcpy(&w, &f, sizeof w);
        set(n, w);
    }
    // Fixed point in steps of 1/16, truncated: 5.0 becomes 80, 1.5 becomes 24 and 0.5 becomes 8.
    // The speeds used in this fixture are exact multiples, so they read back without rounding.
    static std::uint32_t sixteenths(float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 16.0f)); }
};

class ActorMoveTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // 30 ms frames (9,000 ticks of 300,000 a second).
        scene_->updateActors(9000);
        row_.setFloat(0, 2.0f);                               // walk
        row_.set(5, FamilyRow::sixteenths(5.0f) << 17);       // run
        // Two speeds share this word: 7.0 as 112 in the low 15 bits and 9.0 as 144 from bit 15 up.
        // Kinds 3 and 4 read them.
        row_.set(6, FamilyRow::sixteenths(7.0f) | (FamilyRow::sixteenths(9.0f) << 15));
        // Three whole-degree turn rates in 10-bit fields, so each must stay below 1024.
        row_.set(7, 90u | (180u << 10) | (360u << 20));       // turn: walk, run, standing
        // Words 8 and 9 are the stance 1 walk and run speeds in 12-bit fields. Word 8 applies
        // while scene flag 5 is on, word 9 while it is off. Word 10 holds the stance 1 turn rates.
        row_.set(8, FamilyRow::sixteenths(1.0f) | (FamilyRow::sixteenths(1.5f) << 12));
        row_.set(9, FamilyRow::sixteenths(0.5f) | (FamilyRow::sixteenths(3.0f) << 12));
        row_.set(10, 30u | (60u << 10) | (120u << 20));
    }
    // Every actor made here shares the one move_ and the one row_. Each call also adds a new
    // control slot and overwrites moveHandle_, so after two calls it names the later slot.
    SceneActor* make() {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        if (!a->fsmContext) a->createFsmContext();
        auto* record = new SceneObjectControlBase(&move_);
        record->flags |= SceneObjectControlBase::kFlagOwnedByScene;  // freed by the teardown
        moveHandle_ = scene_->addControlSlot(record);
        a->setMoveControlHandle(moveHandle_);
        // The actor points into row_ and does not copy it, so a later row_.set() changes what the
        // actor reads.
        a->charaFamilyRow = row_.bytes;
        return a;
    }
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) {
            // The actor lets go of the move control before it is removed, and the slot goes only
            // after the last actor, so no actor is left with a handle to a removed slot. A test
            // may already have removed its actor, hence the null check.
            if (SceneActor* a = scene_->findActor(h)) a->setMoveControlHandle(-1);
            scene_->removeObject(h);
        }
        scene_->unlock(Scene::kObjectTableLock);
        // Stays -1 when a test never called make().
        if (moveHandle_ >= 0) scene_->removeControlSlot(moveHandle_);
        // Drops the calls still posted, so none reach the next test.
        takePosted();
        SceneTest::TearDown();
    }
    FamilyRow row_;
    SceneObjectMoveControl move_;
    std::int32_t moveHandle_ = -1;
    std::vector<std::int32_t> actors_;
};

TEST_F(ActorMoveTest, SpeedsComeFromTheFamilyRowByStanceAndKind) {
    SceneActor* a = make();
    struct Case {
        std::int32_t stance, kind;
        bool flag5;
        float speed, turnDegrees;
    };
    // The stance 1 rows with the flag on take 1.0 and 1.5 from word 8, and kind 3 then gives 0
    // with the standing turn rate of 120. With the flag off they take 0.5 and 3.0 from word 9, and
    // kinds 3 and 4 fall back to the shared 7.0 and 9.0 of word 6.
    const Case cases[] = {
        {0, 0, false, 0.0f, 360.0f}, {0, 1, false, 2.0f, 90.0f},  {0, 2, false, 5.0f, 180.0f},
        {0, 3, false, 7.0f, 180.0f}, {0, 4, false, 9.0f, 180.0f}, {0, 5, false, 5.0f, 180.0f},
        {1, 1, true, 1.0f, 30.0f},   {1, 2, true, 1.5f, 60.0f},   {1, 3, true, 0.0f, 120.0f},
        {1, 1, false, 0.5f, 30.0f},  {1, 2, false, 3.0f, 60.0f},  {1, 3, false, 7.0f, 60.0f},
        {1, 4, false, 9.0f, 60.0f},  {1, 0, false, 0.0f, 120.0f},
    };
    for (const Case& k : cases) {
        scene_->setFlagBits(0x20u, k.flag5);
        a->fsmContext->setStance(k.stance, false, 0);
        a->fsmContext->setMoveKind(k.kind);
        // True means the speed has settled. A ramp in progress returns false.
        EXPECT_TRUE(a->updateMoveSpeed());
        EXPECT_FLOAT_EQ(move_.getMoveSpeed(), k.speed) << k.stance << " " << k.kind << " " << k.flag5;
        EXPECT_FLOAT_EQ(move_.turnSpeed(), k.turnDegrees * 3.14159265f / 180.0f) << k.stance << " " << k.kind;
        // The update copies the flag 5 condition into request bit 24. In this table the flag is on
        // only together with stance 1.
        EXPECT_EQ((a->requestFlags & bit(24)) != 0, k.flag5);
    }
    scene_->setFlagBits(0x20u, false);
}

// The walk and run speed another system reads is the one the move control would be given,
// without touching the move control or the request flags.
TEST_F(ActorMoveTest, TheWalkAndRunSpeedQueryFollowsTheRowStanceAndScales) {
    SceneActor* a = make();
    SceneActorActionController controller;
    struct Case {
        std::int32_t stance;
        bool flag5;
        float modelScale, walkScale, runScale;
        float walk, run;
    };
    // The result is row speed times model scale times the walk or run scale. In the last row the
    // walk is 0.5 * 2.0 * 0.5 = 0.5 and the run is 3.0 * 2.0 * 3.0 = 18.0.
    const Case cases[] = {
        {0, false, 1.0f, 1.0f, 1.0f, 2.0f, 5.0f},
        {0, true, 1.0f, 1.0f, 1.0f, 2.0f, 5.0f},     // the normal stance ignores scene flag 5
        {-1, false, 1.0f, 1.0f, 1.0f, 2.0f, 5.0f},
        {1, true, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f},
        {1, false, 1.0f, 1.0f, 1.0f, 0.5f, 3.0f},
        {0, false, 1.5f, 1.0f, 1.0f, 3.0f, 7.5f},
        {0, false, 1.0f, 0.5f, 2.0f, 1.0f, 10.0f},
        {1, false, 2.0f, 0.5f, 3.0f, 0.5f, 18.0f},
    };
    a->actionController = &controller;
    for (const Case& k : cases) {
        scene_->setFlagBits(0x20u, k.flag5);
        a->fsmContext->setStance(k.stance, false, 0);
        // Kind 0 would give a speed of 0 in an update, so the answers below cannot come from the
        // current move kind.
        a->fsmContext->setMoveKind(0);
        controller.modelScale = k.modelScale;
        a->walkSpeedScale = k.walkScale;
        a->runSpeedScale = k.runScale;
        // A marker that no expected speed equals, so a query that wrote to the move control would
        // show up.
        move_.setMoveSpeed(0.25f);
        const std::uint32_t flags = a->requestFlags;
        EXPECT_FLOAT_EQ(api::GetActorMoveSpeed(a->handle(), false), k.walk) << k.stance << " " << k.flag5;
        EXPECT_FLOAT_EQ(api::GetActorMoveSpeed(a->handle(), true), k.run) << k.stance << " " << k.flag5;
        EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 0.25f) << "a query moves nothing";
        EXPECT_EQ(a->requestFlags, flags);
    }
    // The controller is a local of this test, so the actor must drop its pointer before the test
    // returns.
    a->actionController = nullptr;
    a->walkSpeedScale = a->runSpeedScale = 1.0f;
    scene_->setFlagBits(0x20u, false);

    scene_->carriedWalkSpeed = 0.25f;
    scene_->carriedRunSpeed = 0.75f;
    a->fsmContext->setStance(0, false, 0);
    // The carried speeds need both a riding target and carry mode 'c'. They replace the row's 2.0
    // and 5.0.
    a->ridingTarget = make()->handle();
    a->carryMode = 'c';
    EXPECT_FLOAT_EQ(api::GetActorMoveSpeed(a->handle(), false), 0.25f) << "carried";
    EXPECT_FLOAT_EQ(api::GetActorMoveSpeed(a->handle(), true), 0.75f);
    a->ridingTarget = -1;

    a->charaFamilyRow = nullptr;
    EXPECT_EQ(api::GetActorMoveSpeed(a->handle(), true), 0.0f) << "no family row";
    const std::int32_t stale = a->handle();
    // The row is put back first, so the zeros that follow come from the bad handles and not from a
    // missing row.
    a->charaFamilyRow = row_.bytes;
    EXPECT_EQ(api::GetActorMoveSpeed(-1, false), 0.0f);
    EXPECT_EQ(api::GetActorMoveSpeed(stale + 4096, true), 0.0f) << "a stale handle";
}

TEST_F(ActorMoveTest, ScalesAndCarriedSpeedsApply) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    a->fsmContext->setMoveKind(1);
    a->setSpeedScale(1, 0.5f);
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 1.0f);
    // The walk scale applies to turning as well: 90 degrees * 0.5 = 45.
    EXPECT_FLOAT_EQ(move_.turnSpeed(), 45.0f * 3.14159265f / 180.0f);
    a->setSpeedScale(3, 10.0f);  // stores nothing, still recomputes
    EXPECT_FLOAT_EQ(a->walkSpeedScale, 0.5f);
    EXPECT_FLOAT_EQ(a->runSpeedScale, 1.0f);
    // An impossible speed is planted so that the return to 1.0 proves the recompute ran, although
    // index 3 selects neither scale.
    move_.setMoveSpeed(-1.0f);
    a->setSpeedScale(3, 10.0f);
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 1.0f);
    a->setSpeedScale(2, 2.0f);
    a->fsmContext->setMoveKind(2);
    a->updateMoveSpeed();
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 10.0f);

    scene_->carriedWalkSpeed = 0.25f;
    scene_->carriedRunSpeed = 0.75f;
    SceneActor* carrier = make();
    // make() moved moveHandle_ on to the carrier's slot. Both slots wrap the same move_, so the
    // readings below stay valid.
    a->setMoveControlHandle(moveHandle_);
    a->ridingTarget = carrier->handle();
    a->carryMode = 'c';
    a->updateMoveSpeed();
    // Being carried replaces the row speed, but the run scale of 2 set earlier still applies,
    // giving 1.5.
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 0.75f * 2.0f);
    // With any mode other than 'c' tried here the riding target alone changes nothing, and the
    // speed is back to 5.0 * 2.0.
    a->carryMode = 'z';
    a->updateMoveSpeed();
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 10.0f);
    a->ridingTarget = -1;
}

TEST_F(ActorMoveTest, AWalkToRunChangeRampsInSixUnitsAndEndsExactly) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    // The ramp advances in state 2. In state 0 the speed would be held, as the next test shows.
    a->fsmContext->changeState(2, 0, false);
    a->fsmContext->setMoveKind(1);
    a->updateMoveSpeed();
    ASSERT_FLOAT_EQ(move_.getMoveSpeed(), 2.0f);
    // The actor's own setMoveKind starts the ramp by setting bit 4 and takes the first step at
    // once. The context's setter used above only stores the kind.
    a->setMoveKind(2);
    EXPECT_NE(a->objectFlagWord2 & bit(4), 0u);
    // 3.0 / 6 * 0.96 = 0.48 for each update, so the speed is already 2.48 after the call above.
    const float increment = (5.0f - 2.0f) / 6.0f * 0.96f;
    float expected = 2.0f + increment;
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), expected);
    int updates = 0;
    // The limit of 20 keeps a ramp that never ends from hanging the test.
    while ((a->objectFlagWord2 & bit(4)) != 0 && updates < 20) {
        const bool done = a->updateMoveSpeed();
        expected += increment;
        if (expected < 5.0f) {
            EXPECT_FALSE(done);
            EXPECT_FLOAT_EQ(move_.getMoveSpeed(), expected);
        }
        ++updates;
    }
    EXPECT_EQ(updates, 6);  // 2.96 ... 4.88, then 5.36 ends at 5.0
    // Compared exactly, not within float tolerance: the last step has to land on the target itself
    // and not on an accumulated sum.
    EXPECT_EQ(move_.getMoveSpeed(), 5.0f);
}

TEST_F(ActorMoveTest, StateZeroKeepsTheSpeedDuringARampAndAContactEndsASlowdown) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    a->fsmContext->changeState(0, 0, false);
    a->fsmContext->setMoveKind(1);
    a->updateMoveSpeed();
    a->setMoveKind(2);
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 2.0f);
    // The ramp is still open, so the update reports false even though the speed does not change.
    EXPECT_FALSE(a->updateMoveSpeed());
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 2.0f);

    // Running down to a walk while the machine's contact quadrant is set ends at once.
    a->fsmContext->changeState(2, 0, false);
    a->fsmContext->setMoveKind(2);
    // Clears the ramp left open above, so the next update goes straight to the run speed of 5.0
    // and the slowdown starts from there.
    a->objectFlagWord2 &= ~bit(4);
    a->updateMoveSpeed();
    a->fsmContext->setDirectionQuadrant(1, false);
    a->setMoveKind(1);
    EXPECT_EQ(a->objectFlagWord2 & bit(4), 0u);
    EXPECT_FLOAT_EQ(move_.getMoveSpeed(), 2.0f);
}

TEST_F(ActorMoveTest, StanceRulesAndTheWeaponPartCommands) {
    SceneActor* a = make();
    // Discards whatever creating the actor posted, so the later checks see only what the stance
    // changes post.
    takePosted();
    // With state bit 21 set a change to stance 1 is refused, yet 1001 is still accepted. Neither
    // posts a part command.
    a->stateFlags |= bit(21);
    a->setStance(1, true);
    EXPECT_EQ(a->fsmContext->current().stance, 0);
    a->setStance(1001, true);
    EXPECT_EQ(a->fsmContext->current().stance, 1001);
    EXPECT_TRUE(takePosted().empty());
    a->stateFlags &= ~bit(21);
    a->setStance(1, false);
    EXPECT_EQ(a->fsmContext->current().stance, 1);
    std::vector<std::int32_t> parts;
    for (const SceneApiCall& c : takePosted())
        if (c.number == 167 && c.object == a->handle()) parts.push_back(c.values[0]);
    // Leaving the blocked condition posts one command 167 for each of the parts 7, 8 and 9, in
    // that order.
    EXPECT_EQ(parts, (std::vector<std::int32_t>{7, 8, 9}));
    a->setStance(1, false);  // the same stance: nothing
    EXPECT_TRUE(takePosted().empty());

    // While the force is on, a request for stance 0 ends in stance 1.
    a->setForcedStance1(true);
    a->setStance(0, true);
    EXPECT_EQ(a->fsmContext->current().stance, 1);
    a->setForcedStance1(false);
    a->setStance(0, true);
    // Unlike the force, this is not undone by a later request. It puts the actor in stance 1, and
    // bit 27 of the second object flag word records it.
    a->fixStance1();
    EXPECT_EQ(a->fsmContext->current().stance, 1);
    a->setStance(0, true);
    EXPECT_EQ(a->fsmContext->current().stance, 1);
    EXPECT_NE(a->objectFlagWord2 & bit(27), 0u);
}

TEST_F(ActorMoveTest, JumpsStartArcsFromTheRecord) {
    SceneActor* a = make();
    a->setMoveKind(1);
    move_.jumpRecord = {0, 4.9f, 0.5f, 9.8f, 9.8f, 6.0f, 3.0f};
    a->jump(1);
    // A reference to the move control's own record, so the checks further down see each later jump
    // without fetching it again.
    const SceneObjectMoveControl::JumpStart& j = move_.lastJump();
    EXPECT_EQ(j.kind, SceneObjectMoveControl::JumpStart::kArc);
    // Each half takes sqrt(2 * 4.9 / 9.8) = 1 second. With the record's 0.5 that makes 2.5
    // seconds, or 75 frames at 30 a second, over which 6.0 and 3.0 are spread evenly.
    EXPECT_FLOAT_EQ(j.frames, (0.5f + 1.0f + 1.0f) * 30.0f);
    EXPECT_FLOAT_EQ(j.dxPerFrame, 6.0f / 75.0f);
    EXPECT_FLOAT_EQ(j.dzPerFrame, 3.0f / 75.0f);
    EXPECT_EQ(j.target, -1);

    // A record with total time 0 starts a zero-length arc.
    move_.jumpRecord = {1, 4.9f, 0.0f, 9.8f, 9.8f, 6.0f, 3.0f};
    // With 1 as the first value the rise and fall times are not added. The per-frame movement must
    // then be 0 and not a division by zero frames.
    a->jump(1);
    EXPECT_EQ(j.kind, SceneObjectMoveControl::JumpStart::kArc);
    EXPECT_EQ(j.frames, 0.0f);
    EXPECT_EQ(j.dxPerFrame, 0.0f);

    a->jump(2);
    EXPECT_EQ(j.kind, SceneObjectMoveControl::JumpStart::kInPlace);
    // Every jump hands the proxy over: the main part's proxy switch (behaviour bit 6) is on.
    ASSERT_NE(a->actionController, nullptr);
    // Switched off beforehand, so finding bit 6 set afterwards proves that this jump set it.
    a->actionController->mainPart->setProxySwitch6(false);
    a->jump(2);
    EXPECT_NE(a->actionController->mainPart->behaviourFlags() & (1u << 6), 0u);
    a->actionController->mainPart->setProxySwitch6(false);
    a->jump(0);
    EXPECT_NE(a->actionController->mainPart->behaviourFlags() & (1u << 6), 0u) << "the set-up form too";
    // The count rises with each recorded jump, so an unchanged value shows that the call without a
    // move control never reached move_.
    const std::int32_t count = j.count;
    a->setMoveControlHandle(-1);
    a->jump(3);  // no move control: ignored
    a->setMoveControlHandle(moveHandle_);
    EXPECT_EQ(j.count, count);
}

TEST_F(ActorMoveTest, AJumpWithoutGravityOrWithANegativeHeightIsZeroLength) {
    SceneActor* a = make();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float height, rise, fall;
    };
    // Each row would spoil a plain square root of 2 * height / gravity: zero gravity divides by
    // zero, a negative height or gravity gives the root of a negative number, and a NaN height
    // spreads into the result.
    for (const Case& k : {Case{4.9f, 0.0f, 9.8f}, Case{4.9f, 0.0f, 0.0f}, Case{-1.0f, 9.8f, 9.8f},
                          Case{4.9f, -9.8f, -9.8f}, Case{nan, 9.8f, 9.8f}}) {
        move_.jumpRecord = {0, k.height, 0.0f, k.rise, k.fall, 6.0f, 3.0f};
        a->jump(1);
        const SceneObjectMoveControl::JumpStart& j = move_.lastJump();
        EXPECT_TRUE(std::isfinite(j.frames)) << k.height << " " << k.rise;
        EXPECT_TRUE(std::isfinite(j.dxPerFrame)) << k.height << " " << k.rise;
    }
    // Only the usable half of a record counts: rise 1 s, no fall.
    move_.jumpRecord = {0, 4.9f, 0.0f, 9.8f, 0.0f, 6.0f, 3.0f};
    a->jump(1);
    // The rise lasts 1 second, or 30 frames. The fall has no gravity and adds nothing, but it does
    // not cancel the rise.
    EXPECT_FLOAT_EQ(move_.lastJump().frames, 30.0f);
}

TEST_F(ActorMoveTest, TheJumpSetUpClimbsTheHeightAndGivesZeroWithoutGravity) {
    // Losing g / 30 every frame from v / 30 per frame climbs the height.
    const float v = jumpStartSpeed(9.8f, 1.5f);
    const float c = 9.8f / 30.0f;
    const float frames = v / c;
    // Sums the steps of a discrete climb in which the first frame loses nothing. This is why v is
    // about 5.26 here, below the 5.42 that sqrt(2 * g * h) gives for continuous motion.
    const float climbed = (v / 30.0f) * frames - (c / 30.0f) * frames * (frames - 1.0f) / 2.0f;
    EXPECT_NEAR(climbed, 1.5f, 1e-3f);
    // Without positive gravity and a positive height there is no climb to solve for, and the
    // result is 0.
    EXPECT_EQ(jumpStartSpeed(0.0f, 1.5f), 0.0f);
    EXPECT_EQ(jumpStartSpeed(-9.8f, 1.5f), 0.0f);
    EXPECT_EQ(jumpStartSpeed(9.8f, -1.0f), 0.0f);
    EXPECT_EQ(jumpStartSpeed(9.8f, 0.0f), 0.0f);

    SceneActor* a = make();
    // Stores the height on the action controller and issues the set-up form of the jump in the
    // same call. The actor gets its start speed from that height and the move control's gravity.
    a->setJumpHeight(1.5f);
    EXPECT_FLOAT_EQ(a->actionController->getOwnerTuningB3(), 1.5f);
    const SceneObjectMoveControl::JumpStart& j = move_.lastJump();
    EXPECT_EQ(j.kind, SceneObjectMoveControl::JumpStart::kSetUp);
    EXPECT_FLOAT_EQ(j.speed, v);
    EXPECT_EQ(j.down.y, -1.0f);
    EXPECT_EQ(j.up.y, 1.0f);
    move_.gravity[0] = 0.0f;
    // jump(0) computes the speed again from the stored height, so the gravity just cleared takes
    // effect at once.
    a->jump(0);
    EXPECT_EQ(move_.lastJump().speed, 0.0f);
}

// ---- State requests, conditions, steps and queries ----

std::vector<std::int32_t> statesPosted(const std::vector<SceneApiCall>& calls, std::int32_t actor) {
    // Collects the state numbers of command 140 for one actor in posting order, leaving out other
    // commands and other actors.
    std::vector<std::int32_t> states;
    for (const SceneApiCall& c : calls)
        if (c.number == 140 && c.object == actor) states.push_back(c.values[0]);
    return states;
}

TEST_F(ActorMoveTest, LinkedConditionsAndComputedOnes) {
    SceneActor* a = make();
    a->setCondition(10, true);
    // Condition 3 reads as true while any linked bit holds it, so clearing its own bit is not
    // enough after 10 was set. The link also shows when 3 is set and 9 is tested.
    a->setCondition(3, false);
    EXPECT_TRUE(a->testCondition(3));  // bit 10 still holds it
    a->setCondition(10, false);
    EXPECT_FALSE(a->testCondition(3));
    a->setCondition(3, true);
    EXPECT_TRUE(a->testCondition(9));
    EXPECT_TRUE(a->testCondition(3));
    a->setCondition(7, true);
    EXPECT_TRUE(a->testCondition(7));
    // Numbers outside 0 to 31 are ignored when set and read as false.
    a->setCondition(32, true);
    a->setCondition(-1, true);
    EXPECT_FALSE(a->testCondition(32));
    EXPECT_FALSE(a->testCondition(-1));

    EXPECT_TRUE(a->testCondition(11));
    EXPECT_FALSE(a->testCondition(8));
    // From here on the conditions are derived from other actor data and not from stored bits: 8
    // from state bit 24, 4 from request bit 31, 6 from bit 29 of row word 8, and 12 from the role.
    a->stateFlags |= bit(24);
    EXPECT_TRUE(a->testCondition(8));
    EXPECT_FALSE(a->testCondition(4));
    a->requestFlags |= bit(31);
    EXPECT_TRUE(a->testCondition(4));
    EXPECT_FALSE(a->testCondition(6));
    row_.set(8, bit(29));
    EXPECT_TRUE(a->testCondition(6));
    EXPECT_FALSE(a->testCondition(12));
    a->setRole(1);
    EXPECT_TRUE(a->testCondition(12));

    a->setScriptBit(40, true);
    a->setScriptBit(3, true);
    EXPECT_TRUE(a->testScriptBit(40));
    EXPECT_TRUE(a->testScriptBit(3));
    EXPECT_FALSE(a->testScriptBit(8));
    // The 64 script bits are split over two words, and bit 40 is bit 40 - 32 = 8 of the high one.
    // Bit 8 tested false above, so the two words do not overlap.
    EXPECT_EQ(a->fsmContext->scriptFlagWordHigh, bit(8));
    a->setScriptBit(64, true);
    a->setScriptBit(-1, true);
    EXPECT_FALSE(a->testScriptBit(64));
}

TEST_F(ActorMoveTest, AnIdleRequestWithTheSavedStanceIsDroppedUnlessTheStanceIsKept) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    a->requestState(0, 0, false, false);
    ASSERT_EQ(a->fsmContext->currentState(), 0);
    EXPECT_EQ(a->fsmContext->idleStance, 0);
    // Counts the requests that reach the move control. The dropped request below must leave it at
    // 1.
    EXPECT_EQ(move_.stateRequestNotices, 1);
    const std::int64_t entered = a->fsmContext->current().entryTime();
    const std::int32_t history = a->fsmContext->historyWriteIndex();
    a->requestState(0, 0, false, false);
    EXPECT_EQ(a->fsmContext->historyWriteIndex(), history);  // not re-entered
    EXPECT_EQ(move_.stateRequestNotices, 1);
    // The last argument set to true forces a new entry although the stance still equals the saved
    // one.
    a->requestState(0, 0, false, true);
    EXPECT_NE(a->fsmContext->historyWriteIndex(), history);
    EXPECT_EQ(a->fsmContext->current().entryTime() >= entered, true);
    // A stance changed since idle began re-enters; another state forgets the saved stance.
    a->fsmContext->setStance(1, false, 0);
    a->requestState(0, 0, false, false);
    // The context now holds stance 1 while idle was saved with 0, so the same request is no longer
    // a repeat and saves the new stance.
    EXPECT_EQ(a->fsmContext->idleStance, 1);
    a->requestState(2, 0, false, false);
    EXPECT_EQ(a->fsmContext->idleStance, -1);
    EXPECT_EQ(a->fsmContext->currentState(), 2);

    // Bit 26 ignores idle, -1 and forgetting requests.
    a->stateFlags |= bit(26);
    a->requestState(0, 0, false, true);
    // State 3 is refused here because of the third argument. The same state without it goes
    // through below.
    a->requestState(3, 0, true, false);
    EXPECT_EQ(a->fsmContext->currentState(), 2);
    a->requestState(3, 0, false, false);
    EXPECT_EQ(a->fsmContext->currentState(), 3);
}

TEST_F(ActorMoveTest, StepThreeMovesOnlyAboveTheCosineAndStepOneChoosesByKind) {
    SceneActor* a = make();
    takePosted();
    move_.steerVector = Varn::Kiva::Engine::Math::Vector(2.0f, 5.0f, 0.0f, 2.0f);
    struct Case {
        float tx, tz;
        std::int32_t state;
    };
    // The steer vector has no z part, so only the x of each target counts. The limit is exclusive:
    // 0.6 still posts state 10, and 0.61 posts state 2.
    for (const Case& k : {Case{0.6f, 0.8f, 10}, Case{0.61f, 0.79f, 2}, Case{-1.0f, 0.0f, 10}}) {
        a->fsmContext->setVectorA(0, Varn::Kiva::Engine::Math::Vector(k.tx, 0.0f, k.tz, 1.0f));
        a->performStateStep(3);
        EXPECT_EQ(statesPosted(takePosted(), a->handle()), std::vector<std::int32_t>{k.state}) << k.tx;
    }

    // Integer A2 set to 1 makes step 1 post state 0. With it cleared, the step posts 3 and resets
    // the direction quadrant, and once the move kind is 1 it posts 2.
    a->fsmContext->setIntA(2, 1);
    a->performStateStep(1);
    EXPECT_EQ(statesPosted(takePosted(), a->handle()), std::vector<std::int32_t>{0});
    a->fsmContext->setIntA(2, 0);
    a->fsmContext->setDirectionQuadrant(3, false);
    a->performStateStep(1);
    EXPECT_EQ(a->fsmContext->current().directionQuadrant, 0);
    EXPECT_EQ(statesPosted(takePosted(), a->handle()), std::vector<std::int32_t>{3});
    a->fsmContext->setMoveKind(1);
    a->performStateStep(1);
    EXPECT_EQ(statesPosted(takePosted(), a->handle()), std::vector<std::int32_t>{2});

    // Step 5: the walk style against the four-way sector.
    a->fsmContext->walkStyle = 2;
    // The first call finds a quadrant that differs from the walk style, adopts it and posts state
    // 3. The second finds them equal and posts state 2.
    a->performStateStep(5);
    EXPECT_EQ(a->fsmContext->current().directionQuadrant, 2);
    a->performStateStep(5);
    EXPECT_EQ(statesPosted(takePosted(), a->handle()), (std::vector<std::int32_t>{3, 2}));
    a->performStateStep(12);
    EXPECT_TRUE(takePosted().empty());
}

TEST_F(ActorMoveTest, StepZeroPicksTheSideOfTheWantedDirection) {
    SceneActor* a = make();
    // Facing +z (identity); the move control's steer vector is used while the turn sector is set.
    a->fsmContext->setTurnSector(2, false);
    move_.steerVector = Varn::Kiva::Engine::Math::Vector(3.0f, 1.0f, 0.0f, 3.0f);
    a->performStateStep(0);
    const Varn::Kiva::Engine::Math::Vector d = a->fsmContext->getVectorA(0);
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    // The height is dropped before normalizing, so (3, 1, 0) becomes (1, 0, 0). Integer A3 then
    // holds the side: 1 for +x and 0 for -x.
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(a->fsmContext->getIntA(3), 1);
    move_.steerVector = Varn::Kiva::Engine::Math::Vector(-3.0f, 1.0f, 0.0f, 3.0f);
    a->performStateStep(0);
    EXPECT_EQ(a->fsmContext->getIntA(3), 0);
    // Without a turn sector vector B3 is read; a zero vector keeps the forward direction.
    a->fsmContext->setTurnSector(-1, false);
    a->fsmContext->setVectorB(3, Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f));
    a->performStateStep(0);
    EXPECT_FLOAT_EQ(a->fsmContext->getVectorA(0).z, 1.0f);
}

TEST_F(ActorMoveTest, StepElevenPlaysTheIdleMotionByItsFirstOrLaterForm) {
    SceneActor* a = make();
    takePosted();
    // Picks out the commands with id 147 that name this motion and returns their flag arguments in
    // list order. The list keeps earlier entries, so one call at the end sees both steps.
    const auto idleFlags = [this] {
        std::vector<std::int32_t> flags;
        for (const SceneCommand& c : scene_->listedCommands(0))
            if (c.id == 147 && c.slots[1].asName() == name("z_idle1")) flags.push_back(c.arg(2));
        return flags;
    };
    a->fsmContext->changeState(0, 0, true);  // no previous state
    a->performStateStep(11);
    a->setRole(1);
    a->performStateStep(11);
    EXPECT_EQ(idleFlags(), (std::vector<std::int32_t>{0x80159C + 0x800, 0x1C + 0x100 + 0x1080 + 0x800}));
}

TEST_F(ActorMoveTest, QueriesReadTheStateBlocks) {
    SceneActor* a = make();
    EXPECT_EQ(a->queryActor(14, 0), a->fsmContext->current().directionHalf);
    EXPECT_EQ(a->queryActor(11, 0), 0);
    a->objectFlagWord1 |= bit(30);
    EXPECT_EQ(a->queryActor(11, 0), 1);
    EXPECT_EQ(a->queryActor(13, 0), 0);
    // A query number without an answer gives 0 and does not fail.
    EXPECT_EQ(a->queryActor(99, 0), 0);
    EXPECT_EQ(a->queryActor(6, 0), 0);
    EXPECT_EQ(a->queryActor(8, 0), 0);
    struct Case {
        float radians;
        std::int32_t degrees;
    };
    // The angle is wrapped into half a turn either way and then truncated toward zero. So 3.5
    // becomes -2.783 radians, or -159.46 degrees, and reads -159, while -0.5 is -28.65 degrees and
    // reads -28.
    for (const Case& k : {Case{-0.5f, -28}, Case{0.5f, 28}, Case{3.5f, -159}, Case{-7.0f, -41}}) {
        a->fsmContext->setTurnAngle(k.radians);
        EXPECT_EQ(a->queryActor(4, 0), k.degrees) << k.radians;
    }
}

TEST_F(ActorMoveTest, ConditionAndMovementCommandsReachTheActor) {
    SceneActor* a = make();
    a->fsmContext->setStance(0, false, 0);
    // The same operations as in the direct tests, now sent as commands: 142 sets a condition, 141
    // the move kind, 265 a speed scale and 140 the state. Setting condition 10 is checked through
    // its link to 3.
    scene_->post(0, false, 142, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(10), SceneValue16::ofInt(1));
    scene_->post(0, false, 141, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(1));
    scene_->post(0, false, 265, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(1),
                 SceneValue16::ofFloat(2.0f));
    scene_->post(0, false, 140, SceneValue16::ofInt(a->handle()), SceneValue16::ofInt(2), SceneValue16::ofInt(0));
    scene_->runMainCommandLists();
    EXPECT_TRUE(a->testCondition(3));
    EXPECT_EQ(a->fsmContext->current().moveKind, 1);
    EXPECT_FLOAT_EQ(a->walkSpeedScale, 2.0f);
    EXPECT_EQ(a->fsmContext->currentState(), 2);
    EXPECT_EQ(move_.stateRequestNotices, 1);
}

// ---- Slope angles ----

TEST(SlopeAngleTest, TheAngleOfASlopeHitStaysFinite) {
    using V = Varn::Kiva::Engine::Math::Vector;
    const V along(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        V normal;
        float angle;
    };
    const float s = std::sqrt(0.5f);
    // A normal leaning along the direction of travel gives a negative angle, one leaning against
    // it a positive angle, and one leaning sideways 0. The rows with y = 0 would divide by zero in
    // a plain x / y slope.
    for (const Case& k : {Case{V(0.0f, 1.0f, 0.0f, 0.0f), 0.0f}, Case{V(s, s, 0.0f, 0.0f), -3.1415927f / 4.0f},
                          Case{V(-s, s, 0.0f, 0.0f), 3.1415927f / 4.0f}, Case{V(1.0f, 0.0f, 0.0f, 0.0f), -3.1415927f / 2.0f},
                          Case{V(-1.0f, 0.0f, 0.0f, 0.0f), 3.1415927f / 2.0f}, Case{V(0.0f, 0.0f, 1.0f, 0.0f), 0.0f}}) {
        const float angle = SceneActor::slopeAngleFromNormal(along, k.normal);
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_NEAR(angle, k.angle, 1e-6f) << k.normal.x << " " << k.normal.y;
    }
    // Any magnitude of the same direction gives the same angle, within [-pi/2, pi/2].
    for (float m = 1e-3f; m < 1e3f; m *= 1.7f) {
        // The length must cancel out: a ratio rounded just past 1 would turn an arcsine into NaN.
        // The small margin below allows for float rounding at exactly -pi/2.
        const float angle = SceneActor::slopeAngleFromNormal(along, V(m, 0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(std::isfinite(angle)) << m;
        EXPECT_GE(angle, -3.1415927f / 2.0f - 1e-6f) << m;
    }
}

}  // namespace
}  // namespace vireo::scene::test
